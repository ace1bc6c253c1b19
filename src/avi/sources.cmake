# AVI frames to BMP files, streams into a new AVI.
farimg_sources(avi
    BYTES avi_frames.cpp avi_check.cpp avi_fault_text.cpp avi_save_length.cpp avi_save_keys.cpp avi_repair.cpp
    EDGE avi_open.cpp avi_files.cpp avi_export.cpp avi_save.cpp)
