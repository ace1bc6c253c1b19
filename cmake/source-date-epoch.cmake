# The release's one time, for every time stamp the install and the package
# write: SOURCE_DATE_EPOCH when the environment sets it, else the time of the
# source's last commit, so that two builds of one commit agree byte for byte.
#   FARIMG_SOURCE_DIR     the source folder (its git checkout)
# Sets FARIMG_EPOCH (seconds since 1970, UTC) and the environment's
# SOURCE_DATE_EPOCH, which binutils reads for the PE time stamps it writes.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(FARIMG_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git -C "${FARIMG_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE FARIMG_EPOCH RESULT_VARIABLE git_status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT git_status EQUAL 0 OR FARIMG_EPOCH STREQUAL "")
        # A source without its history: a fixed time, the same for every build.
        message(WARNING "no SOURCE_DATE_EPOCH and no git history in ${FARIMG_SOURCE_DIR}: the release's times are 1980-01-01")
        set(FARIMG_EPOCH 315532800)
    endif()
endif()
if(NOT FARIMG_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${FARIMG_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${FARIMG_EPOCH}")
