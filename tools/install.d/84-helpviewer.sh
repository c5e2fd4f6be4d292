#!/bin/sh
# The help viewer and the browser remote control are outside programs: where
# none is installed, a stand-in records how it was started. A real program
# already in place is left alone. Running it again changes nothing.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")" && pwd)
stub="$here/../../platform/helpviewer/record-argv.sh"
install -d -m 0755 "$prefix/bin"
for prog in qzhelp netscapeRemote; do
    if [ -e "$prefix/bin/$prog" ] && ! grep -q "Stand-in for an outside program" "$prefix/bin/$prog" 2>/dev/null; then
        echo "help programs: $prefix/bin/$prog kept"
        continue
    fi
    install -m 0755 "$stub" "$prefix/bin/$prog"
    echo "help programs: stand-in $prefix/bin/$prog"
done
