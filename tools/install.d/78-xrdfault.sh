#!/bin/sh
# The failing-resources application's registration with the map program:
# its two entries on a selected object. Ours is replaced where it changed.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$root/monitors/conf/xrdfault.reg" "$prefix/registration/C/xrdfault"
src="$root/monitors/faultapp/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
put_files 0644 "$src" "$prefix/help/C"
echo "Failing Resources registration $prefix/registration/C/xrdfault"
