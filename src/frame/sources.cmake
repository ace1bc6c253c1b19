# The frame: path rules, the temporary folder, the hook slot, the entry point.
farimg_sources(frame
    BYTES path.cpp riff.cpp
    EDGE instance.cpp temp_folder.cpp hook_slot.cpp
    ENTRY dllmain.cpp)
