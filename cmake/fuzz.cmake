# SPDX-License-Identifier: MIT
# The libFuzzer targets: score_fuzz (the score file's codec), play_fuzz
# (whole runs of the program on the headless machine), recording_fuzz
# (the recording file's reader) and config_fuzz (the config file's). They need clang's
# libFuzzer, so they are built by default only where the compiler has it.
# The game and the checker are compiled a second time for them, with
# AddressSanitizer and UndefinedBehaviorSanitizer and the game with the
# fuzzer's coverage, so that the other programs and tests stay as they are.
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
  set(_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # The game with the fuzzer's coverage: what the inputs reach in it guides
  # the fuzzer.
  add_library(mibo_fuzz_game STATIC ${_core_sources} ${_font_cpp})
  add_dependencies(mibo_fuzz_game font8x8)
  target_include_directories(mibo_fuzz_game PUBLIC src)
  target_compile_options(mibo_fuzz_game PRIVATE -fsanitize=fuzzer-no-link ${_sanitize})
  target_link_libraries(mibo_fuzz_game PUBLIC PNG::PNG ZLIB::ZLIB)
  target_compile_definitions(mibo_fuzz_game PUBLIC MIBO_VERSION="${PROJECT_VERSION}")
  # The checker and the automatic player only look and play: their own
  # branches would guide it nowhere, and their comparisons, traced, would
  # take most of its time.
  add_library(mibo_fuzz_check STATIC tools/invariants.cpp tools/autoplay.cpp tools/score_check.cpp
              tools/file_checks.cpp)
  target_include_directories(mibo_fuzz_check PUBLIC tools)
  target_compile_options(mibo_fuzz_check PRIVATE ${_sanitize})
  target_link_libraries(mibo_fuzz_check PUBLIC mibo_fuzz_game)
  add_executable(score_fuzz fuzz/score_fuzz.cpp)
  add_executable(play_fuzz fuzz/play_fuzz.cpp tools/fuzz_play.cpp)
  add_executable(recording_fuzz fuzz/recording_fuzz.cpp)
  add_executable(config_fuzz fuzz/config_fuzz.cpp)
  foreach(_fuzzer score_fuzz play_fuzz recording_fuzz config_fuzz)
    target_compile_options(${_fuzzer} PRIVATE -fsanitize=fuzzer-no-link ${_sanitize})
    target_link_libraries(${_fuzzer} PRIVATE mibo_fuzz_check)
    target_link_options(${_fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined)
  endforeach()
endif()
