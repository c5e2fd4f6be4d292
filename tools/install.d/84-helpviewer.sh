#!/bin/sh
# The help viewer qzhelp and the browser remote control. The station's own
# viewer (built into lib/helpviewer) goes in place as bin/qzhelp, with the
# registration that starts it beside the map program as its help handler and
# the map program's help pages; where it was not built, a stand-in records
# how it was started. netscapeRemote is always an outside program: a
# stand-in unless one is installed. A real program of another make already
# in place is left alone. Running it again changes nothing.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
stub="$root/mapgui/helpviewer/record-argv.sh"
viewer="$prefix/lib/helpviewer/qzhelp"
install -d -m 0755 "$prefix/bin"

# Made by the station: the stand-in, or the station's viewer, which says
# what it is.
made_by_station() {
    grep -q "Stand-in for an outside program" "$1" 2>/dev/null || grep -q "qzhelp: the station's help viewer" "$1" 2>/dev/null
}

for prog in qzhelp netscapeRemote; do
    if [ -e "$prefix/bin/$prog" ] && ! made_by_station "$prefix/bin/$prog"; then
        echo "help programs: $prefix/bin/$prog kept"
        continue
    fi
    if [ "$prog" = qzhelp ] && [ -x "$viewer" ]; then
        put_file 0755 "$viewer" "$prefix/bin/$prog"
        install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
        put_file 0644 "$root/mapgui/helpviewer/helpviewer.reg" "$prefix/registration/C/helpviewer"
        echo "help programs: viewer $prefix/bin/$prog"
        continue
    fi
    put_file 0755 "$stub" "$prefix/bin/$prog"
    echo "help programs: stand-in $prefix/bin/$prog"
done

# The map program's help pages. Ours are put in place where they changed;
# pages an operator added beside them stay.
src="$root/mapgui/dialogs/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
put_files 0644 "$src" "$prefix/help/C"
