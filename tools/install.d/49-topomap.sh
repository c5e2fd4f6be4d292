#!/bin/sh
# The map application Topology Map: its registration, so that every map the
# station opens starts it beside XX Map and draws what qztopmd serves.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)

install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$here/topology/topomap/conf/topomap.reg" "$prefix/registration/C/topomap"
echo "Topology Map: registration $prefix/registration/C/topomap"
