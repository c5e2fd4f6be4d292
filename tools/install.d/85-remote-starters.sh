#!/bin/sh
# The outside programs the ruleset editor starts: the remote application
# starter rsam (a client station hands its programs to the server with it)
# and the MIB browser xrdbrowser. Where no program of that name is
# installed, the recording stand-in takes its place and notes how it was
# started; a real program already in place is left alone. Running it again
# changes nothing.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")" && pwd)
stub="$here/../../mapgui/helpviewer/record-argv.sh"
install -d -m 0755 "$prefix/bin"
for prog in rsam xrdbrowser; do
    if [ -e "$prefix/bin/$prog" ] && ! grep -q "Stand-in for an outside program" "$prefix/bin/$prog" 2>/dev/null; then
        echo "remote starters: $prefix/bin/$prog kept"
        continue
    fi
    put_file 0755 "$stub" "$prefix/bin/$prog"
    echo "remote starters: stand-in $prefix/bin/$prog"
done
