# Sourced by test.sh and demo.sh: a Wine session of the project's own.
#   wine_session_start BUILD_DIR   starts Xvfb and a persistent wineserver on the
#                                  project's prefix (BUILD_DIR/wineprefix, made once)
#   wine_session_stop              stops both, by pid
# The user's own prefix and display are never used.

WINE_SESSION_XVFB_PID=""
WINE_SESSION_SERVER_PID=""

wine_session_stop() {
    if [ -n "$WINE_SESSION_SERVER_PID" ]; then
        wineserver -k >/dev/null 2>&1 || true
        kill "$WINE_SESSION_SERVER_PID" >/dev/null 2>&1 || true
        wait "$WINE_SESSION_SERVER_PID" 2>/dev/null || true
        WINE_SESSION_SERVER_PID=""
    fi
    if [ -n "$WINE_SESSION_XVFB_PID" ]; then
        kill "$WINE_SESSION_XVFB_PID" >/dev/null 2>&1 || true
        wait "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
        WINE_SESSION_XVFB_PID=""
    fi
}

wine_session_start() {
    build=$1
    export WINEPREFIX="$build/wineprefix"
    export WINEARCH=win32
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset WINESERVER WINELOADER

    # A display of our own: the first number from 90 on that Xvfb can take
    # (another session may take a number between our look and Xvfb's start).
    n=90
    while :; do
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        WINE_SESSION_XVFB_PID=$!
        i=0
        while [ ! -e "/tmp/.X11-unix/X$n" ] && kill -0 "$WINE_SESSION_XVFB_PID" 2>/dev/null && [ $i -lt 100 ]; do
            i=$((i + 1))
            sleep 0.1
        done
        [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$WINE_SESSION_XVFB_PID" 2>/dev/null && break
        kill "$WINE_SESSION_XVFB_PID" >/dev/null 2>&1 || true
        WINE_SESSION_XVFB_PID=""
        n=$((n + 1))
        if [ $n -gt 200 ]; then
            echo "wine-session: no display number free for Xvfb" >&2
            return 1
        fi
    done
    export DISPLAY=":$n"

    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-session: creating the Wine prefix $WINEPREFIX (once per build folder)"
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        # Without a window manager every closing window would wait about 2 s.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        wineserver -w
    fi

    # A persistent server spares each Wine process the server's start-up.
    wineserver -f -p >/dev/null 2>&1 &
    WINE_SESSION_SERVER_PID=$!
    # Start Wine's own services now, with nothing of ours as their output: started
    # by the first test instead, they would inherit that test's output pipe and
    # keep it open after the test ends, and CTest would wait for it forever.
    wineboot >/dev/null 2>&1 </dev/null
}
