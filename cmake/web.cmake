# SPDX-License-Identifier: MIT
# The game for a web page: mibo.js and mibo.wasm with the page's files
# beside them in site/, ready to be served as they are.
set(MIBO_SITE ${CMAKE_BINARY_DIR}/site)
set(_web_lib ${CMAKE_SOURCE_DIR}/web/library.js)
add_executable(mibo_web src/app/mibo_web.cpp src/app/top_recordings.cpp src/backend/web/web_backend.cpp)
target_link_libraries(mibo_web PRIVATE mibo_core)
target_compile_options(mibo_web PRIVATE -fno-exceptions)
set_target_properties(mibo_web PROPERTIES OUTPUT_NAME mibo SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${MIBO_SITE} LINK_DEPENDS ${_web_lib})
target_link_options(mibo_web PRIVATE
  --js-library ${_web_lib}
  -lidbfs.js
  # The game's waits and polling loops give the browser its turn.
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['mibo_js_wait','mibo_js_storage_open','mibo_js_storage_flush','mibo_js_storage_lock','mibo_js_storage_pull','mibo_js_recordings_open','mibo_js_watch_file']"
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=33554432
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  --embed-file ${CMAKE_SOURCE_DIR}/data/score.dat@/shipped/score.dat)

# The page's icons are the game's own figure, as the desktop's: the tools
# that draw them (mibo-script, mibo-icon) are built for the build machine
# first, in a build of their own.
include(ExternalProject)
set(_host ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${_host}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${MIBO_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
             -DMIBO_WITH_SDL=OFF -DMIBO_TESTS=OFF -DMIBO_FUZZ=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${_host} --target mibo-script mibo-icon
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_host}/mibo-script ${_host}/mibo-icon)
set(_art ${CMAKE_BINARY_DIR}/page-art)
set(_page_icons ${MIBO_SITE}/icon-192.png ${MIBO_SITE}/icon-512.png
    ${MIBO_SITE}/icon-maskable-512.png ${MIBO_SITE}/apple-touch-icon.png)
add_custom_command(OUTPUT ${_page_icons}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_art} ${MIBO_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/score.dat ${_art}/score.dat
  COMMAND ${_host}/mibo-script --dir ${_art} ${CMAKE_SOURCE_DIR}/tools/desktop_shot.txt
  # The figure stands within 55..140 x 200..312 of the left panel.
  COMMAND ${_host}/mibo-icon ${_art}/start.png 55 200 140 312
          192 ${MIBO_SITE}/icon-192.png 512 ${MIBO_SITE}/icon-512.png
  # A home screen's icon fills its square: the figure on its own ground.
  COMMAND ${_host}/mibo-icon --maskable ${_art}/start.png 55 200 140 312
          512 ${MIBO_SITE}/icon-maskable-512.png 180 ${MIBO_SITE}/apple-touch-icon.png
  DEPENDS host_tools ${CMAKE_SOURCE_DIR}/tools/desktop_shot.txt ${CMAKE_SOURCE_DIR}/data/score.dat
          ${CMAKE_SOURCE_DIR}/tools/mibo_icon.cpp
  COMMENT "Drawing the page's icons from the start screen")
add_custom_target(page_icons ALL DEPENDS ${_page_icons})

set(_page_files index.html sw.js manifest.webmanifest)
set(_page_out)
foreach(_f ${_page_files})
  add_custom_command(OUTPUT ${MIBO_SITE}/${_f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${_f} ${MIBO_SITE}/${_f}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${_f})
  list(APPEND _page_out ${MIBO_SITE}/${_f})
endforeach()
add_custom_target(mibo_page ALL DEPENDS ${_page_out})
add_dependencies(mibo_page mibo_web)
