#!/bin/sh
# The file-system and paging-space monitor: a station without the real
# /usr/QZ/bin/shpmon gets the stand-in built with the station, which reads
# shpmon.conf and logs what it took. A monitor already there is kept. Its
# configuration window's registration gives the map program's Tools menu its
# entry, and the window's Help button its page.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
build=${BUILD:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ -e "$build/bin/shpmon" ] && [ ! -e "$prefix/bin/shpmon" ] && [ ! -L "$prefix/bin/shpmon" ]; then
    put_file 0755 "$build/bin/shpmon" "$prefix/bin/shpmon"
fi
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$root/monitors/conf/xrdshpmon.reg" "$prefix/registration/C/xrdshpmon"
src="$root/monitors/shpmonconf/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
put_files 0644 "$src" "$prefix/help/C"
echo "monitor: registration of xrdshpmon, its help under $prefix/help/C"
