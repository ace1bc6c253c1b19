# The frame: path rules, the RIFF reader (and its file-handle source), the temporary folder, the hook slot,
# whole-file writes, the last refusal, the entry point.
farimg_sources(frame
    BYTES path.cpp riff.cpp
    EDGE instance.cpp temp_folder.cpp hook_slot.cpp whole_file.cpp riff_file.cpp refusal.cpp
    ENTRY dllmain.cpp)
