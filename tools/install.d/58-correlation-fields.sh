#!/bin/sh
# The correlation-state fields of node objects (StateShift writes them),
# loaded into the object database after the base fields. Running it again
# only adds what is missing.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)
name=${QZWDB_NAME:-default}

install -d -m 0755 "$prefix/fields"
put_file 0644 "$here/correlation/tools/conf/corrstat.fields" "$prefix/fields/corrstat.fields"
"$prefix/bin/qzw_fields" -c -D "$prefix/databases/$name" "$prefix/fields/corrstat.fields" >/dev/null
echo "object database $prefix/databases/$name: correlation-state fields loaded"
