#!/bin/sh
# The failing-resources application's registration with the map program:
# its two entries on a selected object. Ours is replaced each time.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
install -m 0644 "$root/monitors/conf/xrdfault.reg" "$prefix/registration/C/xrdfault"
src="$root/monitors/faultapp/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
(cd "$src" && find . -type d) | while read -r d; do install -d -m 0755 "$prefix/help/C/$d"; done
(cd "$src" && find . -type f) | while read -r f; do install -m 0644 "$src/$f" "$prefix/help/C/$f"; done
echo "Failing Resources registration $prefix/registration/C/xrdfault"
