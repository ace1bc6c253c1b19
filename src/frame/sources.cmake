# The frame: path rules, the byte source and size checks, the RIFF reader (and its file-handle source), the temporary folder, the hook slot,
# whole-file writes, the entry point.
farimg_sources(frame
    BYTES path.cpp riff.cpp byte_source.cpp
    EDGE instance.cpp temp_folder.cpp hook_slot.cpp whole_file.cpp riff_file.cpp
    ENTRY dllmain.cpp)
