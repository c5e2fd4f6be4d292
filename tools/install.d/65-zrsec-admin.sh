#!/bin/sh
# The security administration program's registration with the map program
# (its Administer menu entry and the action that starts it or raises its
# window) and its help pages. Ours are replaced each time.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
install -m 0644 "$root/mapgui/secadmin/zrsec_admin.reg" "$prefix/registration/C/zrsec_admin"
echo "security administration registration $prefix/registration/C/zrsec_admin"

# The program's help pages, under the help directory's security topics.
# Ours are replaced each time.
src="$root/mapgui/secadmin/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
(cd "$src" && find . -type d) | while read -r d; do install -d -m 0755 "$prefix/help/C/$d"; done
(cd "$src" && find . -type f) | while read -r f; do install -m 0644 "$src/$f" "$prefix/help/C/$f"; done
echo "security administration help $prefix/help/C/security"
