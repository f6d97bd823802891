# The Windows edition, cross-built with mingw-w64: its tests (run under Wine by
# scripts/test-windows) and its zip (make windows).

# Tests that need no pseudo-terminal, no child process and no mounted disk run
# on Windows too; the rest stay POSIX-only.
set(_posix_only
    "scriptedpeer\\.h|linefixture\\.h|picturefilekinds\\.h|cliprocess\\.h|simprocess\\.h|smalldisk\\.h|sim/pty\\.h|unistd\\.h|<sys/|<termios|<poll\\.h|QProcess")
function(captiondesk_portable out)
  set(_keep)
  foreach(_file ${ARGN})
    file(STRINGS ${_file} _hits REGEX "${_posix_only}")
    if(NOT _hits)
      list(APPEND _keep ${_file})
    endif()
  endforeach()
  set(${out} ${_keep} PARENT_SCOPE)
endfunction()

set(_gtest_source /usr/src/googletest)
if(EXISTS ${_gtest_source}/CMakeLists.txt AND TARGET Qt6::Test)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${_gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  set(_tests ${PROJECT_SOURCE_DIR}/tests)
  file(GLOB _support CONFIGURE_DEPENDS ${_tests}/support/*.cpp)
  captiondesk_portable(_support ${_support})
  add_library(captiondesk_testsupport STATIC ${_support})
  target_include_directories(captiondesk_testsupport PUBLIC ${_tests})
  target_link_libraries(captiondesk_testsupport PUBLIC captiondesk_core captionsim_core gtest Qt6::Test)
  target_compile_definitions(captiondesk_testsupport PUBLIC HELP_SOURCE_DIR="help")

  add_custom_target(windows_tests)
  foreach(folder text protocol settings graphics captions maintenance link addressbook history plan)
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${_tests}/${folder}/*.cpp)
    captiondesk_portable(_src ${_src})
    if(_src)
      add_executable(test_${folder} ${_src} ${_tests}/support/gtest_main.cc)
      target_link_libraries(test_${folder} PRIVATE captiondesk_testsupport)
      add_dependencies(windows_tests test_${folder})
    endif()
  endforeach()
endif()

# The folder and zip an operator unpacks: the three programs, the Qt and
# mingw runtime libraries and plugins they load, the help texts and a README.
set(CAPTIONDESK_WINDOWS_DIST ${CMAKE_BINARY_DIR}/dist/CaptionDesk-${PROJECT_VERSION}-win64)
add_custom_target(windows_dist
  COMMAND ${CMAKE_COMMAND}
          -DDIST=${CAPTIONDESK_WINDOWS_DIST}
          -DQT_PREFIX=${QT6_INSTALL_PREFIX}
          -DCXX=${CMAKE_CXX_COMPILER}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DDESK=$<TARGET_FILE:captiondesk> -DCTL=$<TARGET_FILE:captionctl> -DSIM=$<TARGET_FILE:captionsim>
          -P ${PROJECT_SOURCE_DIR}/cmake/windowsdist.cmake
  DEPENDS captiondesk captionctl captionsim
  COMMENT "Windows folder and zip"
  VERBATIM)
