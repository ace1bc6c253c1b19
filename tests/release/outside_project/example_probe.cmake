# What the release test adds to the shipped example (share/doc/farimg/examples/),
# which it builds as it stands: included right after the example's project()
# (-DCMAKE_PROJECT_farimg_example_host_INCLUDE=this file), it finishes the target
# once the example's own commands have made it. It writes runtime_dlls.txt in the
# build folder: the import library linked, the target's runtime DLLs, then the
# MagickCore DLLs the package names. The host is compiled with -Werror, or is:
#   FARIMG_HOST_OBJECT     a host compiled beforehand, linked in place of host.c
#                          (for a toolchain without a C runtime)
#   FARIMG_HOST_LIBRARIES  further libraries that host links
#   FARIMG_WANTED          a version asked for before the example's own request
if(DEFINED FARIMG_WANTED)
    find_package(farimg ${FARIMG_WANTED} CONFIG REQUIRED)
endif()

function(farimg_probe_finish)
    if(FARIMG_HOST_OBJECT)
        set_property(TARGET example_host PROPERTY SOURCES ${FARIMG_HOST_OBJECT})
        set_target_properties(example_host PROPERTIES LINKER_LANGUAGE C)
        target_link_libraries(example_host PRIVATE ${FARIMG_HOST_LIBRARIES})
    else()
        target_compile_options(example_host PRIVATE -Wall -Wextra -pedantic -Werror)
    endif()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/runtime_dlls.txt
         CONTENT "$<TARGET_PROPERTY:farimg::farimg,IMPORTED_IMPLIB>
--
$<JOIN:$<TARGET_RUNTIME_DLLS:example_host>,\n>
--
$<JOIN:${farimg_MAGICKCORE_DLLS},\n>
")
endfunction()
cmake_language(DEFER CALL farimg_probe_finish)
