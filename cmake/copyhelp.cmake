# Copies the help texts beside the program; an empty help folder is fine.
file(MAKE_DIRECTORY ${DST})
file(GLOB _files ${SRC}/*)
if(_files)
  file(COPY ${_files} DESTINATION ${DST})
endif()
