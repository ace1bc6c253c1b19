# DIB arithmetic, files, conversion and painting.
farimg_sources(dib
    BYTES dib_math.cpp dib_rle.cpp dib_nearest.cpp dib_diffuse.cpp
    EDGE dib_header.cpp dib_files.cpp dib_convert.cpp dib_paint.cpp)
