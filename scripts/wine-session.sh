# Sourced by test.sh, demo.sh and the benches: a Wine session of the project's own.
#   wine_session_start BUILD_DIR [ARCH]  starts Xvfb, the printer and a persistent wineserver
#                                        on the project's prefix (BUILD_DIR/wineprefix, made once)
#   wine_session_stop                    stops what the session started, by pid
# and the two halves on their own:
#   wine_session_display FIRST SCREEN    an Xvfb on the first free number from FIRST,
#                                        SCREEN as WxHxDEPTH; exports DISPLAY
#   wine_session_prefix PREFIX [ARCH]    the Wine environment on PREFIX (made once),
#                                        a persistent wineserver and Wine's services
# ARCH is win32 (the default: a 32-bit prefix, for the i686 build) or win64 (a
# prefix made by wine64, for the x86-64 build; its own folder, as a prefix keeps
# the architecture it was made with).
# The user's own prefix and display are never used. In the session's prefixes a
# program that crashes ends at once with the exception's code (no debugger, no
# crash dialog: wine_session_crash_settings).
# It also starts a print spooler of the session's own before any Wine process,
# since Wine reads the printers at each process start: a cupsd with its own server
# root, configuration, socket and port, whose one queue "PDF" (the default) writes
# each job as a PDF file into BUILD_DIR/print-output. The session's Wine processes
# find it through CUPS_SERVER and PRINTER; the folder is exported as
# FARIMG_PRINT_OUTPUT. The machine's cupsd, printers and cups-pdf.conf are left
# alone, so sessions running at the same time never see each other's jobs.

WINE_SESSION_XVFB_PID=""
WINE_SESSION_SERVER_PID=""
WINE_SESSION_CUPSD_PID=""
WINE_SESSION_CUPS_ROOT=""
WINE_SESSION_CUPS_PDF_CONF=""
WINE_SESSION_FULL_DISKS=""

wine_session_stop_printer() {
    if [ -n "$WINE_SESSION_CUPSD_PID" ]; then
        kill "$WINE_SESSION_CUPSD_PID" >/dev/null 2>&1 || true
        wait "$WINE_SESSION_CUPSD_PID" 2>/dev/null || true
        WINE_SESSION_CUPSD_PID=""
    fi
    if [ -n "$WINE_SESSION_CUPS_PDF_CONF" ]; then
        rm -f "$WINE_SESSION_CUPS_PDF_CONF"
        WINE_SESSION_CUPS_PDF_CONF=""
    fi
    if [ -n "$WINE_SESSION_CUPS_ROOT" ]; then
        rm -rf "$WINE_SESSION_CUPS_ROOT"
        WINE_SESSION_CUPS_ROOT=""
    fi
}

# Whether this session's cupsd (by its pid) listens on TCP port $1.
wine_session_cupsd_on_port() {
    ss -ltnpH "sport = :$1" 2>/dev/null | grep -q "pid=$WINE_SESSION_CUPSD_PID,"
}

# Starts cupsd on the session's server root and the first free port from $1.
# Another session may take a port between our look and cupsd's bind: try on, a
# bounded number of ports. A configuration that this cupsd refuses fails on
# every port alike: it ends the attempt at once, with the reason cupsd logged
# (cupsd says it in its error log, not on its standard error).
wine_session_start_cupsd() {
    root=$WINE_SESSION_CUPS_ROOT
    port=$1
    last=$((port + 20))
    while [ "$port" -lt "$last" ]; do
        if [ -n "$(ss -ltnH "sport = :$port" 2>/dev/null)" ]; then
            port=$((port + 1))
            continue
        fi
        cat >"$root/cupsd.conf" <<EOF
LogLevel warn
Listen $root/cups.sock
Listen 127.0.0.1:$port
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
        rm -f "$root/state/cupsd.pid" "$root/log/error_log"
        setsid cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" >/dev/null 2>&1 </dev/null &
        WINE_SESSION_CUPSD_PID=$!
        i=0
        while ! CUPS_SERVER="$root/cups.sock" lpstat -r 2>/dev/null | grep -q "is running" &&
            kill -0 "$WINE_SESSION_CUPSD_PID" 2>/dev/null && [ $i -lt 100 ]; do
            i=$((i + 1))
            sleep 0.1
        done
        # setsid forks when it starts as a process group leader (a shell with job
        # control): the pid that counts is the one cupsd writes into its state.
        [ -s "$root/state/cupsd.pid" ] && WINE_SESSION_CUPSD_PID=$(cat "$root/state/cupsd.pid")
        wine_session_cupsd_on_port "$port" && return 0
        kill "$WINE_SESSION_CUPSD_PID" >/dev/null 2>&1 || true
        wait "$WINE_SESSION_CUPSD_PID" 2>/dev/null || true
        WINE_SESSION_CUPSD_PID=""
        # A port taken is no reason to stop; any other error that cupsd logged
        # (a configuration it refuses) fails on every port alike.
        reason=$(grep '^E ' "$root/log/error_log" 2>/dev/null | grep -v -i 'bind' | tail -n 1)
        if [ -n "$reason" ]; then
            echo "wine-session: cupsd refuses the session's configuration: ${reason#E \[*\] }" >&2
            return 1
        fi
        rm -f "$root/cups.sock"
        port=$((port + 1))
    done
    return 1
}

# The cups-pdf settings of sessions that were killed before they could remove
# them: a file whose session (by the pid written in its first line) no longer
# runs. The pid, not the session's folder under /tmp, tells: a session in a root
# of another release (scripts/test-second-platform.sh) has a /tmp of its own,
# so another session there sees its settings but never its folder. A file of
# the older form, without the pid, goes once it is an hour old.
wine_session_remove_stale_printers() {
    for conf in $(find /etc/cups -maxdepth 1 -name 'cups-pdf-farimg-*.conf' 2>/dev/null); do
        owner=$(sed -n '1s/^# farimg session \([0-9][0-9]*\)$/\1/p' "$conf" 2>/dev/null)
        if [ -n "$owner" ]; then
            kill -0 "$owner" 2>/dev/null && continue
        elif [ -z "$(find "$conf" -mmin +60 2>/dev/null)" ]; then
            continue
        fi
        id=${conf#/etc/cups/cups-pdf-farimg-}
        id=${id%.conf}
        rm -f "$conf"
        rm -rf "/tmp/farimg-cups.$id"
    done
}

# The PDF printer of the printing tests. Without CUPS and cups-pdf installed the
# session has no printer.
wine_session_start_printer() {
    out="$1/print-output"
    command -v cupsd >/dev/null 2>&1 && [ -x /usr/lib/cups/backend/cups-pdf ] && [ -d /etc/cups ] || return 0
    wine_session_remove_stale_printers
    mkdir -p "$out"
    # A short folder of its own: the socket's path must fit a Unix socket address.
    WINE_SESSION_CUPS_ROOT=$(mktemp -d /tmp/farimg-cups.XXXXXX) || return 0
    root=$WINE_SESSION_CUPS_ROOT
    # cupsd runs its filters as user lp, which must reach the spool below it.
    chmod 755 "$root"
    mkdir -p "$root/spool/tmp" "$root/cache" "$root/state" "$root/log"
    cat >"$root/cups-files.conf" <<EOF
ServerRoot $root
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
Printcap $root/printcap
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
SystemGroup root lpadmin
EOF
    # cups-pdf reads its settings from /etc/cups only: cups-pdf-NAME.conf for a
    # queue whose device is cups-pdf:/NAME, else the machine's cups-pdf.conf. The
    # session's queue gets a file of its own there, named after the session's
    # folder (so no two live sessions share one), removed when the session ends.
    name="farimg-${root##*.}"
    WINE_SESSION_CUPS_PDF_CONF="/etc/cups/cups-pdf-$name.conf"
    if ! cat >"$WINE_SESSION_CUPS_PDF_CONF" 2>/dev/null <<EOF; then
# farimg session $$
Spool $root/pdf-spool
Log $root/log
Out $out
Grp lpadmin
DecodeHexStrings 1
EOF
        echo "wine-session: $WINE_SESSION_CUPS_PDF_CONF could not be written; no printer in this session" >&2
        wine_session_stop_printer
        return 0
    fi
    # The first port tried depends on the shell's pid, so sessions started
    # together rarely race for the same one.
    if ! wine_session_start_cupsd $((20000 + $$ % 20000)); then
        echo "wine-session: cupsd did not start; no printer in this session" >&2
        wine_session_stop_printer
        return 0
    fi
    export CUPS_SERVER="$root/cups.sock"
    lpadmin -p PDF -E -v "cups-pdf:/$name" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 &&
        lpadmin -d PDF >/dev/null 2>&1 ||
        echo "wine-session: the PDF printer could not be added" >&2
    export PRINTER=PDF
    export FARIMG_PRINT_OUTPUT="$out"
}

# The nearly-full disks of the tests of failed writes: one small tmpfs per slot
# (a suite's own) under BUILD_DIR/full-disk, exported as FARIMG_FULL_DISK. The
# tests fill a slot themselves (tests/support/full_disk.h). Mounting needs root,
# as the rest of the test command does; a slot left mounted by a killed session
# is used again.
WINE_SESSION_FULL_DISK_SLOTS="dib ani avi extract filters capture tool hostile guarded writes"
wine_session_full_disks() {
    base="$1/full-disk"
    for slot in $WINE_SESSION_FULL_DISK_SLOTS; do
        # Each slot has a twin for the suite's guarded run, which runs beside it.
        for disk in "$base/$slot" "$base/$slot-guarded"; do
            mkdir -p "$disk"
            mountpoint -q "$disk" && continue
            if ! mount -t tmpfs -o size=1m,mode=0777 farimg-full-disk "$disk"; then
                echo "wine-session: cannot mount the full disk $disk (root is needed)" >&2
                return 1
            fi
            WINE_SESSION_FULL_DISKS="$WINE_SESSION_FULL_DISKS $disk"
        done
    done
    export FARIMG_FULL_DISK="$base"
}

wine_session_stop_full_disks() {
    for disk in $WINE_SESSION_FULL_DISKS; do
        umount "$disk" >/dev/null 2>&1 || umount -l "$disk" >/dev/null 2>&1 || true
    done
    WINE_SESSION_FULL_DISKS=""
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
    wine_session_stop_full_disks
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

# The prefix architecture a Windows program needs: win64 for an x86-64 PE file
# (machine 0x8664 in its file header), else win32.
wine_session_arch_of() {
    pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
    machine=$(od -An -tx2 -j$((${pe:-0} + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
    if [ "$machine" = 8664 ]; then echo win64; else echo win32; fi
}

# Whether key $2 of the registry file $1 (system.reg or user.reg; the key as the
# file writes it, backslashes doubled) holds the line $3.
wine_session_registry_has() {
    KEY="[$2]" LINE="$3" awk '
        /^\[/ { inside = substr($0, 1, length(ENVIRON["KEY"])) == ENVIRON["KEY"]; next }
        inside && $0 == ENVIRON["LINE"] { found = 1 }
        END { exit !found }' "$1" 2>/dev/null
}

# An unhandled exception ends the process at once, with the exception's code as
# its exit code, as on a Windows without error reporting. By default Wine starts
# its debugger (AeDebug's Debugger, "winedbg --auto") on the crashing process,
# and that debugger shows a crash dialog which waits for a click nobody gives on
# the session's display. An empty Debugger with Auto 1 starts no debugger and
# asks nothing; a 64-bit prefix has the key in each registry view (its 32-bit
# programs read Wow6432Node's). ShowCrashDialog 0 keeps a debugger started by
# hand from waiting on the dialog too. Written when the prefix lacks them, so a
# prefix made before they were part of the session gets them as well.
wine_session_crash_settings() {
    settings=$(mktemp /tmp/farimg-crash.XXXXXX) || return 1
    cat >"$settings" <<'SETTINGS'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Auto"="1"
"Debugger"=""

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
SETTINGS
    views=32
    [ "$WINEARCH" = win64 ] && views="32 64"
    failed=0
    for view in $views; do
        key='Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug'
        [ "$view" = 32 ] && [ "$WINEARCH" = win64 ] &&
            key='Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug'
        wine_session_registry_has "$WINEPREFIX/system.reg" "$key" '"Debugger"=""' &&
            wine_session_registry_has "$WINEPREFIX/system.reg" "$key" '"Auto"="1"' &&
            wine_session_registry_has "$WINEPREFIX/user.reg" 'Software\\Wine\\WineDbg' \
                '"ShowCrashDialog"=dword:00000000' && continue
        # (Wine's drive Z: is the Unix root.)
        wine reg import "Z:$(echo "$settings" | tr / '\\')" "/reg:$view" >/dev/null 2>&1 </dev/null || failed=1
    done
    rm -f "$settings"
    if [ "$failed" != 0 ]; then
        echo "wine-session: the crash settings could not be written into $WINEPREFIX" >&2
        return 1
    fi
}

wine_session_prefix() {
    export WINEPREFIX="$1"
    case ${2:-win32} in
        win32 | win64) export WINEARCH="${2:-win32}" ;;
        *)
            echo "wine-session: the prefix's architecture is win32 or win64, not '$2'" >&2
            return 1
            ;;
    esac
    if [ -f "$WINEPREFIX/system.reg" ] && ! grep -q "^#arch=$WINEARCH\$" "$WINEPREFIX/system.reg"; then
        echo "wine-session: $WINEPREFIX is not a $WINEARCH prefix" >&2
        return 1
    fi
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
    wine_session_crash_settings
}

wine_session_start() {
    build=$1
    wine_session_display 90 1280x1024x24 || return 1
    # Before any Wine process: Wine reads the printers at each process start.
    wine_session_start_printer "$build"
    wine_session_prefix "$build/wineprefix" "${2:-win32}"
}
