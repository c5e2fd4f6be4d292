#!/bin/sh
# Object database: the default database under PREFIX/databases, made when
# absent (0660 files in a 02770 directory, group qz) and never replaced, and
# the base fields that the station's programs look up by name, loaded with
# qzw_fields. Running it again only adds what is missing.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)
name=${QZWDB_NAME:-default}

install -d -m 0755 "$prefix/fields"
put_file 0644 "$here/platform/qzw_fields/base.fields" "$prefix/fields/base.fields"
"$prefix/bin/qzw_fields" -c -D "$prefix/databases/$name" "$prefix/fields/base.fields" >/dev/null
echo "object database $prefix/databases/$name: base fields loaded"
