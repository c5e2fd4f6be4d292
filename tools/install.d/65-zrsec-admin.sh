#!/bin/sh
# The security administration program's registration with the map program:
# its Administer menu entry and the action that starts it or raises its
# window. Ours is replaced each time.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
install -m 0644 "$root/security/admin/zrsec_admin.reg" "$prefix/registration/C/zrsec_admin"
echo "security administration registration $prefix/registration/C/zrsec_admin"
