# The game for a web page: mibo.js and mibo.wasm with the page's files
# beside them in site/, ready to be served as they are.
set(MIBO_SITE ${CMAKE_BINARY_DIR}/site)
set(_web_lib ${CMAKE_SOURCE_DIR}/web/library.js)
add_executable(mibo_web src/app/mibo_web.cpp src/backend/web/web_backend.cpp)
target_link_libraries(mibo_web PRIVATE mibo_core)
target_compile_options(mibo_web PRIVATE -fno-exceptions)
set_target_properties(mibo_web PROPERTIES OUTPUT_NAME mibo SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${MIBO_SITE} LINK_DEPENDS ${_web_lib})
target_link_options(mibo_web PRIVATE
  --js-library ${_web_lib}
  -lidbfs.js
  # The game's waits and polling loops give the browser its turn.
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['mibo_js_wait','mibo_js_storage_open','mibo_js_storage_flush','mibo_js_storage_lock','mibo_js_storage_pull']"
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=33554432
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  --embed-file ${CMAKE_SOURCE_DIR}/data/score.dat@/shipped/score.dat)

set(_page_files index.html sw.js manifest.webmanifest icon.svg)
set(_page_out)
foreach(_f ${_page_files})
  add_custom_command(OUTPUT ${MIBO_SITE}/${_f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${_f} ${MIBO_SITE}/${_f}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${_f})
  list(APPEND _page_out ${MIBO_SITE}/${_f})
endforeach()
add_custom_target(mibo_page ALL DEPENDS ${_page_out})
add_dependencies(mibo_page mibo_web)
