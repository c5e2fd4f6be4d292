#!/bin/sh
# The map application XX Map: its registration, so that every map the
# station opens starts it, and the directory of the submap backgrounds the
# topology manager names.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)

install -d -m 0755 "$prefix/registration" "$prefix/registration/C" "$prefix/backgrounds"
put_file 0644 "$here/topology/xxmap/conf/xxmap.reg" "$prefix/registration/C/xxmap"
echo "XX Map: registration $prefix/registration/C/xxmap, backgrounds in $prefix/backgrounds"
