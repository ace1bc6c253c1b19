# The host's keyboard shortcuts: the key tables, the two hooks.
farimg_sources(hooks
    BYTES shortcut_tables.cpp
    EDGE main_window_hook.cpp view_window_hook.cpp)
