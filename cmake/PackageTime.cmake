# Read by cpack before it makes the package: the time every file of the package carries.
# SOURCE_DATE_EPOCH, when the caller sets it (as Debian's tooling does, from the changelog);
# otherwise the time of the source tree's last commit, and outside a git checkout the time of the
# changelog's newest entry. CPack takes the times of the files, folders and archive members from
# SOURCE_DATE_EPOCH, so the same sources give the same package whenever they are built.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  return()
endif()

set(epoch "")
find_program(TAVREL_GIT git)
if(TAVREL_GIT)
  # Only the source tree's own repository counts, not one that happens to hold it.
  execute_process(
    COMMAND ${TAVREL_GIT} -C ${CPACK_TAVREL_SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE status)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${CPACK_TAVREL_SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(
        COMMAND ${TAVREL_GIT} -C ${CPACK_TAVREL_SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE epoch
        OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
    endif()
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch ${CPACK_TAVREL_RELEASE_EPOCH})
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
