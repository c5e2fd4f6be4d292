#!/bin/sh
# Stand-in for an outside program that the help module starts: appends one
# line to the record file naming the program and each argument in brackets
# (an argument may hold blanks), so tests can read exactly what was passed.
# With HELPVIEWER_STAY set, it then stays until it is signalled, like a
# viewer the operator still has open.
log=${HELPVIEWER_LOG:-/usr/QZ/tmp/helpviewer.log}
line=$(basename "$0")
for a in "$@"; do
    line="$line [$a]"
done
mkdir -p "$(dirname "$log")"
printf '%s\n' "$line" >>"$log"
if [ -n "${HELPVIEWER_STAY:-}" ]; then
    exec sleep 100000
fi
exit 0
