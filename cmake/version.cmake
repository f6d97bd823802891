# Writes the program's version header: the project's version, and the git
# description when the sources are a git checkout. Run at every build so the
# description follows new commits; the header only changes when the text does.
#   -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=...
set(_describe "")
find_program(_git git)
if(_git AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${_git} -C "${SOURCE_DIR}" describe --always --dirty --abbrev=10
                  OUTPUT_VARIABLE _describe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    set(_describe "")
  endif()
endif()
if(_describe)
  set(_full "${VERSION} (git ${_describe})")
else()
  set(_full "${VERSION}")
endif()
set(_text "#pragma once\n// Generated at build time.\n#define CAPTIONDESK_VERSION \"${VERSION}\"\n#define CAPTIONDESK_VERSION_FULL \"${_full}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
else()
  set(_old "")
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUTPUT}" "${_text}")
endif()
