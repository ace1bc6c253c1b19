# Every subsystem's sources, declared once in <folder>/sources.cmake and taken
# from there by the DLL (each folder's CMakeLists.txt) and by the native
# sanitizer and fuzz build (fuzz/CMakeLists.txt):
#   farimg_sources(FOLDER BYTES file... EDGE file... [ENTRY file...])
# BYTES are the byte-level files: they include no windows.h, directly or through
# their headers. The native build compiles every one of them, so a system call
# that creeps into one fails the next test run. EDGE files call the system;
# ENTRY files belong to the DLL target alone (the entry point). Every .cpp file
# of a folder is in exactly one list, or the configuration stops.
# It sets FARIMG_<FOLDER>_BYTES, _EDGE and _ENTRY (absolute paths) and adds the
# byte-level files to FARIMG_BYTE_SOURCES.
set(FARIMG_SUBSYSTEMS frame dib capture ani avi filters extract print hooks)
set(FARIMG_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR})
set(FARIMG_BYTE_SOURCES "")

function(farimg_sources folder)
    cmake_parse_arguments(ARG "" "" "BYTES;EDGE;ENTRY" ${ARGN})
    set(dir ${FARIMG_SOURCE_ROOT}/${folder})
    set(declared ${ARG_BYTES} ${ARG_EDGE} ${ARG_ENTRY})
    # Globbed again at every build, so a file added since the last configuration
    # is judged too.
    file(GLOB present CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.cpp)
    foreach(file IN LISTS present)
        list(FIND declared ${file} at)
        if(at EQUAL -1)
            message(FATAL_ERROR "src/${folder}/${file} is in no list of src/${folder}/sources.cmake")
        endif()
    endforeach()
    set(seen "")
    foreach(file IN LISTS declared)
        if(NOT EXISTS ${dir}/${file})
            message(FATAL_ERROR "src/${folder}/sources.cmake names ${file}, which is not in src/${folder}")
        endif()
        list(FIND seen ${file} at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "src/${folder}/sources.cmake names ${file} twice")
        endif()
        list(APPEND seen ${file})
    endforeach()
    string(TOUPPER ${folder} name)
    foreach(kind BYTES EDGE ENTRY)
        list(TRANSFORM ARG_${kind} PREPEND ${dir}/)
        set(FARIMG_${name}_${kind} ${ARG_${kind}} PARENT_SCOPE)
    endforeach()
    set(FARIMG_BYTE_SOURCES ${FARIMG_BYTE_SOURCES} ${ARG_BYTES} PARENT_SCOPE)
endfunction()

foreach(subsystem IN LISTS FARIMG_SUBSYSTEMS)
    include(${FARIMG_SOURCE_ROOT}/${subsystem}/sources.cmake)
endforeach()
