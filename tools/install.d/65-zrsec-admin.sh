#!/bin/sh
# The security administration program's registration with the map program
# (its Administer menu entry and the action that starts it or raises its
# window) and its help pages. Ours are replaced where they changed.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$root/mapgui/secadmin/zrsec_admin.reg" "$prefix/registration/C/zrsec_admin"
echo "security administration registration $prefix/registration/C/zrsec_admin"

# The program's help pages, under the help directory's security topics.
# Ours are replaced where they changed.
src="$root/mapgui/secadmin/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
put_files 0644 "$src" "$prefix/help/C"
echo "security administration help $prefix/help/C/security"
