# The frame: path rules, the byte source and size checks (and the byte source of a file handle), the RIFF
# walk, the temporary folder, the hook slot, whole-file writes, the last refusal, the entry point.
farimg_sources(frame
    BYTES path.cpp riff.cpp byte_source.cpp
    EDGE instance.cpp temp_folder.cpp hook_slot.cpp whole_file.cpp file_source.cpp refusal.cpp
    ENTRY dllmain.cpp)
