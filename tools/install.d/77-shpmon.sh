#!/bin/sh
# The file-system and paging-space monitor: a station without the real
# /usr/QZ/bin/shpmon gets the stand-in built with the station, which reads
# shpmon.conf and logs what it took. A monitor already there is kept.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
build=${BUILD:?}
if [ ! -e "$prefix/bin/shpmon" ] && [ ! -L "$prefix/bin/shpmon" ]; then
    install -m 0755 "$build/bin/shpmon" "$prefix/bin/shpmon"
fi
