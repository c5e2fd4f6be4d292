#!/bin/sh
# The map daemon as the process manager starts it. The manager passes no
# arguments, but the daemon needs a display: its number is the setting
# "display=N" of /usr/QZ/conf/zorvaned.conf (0 without one). exec keeps the
# process, so the daemon's parent is still the process manager.
conf=/usr/QZ/conf/zorvaned.conf
display=0
if [ -r "$conf" ]; then
    value=$(sed -n 's/^display=\([0-9][0-9]*\)[[:space:]]*$/\1/p' "$conf" | tail -n 1)
    [ -n "$value" ] && display=$value
fi
exec "$(dirname "$0")/zorvaned" -spmd "$display"
