# CPack post-build script: writes each zip again with nothing of the machine or
# the moment in it. CPack's archive takes each file's time from the staged
# install and its order from the folder listing; here the zip is unpacked and
# written again by cmake/write-zip.py: every entry at the release's time
# (cmake/source-date-epoch.cmake), in UTC, files only, in the byte order of
# their names, with fixed modes.
#   CPACK_PACKAGE_FILES        the packages CPack made (set by CPack)
#   CPACK_FARIMG_SOURCE_DIR    the source folder, for the release's time
#   CPACK_FARIMG_SCRATCH       a folder of the build to unpack into
#   CPACK_FARIMG_PYTHON        Python 3, which runs write-zip.py
set(FARIMG_SOURCE_DIR "${CPACK_FARIMG_SOURCE_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/source-date-epoch.cmake")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.zip$")
        continue()
    endif()
    get_filename_component(name "${package}" NAME_WE)
    set(scratch "${CPACK_FARIMG_SCRATCH}/${name}")
    file(REMOVE_RECURSE "${scratch}")
    file(MAKE_DIRECTORY "${scratch}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${package}" WORKING_DIRECTORY "${scratch}"
                    RESULT_VARIABLE unpacked)
    file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${scratch}" "${scratch}/*")
    list(SORT entries)
    if(NOT unpacked EQUAL 0 OR NOT entries)
        message(FATAL_ERROR "reproducible-zip: could not unpack ${package}")
    endif()
    execute_process(COMMAND "${CPACK_FARIMG_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/write-zip.py"
                            "${package}" "${scratch}" "${FARIMG_EPOCH}"
                    RESULT_VARIABLE packed)
    if(NOT packed EQUAL 0)
        message(FATAL_ERROR "reproducible-zip: could not write ${package} again")
    endif()
    file(REMOVE_RECURSE "${scratch}")
    message(STATUS "reproducible-zip: ${package}, every entry at ${FARIMG_EPOCH}")
endforeach()
