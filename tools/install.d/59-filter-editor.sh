#!/bin/sh
# The filter editor's sample filter file, installed only when there is none
# (an operator's rules in it stay), and the registration files of the filter
# editor, the event-console query and the correlation status display, which
# give the map program's menus their actions. The event console's dump
# command and the application monitor window are outside programs: our
# stand-ins go in place only where none of another make is.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)

install -d -m 0755 "$prefix/filters"
if [ ! -e "$prefix/filters/filter.samples" ] && [ ! -L "$prefix/filters/filter.samples" ]; then
    put_file 0644 "$here/filter_eui/conf/filter.samples" "$prefix/filters/filter.samples"
fi
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$here/filter_eui/conf/filtered.reg" "$prefix/registration/C/filtered"
put_file 0644 "$here/correlation/tools/conf/dispzak.reg" "$prefix/registration/C/dispzak"
put_file 0644 "$here/correlation/tools/conf/corrstatshow.reg" "$prefix/registration/C/corrstatshow"
for prog in fwevdump xrdappmon; do
    if [ -e "$prefix/bin/$prog" ] && ! grep -q "Stand-in for an outside program" "$prefix/bin/$prog" 2>/dev/null; then
        echo "event console: $prefix/bin/$prog kept"
    elif [ -x "$prefix/lib/standins/$prog" ]; then
        put_file 0755 "$prefix/lib/standins/$prog" "$prefix/bin/$prog"
    fi
done
echo "filter editor: $prefix/filters/filter.samples, registrations of filtered, dispzak and corrstatshow"
