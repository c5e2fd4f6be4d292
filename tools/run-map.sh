#!/bin/sh
# Starts the map program of the installed station in the background, through
# its launcher qzw, and returns once it has opened its map (or said why not).
#
# usage: run-map.sh [PREFIX]
#        run-map.sh --stop [PREFIX]
#        run-map.sh --stop-all [PREFIX]
#
# --stop ends the map programs of the installation that run (each with
# the station's programs it started: XX Map, the Topology Map, the help
# viewer, JQZwServer) and removes their records: a record whose pid no
# longer runs the map program (the program ended with a log-off, and the
# pid went to another process since) is removed and its pid left alone.
# --stop-all ends the Xvfb and the window manager that an earlier run
# started for them too, by their records and on the same check. Either
# says what it ended, or that nothing ran.
#
# The display is $DISPLAY when an X server answers there; otherwise an Xvfb
# (1280x1024, 24 bits; QZ_RUN_SCREEN=WIDTHxHEIGHTxDEPTH asks for another
# screen) is started on a free display and left running for later runs.
# That Xvfb is the operator's: it takes no TCP and lets in only clients
# that show the cookie of its authority file, readable by the operator alone;
# the program gets the file as XAUTHORITY. On that Xvfb alone a window
# manager runs (openbox with the settings installed as conf/openbox/rc.xml), so that
# windows and dialogs are placed, not stacked at the screen's corner; an
# operator's own display is left as it is.
#
# A map program of root's that already runs on the display is left alone,
# however it was started (by an earlier run, or by qzw in a shell): no
# second one starts, and the script says which one runs. Another user's
# process of the program is that user's: neither ended by --stop nor taken
# for the map program that runs.
#
# The program logs its user on to the security service before it opens a
# window. Without a terminal of its own it gets the login through a pipe
# (ZRAUTH_FD): the bootstrap administrator with the installation's password
# file while that file exists, else the login and password asked here.
set -eu
stop=""
case "${1:-}" in
    --stop | --stop-all) stop=$1; shift ;;
    -*) echo "usage: run-map.sh [--stop | --stop-all] [PREFIX]" >&2; exit 2 ;;
esac
prefix=${1:-/usr/QZ}
here=$(cd "$(dirname "$0")" && pwd)
# What makes a process the station's (ours, is_map_program, recorded, ...),
# shared with the uninstall and the restart after an installation.
. "$here/station-procs.shlib"
log=$prefix/log/qzw_run.log
xvfb_log=$prefix/log/Xvfb.log
wm_log=$prefix/log/openbox.log
wm_cache=$prefix/pids
wm_config=$prefix/conf/openbox/rc.xml
passfile=$prefix/security/secadmin.password
xauth_file=$prefix/pids/qzw_run.xauth

# Answers with the authority of the caller's environment; "ours" uses the
# file of the Xvfb started here.
answers() { xdpyinfo -display "$1" >/dev/null 2>&1; }
answers_ours() { [ ! -L "$xauth_file" ] && XAUTHORITY=$xauth_file answers "$1"; }

# The operators of group qz may make names in the log directory: the logs
# there are made afresh by qzlogrun, which runs the program with its output
# in the log and neither follows nor writes what another user put at the
# name (a FIFO, a link, a hard link of a file); the sticky directory keeps
# the log ours afterwards. The pid records go where only root writes.

# A process of this installation runs in this script's mount namespace
# (ours); a map program is root's live process of the installed program
# (is_map_program), also of the build installed before. Another user's
# process of the program is that user's: never ended here, and never the
# map program that "already runs" for root.

# Ends the map programs with the station's programs below them, and
# removes every map program's record; with --stop-all the recorded Xvfb
# and window manager too.
stop_map() {
    programs=$(map_programs)
    for f in "$prefix"/pids/qzw_run.*.pid; do
        [ -f "$f" ] || [ -L "$f" ] || continue
        p=$(recorded "$f")
        n=${f#"$prefix/pids/qzw_run."}
        n=${n%.pid}
        if [ -z "$p" ]; then
            old=$(sed -n '1s/^\([0-9][0-9]*\)\( [0-9][0-9]*\)\{0,1\}$/\1/p' "$f" 2>/dev/null || true)
            named="no pid"
            [ -z "$old" ] || named="pid $old, which is not the map program"
            echo "no map program runs on :$n (its record names $named); record removed"
        fi
        rm -f "$f"
    done
    # Root's programs of the installation below them; each judged again
    # just before its signal.
    send TERM "" $(tree_of $programs)
    for p in $programs; do
        if gone_within 300 $p; then
            echo "map program, pid ${p%%:*}, ended"
        else
            echo "run-map: the map program, pid ${p%%:*}, did not end in 30 s" >&2
            status=1
        fi
    done
    [ -n "$programs" ] || echo "no map program runs"
    [ "$stop" = --stop-all ] || return 0
    for kind in wm xvfb; do
        f=$prefix/pids/qzw_run.$kind
        [ -f "$f" ] || [ -L "$f" ] || continue
        p=$(recorded "$f")
        what="the window manager" pattern="*/openbox"
        [ "$kind" = wm ] || what="the Xvfb" pattern="*/Xvfb"
        if [ -z "$p" ]; then
            echo "$what of an earlier run is not running; record removed"
        else
            send TERM "$pattern" "$p"
            if gone_within 300 "$p"; then
                echo "$what, pid ${p%%:*}, ended"
            else
                echo "run-map: $what, pid ${p%%:*}, did not end in 30 s" >&2
                status=1
            fi
        fi
        rm -f "$f"
    done
}
if [ -n "$stop" ]; then
    status=0
    stop_map
    exit "$status"
fi

# The number of a display string: ":1", "host:1.0" and "unix:1" are the
# same server for this purpose.
display_number() {
    n=${1#*:}
    echo "${n%%.*}"
}

# The map program that runs on the display, as "pid" ("-" when the server
# shows its windows but no process of this installation is known to own
# them), or nothing. The record of an earlier run comes first; then any
# process of root's of the installed program whose environment names the
# display (qzw hands DISPLAY on as it was given); last the server itself,
# which knows the program's windows by their class whoever started it.
map_on_display() {
    p=$(recorded "$pidfile")
    if [ -n "$p" ]; then echo "${p%%:*}"; return; fi
    for p in $(map_programs); do
        d=$(tr '\0' '\n' <"/proc/${p%%:*}/environ" 2>/dev/null | sed -n 's/^DISPLAY=//p' | head -n 1)
        if [ -n "$d" ] && [ "$(display_number "$d")" = "$number" ]; then echo "${p%%:*}"; return; fi
    done
    if xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '("[^"]*" "QZw")'; then
        echo "-"
    fi
}

# The window manager of ours that runs on display number $1, held (the
# record's, while it is that process).
wm_file=$prefix/pids/qzw_run.wm
our_wm() {
    [ -r "$wm_file" ] && [ ! -L "$wm_file" ] || return 1
    [ "$(sed -n '1s/^\([0-9][0-9]*\) .*$/\1/p' "$wm_file")" = "$1" ] || return 1
    w=$(recorded "$wm_file")
    [ -n "$w" ] && echo "$w"
}

# Starts the window manager on the Xvfb started here (display number $1)
# unless one runs there, and waits until it manages the screen: until then
# a new window would still open unplaced. Without openbox the map program
# runs all the same, its windows unplaced.
start_wm() {
    if w=$(our_wm "$1"); then
        # One that an earlier build's launcher started has no cache setting
        # and writes its own log in root's home: it is started again here
        # with the setting (the windows stay and the new one takes them).
        if tr '\0' '\n' <"/proc/${w%%:*}/environ" 2>/dev/null | grep -qxF -e "XDG_CACHE_HOME=$wm_cache" -e "XDG_CACHE_HOME=/dev/null"; then
            return 0
        fi
        echo "the window manager on :$1, pid ${w%%:*}, runs without the station's cache setting: started again with it"
        send TERM "*/openbox" "$w"
        if ! gone_within 300 "$w"; then
            echo "run-map: the window manager, pid ${w%%:*}, did not end in 30 s; it runs on without the setting" >&2
            return 0
        fi
    fi
    if ! command -v openbox >/dev/null 2>&1; then
        echo "run-map: openbox is not installed (tools/setup-deps.sh installs it); windows open unplaced" >&2
        return 0
    fi
    # The settings installed with the station; an installation made before
    # they were leaves the window manager with its own.
    settings=$wm_config
    if [ ! -f "$settings" ]; then
        echo "run-map: $settings is not installed (make install installs it); the window manager runs with its own settings" >&2
        settings=""
    fi
    # Besides its output (in $wm_log) openbox keeps a log of its own in
    # its cache directory, which would be the caller's ~/.cache: it goes to
    # $wm_cache/openbox instead, root's alone, beside the records of what
    # this script started, where nobody else can put a link or a name. (Not
    # in the shared log directory: a directory there among the logs kept
    # the map program's mail from going out.)
    cache=$wm_cache
    if ! "$bin/qzsetmode" -D -d 0750 -g root -- "$wm_cache/openbox" >/dev/null; then
        echo "run-map: cannot make $wm_cache/openbox; the window manager keeps no log of its own" >&2
        # A name under which nothing can be made: a directory name that does
        # not exist would be made by the window manager, as root.
        cache=/dev/null
    fi
    XDG_CACHE_HOME=$cache XAUTHORITY=$xauth_file DISPLAY=:$1 "$bin/qzlogrun" "$wm_log" \
        setsid openbox --sm-disable ${settings:+--config-file "$settings"} </dev/null &
    wm=$!
    tries=0
    while [ "$tries" -lt 300 ]; do
        kill -0 "$wm" 2>/dev/null || break
        if XAUTHORITY=$xauth_file xprop -display ":$1" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
            grep -q 'window id'; then
            record_process "$wm_file" "$1" "$wm" || true
            echo "window manager on :$1, pid $wm"
            return 0
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    kill "$wm" 2>/dev/null || true
    echo "run-map: the window manager did not start; see $wm_log" >&2
}

# The Xvfb an earlier run started, while it answers with its cookie and
# only with it (one that lets anyone in is not taken again).
xvfb_file=$prefix/pids/qzw_run.xvfb
display=${DISPLAY:-}
authority=""
if { [ -z "$display" ] || ! answers "$display"; } && [ -r "$xvfb_file" ] && [ ! -L "$xvfb_file" ]; then
    earlier=$(sed -n '1s/^\([0-9][0-9]*\) [0-9][0-9]*\( [0-9][0-9]*\)\{0,1\}$/\1/p' "$xvfb_file")
    if [ -n "$earlier" ] && answers_ours ":$earlier" && ! XAUTHORITY=/dev/null answers ":$earlier"; then
        display=:$earlier
        authority=$xauth_file
        echo "Xvfb $display (started before), pid $(cut -d' ' -f2 "$xvfb_file")"
        start_wm "$earlier"
    fi
fi
if [ -z "$authority" ] && { [ -z "$display" ] || ! answers "$display"; }; then
    for tool in Xvfb xauth mcookie; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "run-map: no X server answers on '${display}' and $tool is not installed" >&2
            exit 1
        fi
    done
    # The server's cookie, in a file made afresh for the operator alone (the
    # pid directory is root's; still no link there is followed). The entry
    # is of the wildcard family with no display number: the server learns
    # its number only once it runs, and reads the file as it starts.
    rm -f "$xauth_file"
    if ! (umask 077; set -C; : >"$xauth_file") ||
        ! printf 'ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$(mcookie)" |
            xauth -q -f "$xauth_file" nmerge -; then
        rm -f "$xauth_file"
        echo "run-map: cannot make the display's authority file $xauth_file" >&2
        exit 1
    fi
    # Xvfb picks the first free display itself and writes its number on the
    # descriptor; it runs in a session of its own, past this script.
    number_file=$(mktemp)
    # The socket directory an Xvfb makes when there is none outlives it:
    # the uninstall takes it away, empty, when this station's Xvfb made it.
    [ -e /tmp/.X11-unix ] || { rm -f "$prefix/pids/qzw_run.x11dir" && : >"$prefix/pids/qzw_run.x11dir"; }
    "$bin/qzlogrun" "$xvfb_log" setsid Xvfb -displayfd 3 -auth "$xauth_file" -nolisten tcp \
        -screen 0 "${QZ_RUN_SCREEN:-1280x1024x24}" -noreset 3>"$number_file" </dev/null &
    xvfb=$!
    number=""
    tries=0
    while [ -z "$number" ] && [ "$tries" -lt 300 ]; do
        if ! kill -0 "$xvfb" 2>/dev/null; then break; fi
        number=$(sed -n 's/^\([0-9][0-9]*\)$/\1/p' "$number_file")
        [ -n "$number" ] || sleep 0.1
        tries=$((tries + 1))
    done
    rm -f "$number_file"
    if [ -z "$number" ]; then
        kill "$xvfb" 2>/dev/null || true
        echo "run-map: Xvfb did not start; see $xvfb_log" >&2
        exit 1
    fi
    display=:$number
    authority=$xauth_file
    record_process "$xvfb_file" "$number" "$xvfb" || true
    echo "Xvfb $display, pid $xvfb"
    start_wm "$number"
fi
if [ -n "$authority" ]; then
    echo "display authority: $authority (XAUTHORITY for the operator's own X clients)"
    XAUTHORITY=$authority
    export XAUTHORITY
fi

# The display's number names the pid file.
number=$(display_number "$display")
pidfile=$prefix/pids/qzw_run.$number.pid
running=$(map_on_display)
case "$running" in
    "") ;;
    -)
        echo "map program already runs on $display (its windows are there); no second one is started"
        exit 0
        ;;
    *)
        echo "map program already runs on $display, pid $running; no second one is started"
        exit 0
        ;;
esac

if [ -r "$passfile" ] && [ -s "$passfile" ]; then
    login=secadmin,secadmin
    password=$(sed -n 1p "$passfile")
    echo "map program: logging on as $login (password from $passfile)"
elif [ -t 0 ]; then
    printf 'Log on to the map program. Login: '
    read -r login
    printf 'Password: '
    # The terminal gets its echo back however the question ends.
    trap 'stty echo' EXIT
    trap 'exit 130' INT TERM
    stty -echo
    read -r password || true
    stty echo
    trap - EXIT INT TERM
    echo
else
    echo "run-map: no terminal to ask for the log-on and no $passfile" >&2
    exit 1
fi

rm -f "$pidfile"
# printf is the shell's own: the password is on no command line. The
# program's log-on reads both lines from the pipe; nothing else holds them.
# The shell in the new session writes its own pid with its start time,
# which the launcher and then the program keep (each replaces the one
# before). The log is made before setsid returns, so it is root's by the
# time it is read below.
printf '%s\n%s\n' "$login" "$password" | {
    exec 3<&0 </dev/null
    cd /
    ZRAUTH_FD=3 DISPLAY=$display "$bin/qzlogrun" "$log" \
        setsid -f /bin/sh -c 'read -r s </proc/$$/stat; f=$0 q=$1; set -- ${s##*) }; shift 19
            echo "$$ $1" >"$f"; exec "$q"' "$pidfile" "$bin/qzw"
} || { echo "run-map: cannot make $log" >&2; exit 1; }
password=""

# Not gone, and not a zombie that nobody reaps.
alive() {
    [ -n "$1" ] && [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

# Wait for the start-up's report, or the program's end.
pid=""
tries=0
while :; do
    [ -n "$pid" ] || pid=$(sed -n '1s/^\([0-9][0-9]*\) [0-9][0-9]*$/\1/p' "$pidfile" 2>/dev/null || true)
    if [ -n "$pid" ] && grep -q "Initialization complete" "$log" 2>/dev/null; then
        echo "map program on $display, pid $pid"
        exit 0
    fi
    if [ -n "$pid" ] && ! alive "$pid"; then
        rm -f "$pidfile"
        echo "run-map: the map program ended; its output:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -ge 1200 ]; then
        echo "map program on $display, pid $pid (still starting; its output goes to $log)"
        exit 0
    fi
    sleep 0.1
done
