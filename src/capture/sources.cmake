# Screen and window capture, the capture hot-key hook.
farimg_sources(capture
    BYTES capture_hook_rules.cpp
    EDGE screen_capture.cpp capture_hook.cpp)
