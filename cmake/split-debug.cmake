# Install step: writes each release binary stripped, with its debug information
# in NAME.debug, linked from the binary by a .gnu_debuglink section, so that a
# debugger (or a crash read later) finds the symbols again beside the binary.
#   FARIMG_OBJCOPY        the cross toolchain's objcopy
#   FARIMG_STRIPPED_DIR   the folder of the binaries, relative to the prefix
#   FARIMG_STRIPPED       NAME=SOURCE pairs: the installed name, the unstripped build file
#   FARIMG_SPLIT_WRITE    "binaries" (the stripped binaries: the main install
#                         component) or "debug" (the NAME.debug files: the debug one)
#   FARIMG_SPLIT_WORK     a folder of the build for the debug files the binaries'
#                         links are made from when only the binaries are installed
# Both files are made from the build's unstripped file, never from the installed
# one, so installing again into the same prefix gives the same result, and the
# debug file a link's checksum is taken from is the one the debug component installs.
# objcopy writes PE time stamps: SOURCE_DATE_EPOCH (cmake/source-date-epoch.cmake,
# included before this file) makes them the same on every install.
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${FARIMG_STRIPPED_DIR}")
file(MAKE_DIRECTORY "${dir}")
if(FARIMG_SPLIT_WRITE STREQUAL "debug")
    set(debug_dir "${dir}")
else()
    set(debug_dir "${FARIMG_SPLIT_WORK}")
    file(MAKE_DIRECTORY "${debug_dir}")
endif()
foreach(pair IN LISTS FARIMG_STRIPPED)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} name)
    math(EXPR from "${at} + 1")
    string(SUBSTRING "${pair}" ${from} -1 source)
    execute_process(COMMAND "${FARIMG_OBJCOPY}" --only-keep-debug "${source}" "${name}.debug"
                    WORKING_DIRECTORY "${debug_dir}" RESULT_VARIABLE kept)
    set(stripped 0)
    if(FARIMG_SPLIT_WRITE STREQUAL "debug")
        message(STATUS "Debug information: ${dir}/${name}.debug")
    elseif(kept EQUAL 0)
        message(STATUS "Stripping: ${dir}/${name} (its debug information is ${name}.debug)")
        # The link names the debug file without a folder, as a debugger looks for it
        # beside the binary; objcopy reads it from the working folder to checksum it.
        execute_process(COMMAND "${FARIMG_OBJCOPY}" --strip-all "--add-gnu-debuglink=${name}.debug" "${source}" "${dir}/${name}"
                        WORKING_DIRECTORY "${debug_dir}" RESULT_VARIABLE stripped)
    endif()
    if(NOT kept EQUAL 0 OR NOT stripped EQUAL 0)
        message(FATAL_ERROR "split-debug: could not strip ${source} into ${dir}/${name}")
    endif()
endforeach()
