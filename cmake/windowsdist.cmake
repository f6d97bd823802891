# Lays out the Windows edition's folder and zips it (called by the windows_dist target).
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})
file(COPY ${DESK} ${CTL} ${SIM} DESTINATION ${DIST})

foreach(_lib Qt6Core Qt6Gui Qt6Widgets Qt6Network)
  file(COPY ${QT_PREFIX}/bin/${_lib}.dll DESTINATION ${DIST})
endforeach()
# Qt looks for its plugins in folders beside the program.
file(COPY ${QT_PREFIX}/plugins/platforms/qwindows.dll ${QT_PREFIX}/plugins/platforms/qoffscreen.dll
     DESTINATION ${DIST}/platforms)
file(GLOB _formats ${QT_PREFIX}/plugins/imageformats/q*.dll)
list(FILTER _formats INCLUDE REGEX "q(gif|jpeg|ico)\\.dll$")
file(COPY ${_formats} DESTINATION ${DIST}/imageformats)
if(EXISTS ${QT_PREFIX}/plugins/styles)
  file(GLOB _styles ${QT_PREFIX}/plugins/styles/*.dll)
  file(COPY ${_styles} DESTINATION ${DIST}/styles)
endif()

# The mingw runtime the compiler links against.
foreach(_dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CXX} -print-file-name=${_dll} OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
    file(GLOB _path /usr/lib/gcc/x86_64-w64-mingw32/*-posix/${_dll} /usr/x86_64-w64-mingw32/lib/${_dll})
    list(GET _path 0 _path)
  endif()
  file(COPY ${_path} DESTINATION ${DIST})
endforeach()

file(COPY ${SOURCE_DIR}/help DESTINATION ${DIST})
configure_file(${SOURCE_DIR}/packaging/windows/README.txt ${DIST}/README.txt COPYONLY)

get_filename_component(_parent ${DIST} DIRECTORY)
get_filename_component(_name ${DIST} NAME)
file(REMOVE ${_parent}/${_name}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${_name}.zip --format=zip ${_name}
                WORKING_DIRECTORY ${_parent} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "could not zip ${DIST}")
endif()
file(SIZE ${_parent}/${_name}.zip _size)
math(EXPR _mb "${_size} / 1048576")
message(STATUS "${_parent}/${_name}.zip: ${_mb} MB")
