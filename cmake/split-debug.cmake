# Install step: writes each release binary stripped, with its debug information
# in NAME.debug beside it, linked from the binary by a .gnu_debuglink section, so
# that a debugger (or a crash read later) finds the symbols again.
#   FARIMG_OBJCOPY        the cross toolchain's objcopy
#   FARIMG_STRIPPED_DIR   the folder of the binaries, relative to the prefix
#   FARIMG_STRIPPED       NAME=SOURCE pairs: the installed name, the unstripped build file
# Both files are made from the build's unstripped file, never from the installed
# one, so installing again into the same prefix gives the same result.
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${FARIMG_STRIPPED_DIR}")
file(MAKE_DIRECTORY "${dir}")
foreach(pair IN LISTS FARIMG_STRIPPED)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} name)
    math(EXPR from "${at} + 1")
    string(SUBSTRING "${pair}" ${from} -1 source)
    message(STATUS "Stripping: ${dir}/${name} (debug information in ${name}.debug)")
    execute_process(COMMAND "${FARIMG_OBJCOPY}" --only-keep-debug "${source}" "${name}.debug"
                    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE kept)
    # The link names the debug file without a folder, as a debugger looks for it
    # beside the binary; objcopy reads it from the working folder to checksum it.
    set(stripped 1)
    if(kept EQUAL 0)
        execute_process(COMMAND "${FARIMG_OBJCOPY}" --strip-all "--add-gnu-debuglink=${name}.debug" "${source}" "${name}"
                        WORKING_DIRECTORY "${dir}" RESULT_VARIABLE stripped)
    endif()
    if(NOT kept EQUAL 0 OR NOT stripped EQUAL 0)
        message(FATAL_ERROR "split-debug: could not strip ${source} into ${dir}/${name}")
    endif()
endforeach()
