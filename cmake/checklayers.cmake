# Fails when a source file includes a header of a room it may not use: each
# room uses only itself and the rooms below it, and inside app/ the shell,
# the areas and their common parts keep their order (CONTRIBUTING.md, "Layers").
#   cmake -DSOURCE_DIR=<repo>/src -P checklayers.cmake
cmake_policy(VERSION 3.25)
set(_allowed_text text)
set(_allowed_settings settings text)
set(_allowed_operator operator)
set(_allowed_link link settings text operator)
set(_allowed_protocol protocol ${_allowed_link})
set(_allowed_captions captions ${_allowed_protocol})
set(_allowed_addressbook addressbook ${_allowed_protocol})
set(_allowed_graphics graphics ${_allowed_protocol})
set(_allowed_maintenance maintenance ${_allowed_protocol})
set(_allowed_history history captions addressbook graphics maintenance ${_allowed_protocol})
set(_allowed_plan plan history captions addressbook graphics maintenance ${_allowed_protocol})
set(_allowed_sim sim ${_allowed_protocol})
set(_allowed_cli cli plan history captions addressbook graphics maintenance ${_allowed_protocol})
set(_allowed_app app plan history sim captions addressbook graphics maintenance ${_allowed_protocol})

file(GLOB _rooms RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(_broken "")
foreach(_room IN LISTS _rooms)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${_room})
    continue()
  endif()
  if(NOT DEFINED _allowed_${_room})
    string(APPEND _broken "  src/${_room}/: a room without a place in the layer order (add it to cmake/checklayers.cmake and CONTRIBUTING.md)\n")
    continue()
  endif()
  file(GLOB_RECURSE _files ${SOURCE_DIR}/${_room}/*.h ${SOURCE_DIR}/${_room}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z_]+)/.*" "\\1" _used "${_line}")
      if(NOT _used IN_LIST _allowed_${_room})
        file(RELATIVE_PATH _rel ${SOURCE_DIR}/.. ${_file})
        string(STRIP "${_line}" _line)
        string(APPEND _broken "  ${_rel}: ${_line} (${_room} may use: ${_allowed_${_room}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
# Inside app/: shell/ (main, the main window, start and shutdown) stands on the
# areas, the areas stand on common/ (what every area is given), and common/
# stands on nothing of app/. An area includes another only where it is listed
# here, as "from-file -> included header" with the reason.
set(_app_peer_includes
  # The address book panel is laid out with the other-functions panel it carries beside it.
  "addressing/addressingcontroller.cpp -> maintenance/otherfunctionspanel.h"
  # The centre of the caption area shows the two picture editors as its panels.
  "captions/captioncontroller.cpp -> pictures/messageeditor.h"
  "captions/captioncontroller.cpp -> pictures/pictureeditor.h"
  # The baud list belongs to the port area: maintenance hears its pick and shows the line's rate there.
  "maintenance/maintenancecontroller.cpp -> port/portcontroller.h"
  # An editor's plan item is named as the plan window names the items it makes.
  "pictures/planitems.cpp -> plan/plantexts.h")
file(GLOB_RECURSE _app_files ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)
foreach(_file IN LISTS _app_files)
  file(RELATIVE_PATH _inapp ${SOURCE_DIR}/app ${_file})
  string(REGEX REPLACE "/.*" "" _part "${_inapp}")
  if(_part STREQUAL "shell" OR _part STREQUAL _inapp)
    continue()
  endif()
  file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"app/")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"app/([^\"]*)\".*" "\\1" _header "${_line}")
    string(REGEX REPLACE "/.*" "" _used "${_header}")
    string(STRIP "${_line}" _line)
    if(_used STREQUAL "shell")
      string(APPEND _broken "  src/app/${_inapp}: ${_line} (an arrow back up: nothing below app/shell includes it)\n")
    elseif(_part STREQUAL "common" AND NOT _used STREQUAL "common")
      string(APPEND _broken "  src/app/${_inapp}: ${_line} (app/common includes only app/common)\n")
    elseif(NOT _used STREQUAL "common" AND NOT _used STREQUAL _part
           AND NOT "${_inapp} -> ${_header}" IN_LIST _app_peer_includes)
      string(APPEND _broken "  src/app/${_inapp}: ${_line} (an area includes app/common and its own files; "
                            "a peer only where cmake/checklayers.cmake lists it with a reason)\n")
    endif()
  endforeach()
endforeach()

if(_broken)
  message(FATAL_ERROR "Includes against the layer order:\n${_broken}")
endif()
message(STATUS "Every include follows the layer order")
