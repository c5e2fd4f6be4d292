#!/bin/sh
# The protocol names of the graph topology (oid_to_protocol): installed when
# absent and never replaced, so a station's own additions stay. A client
# station reads its server's copy under servers/<server>/conf instead.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/conf"
if [ ! -e "$prefix/conf/oid_to_protocol" ]; then
    put_file 0644 "$here/topology/graphapi/conf/oid_to_protocol" "$prefix/conf/oid_to_protocol"
fi
