# AVI frames to BMP files, streams into a new AVI.
farimg_sources(avi
    BYTES avi_frames.cpp
    EDGE avi_export.cpp avi_save.cpp)
