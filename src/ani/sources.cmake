# The ANI reader, icon frames and the frame cache.
farimg_sources(ani
    BYTES ani_walk.cpp ani_walk_text.cpp icon_frame.cpp frame_cache.cpp
    EDGE ani_files.cpp)
