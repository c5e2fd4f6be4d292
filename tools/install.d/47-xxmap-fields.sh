#!/bin/sh
# The fields of the XX Map application and of the topology mirroring, loaded
# into the object database after the base fields. Running it again only adds
# what is missing.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)
name=${QZWDB_NAME:-default}

install -d -m 0755 "$prefix/fields"
put_file 0644 "$here/topology/ipmap/conf/xxmap.fields" "$prefix/fields/xxmap.fields"
"$prefix/bin/qzw_fields" -c -D "$prefix/databases/$name" "$prefix/fields/xxmap.fields" >/dev/null
echo "object database $prefix/databases/$name: XX Map fields loaded"
