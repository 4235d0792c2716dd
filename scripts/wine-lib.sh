# Shared pieces of the Wine runner; sourced, not run. Everything it starts it
# records, so that it can end exactly that and nothing else.

zavrik_wine_env() {
    export WINEPREFIX="$1"
    # Quiet, unless a test asks for a debug channel of its own.
    export WINEDEBUG="${ZAVRIK_WINEDEBUG:--all}"
    export WINEARCH=win32
    # No Mono/Gecko prompts, no menu entries or associations on the host desktop.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# True while the prefix's registry names a crash debugger. Wine starts
# "winedbg --auto" when the value is missing, so only an empty one is none.
zavrik_wine_has_crash_debugger() {
    awk '/^\[/ { inside = index($0, "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug]") == 1 }
         inside && /^"Debugger"=/ { value = $0 }
         END { exit value == "\"Debugger\"=\"\"" }' "$WINEPREFIX/system.reg"
}

# With no crash debugger a crash ends the process at once with its exception
# code, and Wine's one-line report goes to the program's output. The automatic
# one waits for someone to close its dialog, and the crashed program may then
# end with code 0.
zavrik_wine_remove_crash_debugger() {
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
}

zavrik_wine_make_prefix() {
    rm -rf "$WINEPREFIX"
    wineboot -i || return 1
    # Without a window manager every hidden window costs a 2 s wait in
    # the X11 driver unless windows are unmanaged.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f || return 1
    zavrik_wine_remove_crash_debugger || return 1
    wineserver -w # the registry is on disk once the server has gone
    [ -f "$WINEPREFIX/system.reg" ] && ! zavrik_wine_has_crash_debugger
}

# Makes the prefix once, and brings a prefix made before up to date; a lock
# keeps parallel runners from doing either twice. The prefix counts as ready
# only when every step succeeded, so a failed or interrupted set-up is redone
# next time. Call it while no Wine server of this prefix is meant to stay up.
zavrik_wine_ensure_prefix() {
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        local log="$WINEPREFIX.log"
        if [ ! -f "$WINEPREFIX/.zavrik-ready" ]; then
            if ! zavrik_wine_make_prefix >"$log" 2>&1 </dev/null; then
                wineserver -k 2>/dev/null
                cat "$log" >&2
                echo "wine-lib: could not make the Wine prefix $WINEPREFIX" >&2
                exit 1
            fi
            touch "$WINEPREFIX/.zavrik-ready"
        elif zavrik_wine_has_crash_debugger; then
            if ! zavrik_wine_remove_crash_debugger >>"$log" 2>&1 </dev/null; then
                cat "$log" >&2
                echo "wine-lib: could not turn off the crash debugger in $WINEPREFIX" >&2
                exit 1
            fi
            wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
}

# Starts a virtual display when none is set; sets ZAVRIK_XVFB_PID when it did.
# Fails, with Xvfb's own words, unless the display answers.
zavrik_wine_start_display() {
    ZAVRIK_XVFB_PID=""
    if [ -n "${DISPLAY:-}" ]; then return 0; fi
    local fifo log="$WINEPREFIX.xvfb.log"
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$fifo" >"$log" 2>&1 </dev/null &
    ZAVRIK_XVFB_PID=$!
    local number=""
    # Xvfb writes its display number once it takes connections; if it ends
    # first, the pipe's writer closes and the read gets nothing.
    read -r -t 60 number <"$fifo"
    rm -f "$fifo"
    if ! [[ "$number" =~ ^[0-9]+$ ]] || ! xdpyinfo -display ":$number" >/dev/null 2>&1; then
        cat "$log" >&2
        echo "wine-lib: the virtual display (Xvfb) did not come up" >&2
        zavrik_wine_stop_display
        return 1
    fi
    export DISPLAY=":$number"
}

zavrik_wine_stop_display() {
    if [ -n "${ZAVRIK_XVFB_PID:-}" ]; then
        kill "$ZAVRIK_XVFB_PID" 2>/dev/null || true
        wait "$ZAVRIK_XVFB_PID" 2>/dev/null || true
        ZAVRIK_XVFB_PID=""
    fi
}

# A persistent wineserver whose output goes to a file, so no test runner ever
# waits on a pipe that Wine's background processes hold open.
zavrik_wine_start_server() {
    wineserver -p >"$WINEPREFIX.server.log" 2>&1 </dev/null
    # Boot the prefix's background processes now, with their handles on a file.
    wine cmd /c exit >>"$WINEPREFIX.server.log" 2>&1 </dev/null || true
}

zavrik_wine_stop_server() {
    # WINEPREFIX is set, so this ends only this prefix's server.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
