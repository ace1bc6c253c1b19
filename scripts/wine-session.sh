# Sourced by test.sh, demo.sh and the benches: a Wine session of the project's own.
#   wine_session_start BUILD_DIR   starts Xvfb, the printer and a persistent wineserver
#                                  on the project's prefix (BUILD_DIR/wineprefix, made once)
#   wine_session_stop              stops what the session started, by pid
# and the two halves on their own:
#   wine_session_display FIRST SCREEN   an Xvfb on the first free number from FIRST,
#                                        SCREEN as WxHxDEPTH; exports DISPLAY
#   wine_session_prefix PREFIX          the Wine environment on PREFIX (made once),
#                                        a persistent wineserver and Wine's services
# The user's own prefix and display are never used.
# It also starts a print spooler (CUPS with a PDF printer whose files land in
# BUILD_DIR/print-output, exported as FARIMG_PRINT_OUTPUT) before any Wine
# process, since Wine reads the printers at each process start; a cupsd that was
# already running is used as it is and left running.

WINE_SESSION_XVFB_PID=""
WINE_SESSION_SERVER_PID=""
WINE_SESSION_CUPSD_PID=""

wine_session_stop_printer() {
    if [ -n "$WINE_SESSION_CUPSD_PID" ]; then
        kill "$WINE_SESSION_CUPSD_PID" >/dev/null 2>&1 || true
        wait "$WINE_SESSION_CUPSD_PID" 2>/dev/null || true
        WINE_SESSION_CUPSD_PID=""
    fi
}

cupsd_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

# The PDF printer of the printing tests: cups-pdf writes each job as a PDF file
# into BUILD_DIR/print-output. Without CUPS installed the session has no printer.
wine_session_start_printer() {
    out="$1/print-output"
    command -v cupsd >/dev/null 2>&1 && [ -f /etc/cups/cups-pdf.conf ] || return 0
    mkdir -p "$out"
    if grep -q '^Out ' /etc/cups/cups-pdf.conf; then
        sed -i "s|^Out .*|Out $out|" /etc/cups/cups-pdf.conf
    else
        echo "Out $out" >>/etc/cups/cups-pdf.conf
    fi
    if ! cupsd_running; then
        setsid cupsd -f >/dev/null 2>&1 </dev/null &
        WINE_SESSION_CUPSD_PID=$!
        i=0
        while ! cupsd_running && kill -0 "$WINE_SESSION_CUPSD_PID" 2>/dev/null && [ $i -lt 100 ]; do
            i=$((i + 1))
            sleep 0.1
        done
        if ! cupsd_running; then
            echo "wine-session: cupsd did not start; no printer in this session" >&2
            wine_session_stop_printer
            return 0
        fi
    fi
    lpadmin -p PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 &&
        lpadmin -d PDF >/dev/null 2>&1 ||
        echo "wine-session: the PDF printer could not be added" >&2
    export FARIMG_PRINT_OUTPUT="$out"
}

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
    wine_session_stop_printer
}

wine_session_display() {
    n=$1
    screen=$2
    # Another session may take a number between our look and Xvfb's start: try on.
    while :; do
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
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
        if [ $n -gt 400 ]; then
            echo "wine-session: no display number free for Xvfb" >&2
            return 1
        fi
    done
    export DISPLAY=":$n"
}

wine_session_prefix() {
    export WINEPREFIX="$1"
    export WINEARCH=win32
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset WINESERVER WINELOADER

    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-session: creating the Wine prefix $WINEPREFIX (once)"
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

wine_session_start() {
    build=$1
    wine_session_display 90 1280x1024x24 || return 1
    # Before any Wine process: Wine reads the printers at each process start.
    wine_session_start_printer "$build"
    wine_session_prefix "$build/wineprefix"
}
