# SPDX-License-Identifier: MIT
# The game on a desktop: its menu entry, icons, software-centre record and
# manual page, and the Debian package that carries them with the program.

# The icons and the screenshot are the game's own drawing: mibo-script
# shoots the start screen and mibo-icon cuts the large figure of the left
# panel out of it, at every size the icon theme wants.
set(MIBO_ICON_SIZES 16 22 24 32 48 64 128 256)

set(_art ${CMAKE_BINARY_DIR}/desktop)
set(_icons)
set(_icon_args)
foreach(_n ${MIBO_ICON_SIZES})
  list(APPEND _icons ${_art}/mibo-${_n}.png)
  list(APPEND _icon_args ${_n} ${_art}/mibo-${_n}.png)
endforeach()
# The window's own icon, built into the program.
set(_window_icon ${_art}/window_icon.cpp)
add_custom_command(OUTPUT ${_art}/start.png ${_icons} ${_window_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_art}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/score.dat ${_art}/score.dat
  COMMAND mibo-script --dir ${_art} ${CMAKE_SOURCE_DIR}/tools/desktop_shot.txt
  # The figure stands within 55..140 x 200..312 of the left panel.
  COMMAND mibo-icon ${_art}/start.png 55 200 140 312 ${_icon_args} 64 ${_window_icon}
  DEPENDS mibo-script mibo-icon ${CMAKE_SOURCE_DIR}/tools/desktop_shot.txt
          ${CMAKE_SOURCE_DIR}/data/score.dat
  COMMENT "Drawing the icons and the screenshot from the start screen")
# desktop_art owns the drawing; the window program waits for it rather than
# running the same command beside it in a parallel build.
add_custom_target(desktop_art ALL DEPENDS ${_art}/start.png ${_icons} ${_window_icon})
target_sources(mibo PRIVATE ${_window_icon})
add_dependencies(mibo desktop_art)

# The game's AppStream ID, a reverse domain name the project holds: its
# GitHub account's pages (mibo-game.github.io, the dash written as an
# underscore, as AppStream asks). The desktop entry, the record and the
# icons are all named by it.
set(MIBO_APP_ID io.github.mibo_game.mibo)
set(MIBO_SCREENSHOT_URL "https://mibo-game.github.io/mibo/screenshots/start.png" CACHE STRING
    "Web address where share/mibo/screenshots/start.png is published, for the AppStream record")

# The release, its version and date, as the changelog kept in the tree
# gives them: the package's changelog.gz and the record's <releases> agree.
file(STRINGS packaging/changelog _changelog)
list(GET _changelog 0 _head)
if(NOT _head MATCHES "^mibo \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with a 'mibo (VERSION)' line: ${_head}")
endif()
set(_changelog_version ${CMAKE_MATCH_1})
if(NOT _changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's first entry is ${_changelog_version}, the project ${PROJECT_VERSION}")
endif()
set(MIBO_RELEASE_DATE)
foreach(_line ${_changelog})
  if(_line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND _months ${CMAKE_MATCH_2} _month)
    math(EXPR _month "${_month} + 1")
    set(_day ${CMAKE_MATCH_1})
    foreach(_v _month _day)
      string(LENGTH "${${_v}}" _n)
      if(_n EQUAL 1)
        set(${_v} 0${${_v}})
      endif()
    endforeach()
    set(MIBO_RELEASE_DATE ${CMAKE_MATCH_3}-${_month}-${_day})
    break()
  endif()
endforeach()
if(NOT MIBO_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog's first entry has no ' -- NAME <ADDRESS>  DATE' line")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/packaging/changelog)

configure_file(data/mibo.desktop.in ${_art}/${MIBO_APP_ID}.desktop @ONLY)
install(FILES ${_art}/${MIBO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
configure_file(data/mibo.metainfo.xml.in ${_art}/${MIBO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_art}/${MIBO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)
install(FILES ${_art}/start.png DESTINATION ${CMAKE_INSTALL_DATADIR}/mibo/screenshots COMPONENT game)
foreach(_n ${MIBO_ICON_SIZES})
  install(FILES ${_art}/mibo-${_n}.png RENAME ${MIBO_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_n}x${_n}/apps COMPONENT game)
endforeach()

# The manual page and the changelog go compressed, without a time stamp in
# the gzip header (the same source gives the same file); the copyright file
# in Debian's machine-readable form beside them.
find_program(MIBO_GZIP gzip REQUIRED)
set(_docs ${CMAKE_BINARY_DIR}/docs)
add_custom_command(OUTPUT ${_docs}/mibo.6.gz ${_docs}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_docs}
  COMMAND ${MIBO_GZIP} -9nc ${CMAKE_SOURCE_DIR}/data/mibo.6 > ${_docs}/mibo.6.gz
  COMMAND ${MIBO_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${_docs}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/mibo.6 ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(desktop_docs ALL DEPENDS ${_docs}/mibo.6.gz ${_docs}/changelog.gz)
install(FILES ${_docs}/mibo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${_docs}/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT game)

# cpack -G DEB: the game alone (mibo-script stays a developer's tool), its
# library dependencies found by dpkg-shlibdeps (package dpkg-dev).
set(MIBO_PACKAGE_CONTACT "MIBO maintainers <maintainers@users.noreply.c-seed-990c3d73.example>"
    CACHE STRING "Maintainer of the Debian package, \"Name <address>\"")
set(CPACK_PACKAGE_NAME mibo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MIBO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle game: lines of five little animal figures")
set(CPACK_PACKAGE_INSTALL_DIRECTORY mibo)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};mibo;game;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package carries the program without its debugging symbols.
set(CPACK_STRIP_FILES ON)
# The long description, the summary line above it coming from
# CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A port of a 1990s MS-DOS puzzle game. Move the little mibos, small animal
figures, on a board of 9 x 9 squares so that five or more of one colour
stand in a row, a column or a diagonal: they vanish and score. A move that
removes nothing brings three new figures. The best ten scores are kept.")
include(CPack)
