# Graphics filter import, rendering into a MagickCore image.
farimg_sources(filters
    BYTES filter_route.cpp canvas.cpp metafile_walk.cpp
    EDGE filter_import.cpp render.cpp magickcore_binding.cpp)
