# Graphics import filter modules of our own, real DLLs named *.flt, built into
# bin/filters, and the sample filter of placeable WMF files. The filter suite
# includes this file; a build without the tests includes it alone for the
# sample filter, which the demo renders through.
set(FARIMG_FILTER_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(filter_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/filters)

function(farimg_test_filter name)
    add_library(filter_${name} SHARED ${ARGN} ${FARIMG_FILTER_SOURCE_DIR}/defs/${name}.def)
    set_target_properties(filter_${name} PROPERTIES PREFIX "" SUFFIX ".flt" OUTPUT_NAME ${name}
                          RUNTIME_OUTPUT_DIRECTORY ${filter_dir})
    target_compile_options(filter_${name} PRIVATE -fno-exceptions -fno-rtti)
    # Names exactly as the .def gives them (some end in "@16"), and no runtime
    # DLL of the compiler: a filter module stands alone.
    target_link_options(filter_${name} PRIVATE -static -static-libgcc -static-libstdc++)
    target_link_libraries(filter_${name} PRIVATE gdi32)
endfunction()

farimg_test_filter(wmf ${FARIMG_FILTER_SOURCE_DIR}/wmf_filter.cpp ${FARIMG_FILTER_SOURCE_DIR}/placeable.cpp)

# The sample filter again as bin/sample-filters/cgmimp32.flt: a filter folder
# that farimg.exe's render command can be pointed at for drawings named *.cgm.
add_custom_command(TARGET filter_wmf POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sample-filters
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:filter_wmf> ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sample-filters/cgmimp32.flt)
