# The libFuzzer targets: score_fuzz (the score file's codec) and play_fuzz
# (whole runs of the program on the headless machine). They need clang's
# libFuzzer, so they are built by default only where the compiler has it.
# The game and the checker are compiled a second time for them, with the
# fuzzer's coverage and with AddressSanitizer and UndefinedBehaviorSanitizer,
# so that the other programs and tests stay as they are.
include(CheckCXXSourceCompiles)
set(_fuzz_default OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
  check_cxx_source_compiles(
    "#include <cstddef>
     #include <cstdint>
     extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }"
    MIBO_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  if(MIBO_HAVE_LIBFUZZER)
    set(_fuzz_default ON)
  endif()
endif()
option(MIBO_FUZZ "Build the libFuzzer targets and their short test runs (clang)" ${_fuzz_default})
set(MIBO_FUZZ_SECONDS 5 CACHE STRING "How long each fuzzer runs in the tests")

if(MIBO_FUZZ)
  set(_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                  -fno-omit-frame-pointer)
  add_library(mibo_fuzz_core STATIC ${_core_sources} ${_font_cpp} ${_check_sources})
  target_include_directories(mibo_fuzz_core PUBLIC src tools)
  target_compile_options(mibo_fuzz_core PRIVATE ${_fuzz_flags})
  target_link_libraries(mibo_fuzz_core PUBLIC PNG::PNG ZLIB::ZLIB)
  target_compile_definitions(mibo_fuzz_core PUBLIC MIBO_VERSION="${PROJECT_VERSION}")
  foreach(_fuzzer score_fuzz play_fuzz)
    add_executable(${_fuzzer} fuzz/${_fuzzer}.cpp)
    target_compile_options(${_fuzzer} PRIVATE ${_fuzz_flags})
    target_link_libraries(${_fuzzer} PRIVATE mibo_fuzz_core)
    target_link_options(${_fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined)
  endforeach()
endif()
