#!/bin/sh
# The Kohort Editor's registration with the map program: its menu entry and
# the action that starts it or raises its window. Ours is replaced where it changed.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$root/collectionF/eui/seteditor.reg" "$prefix/registration/C/seteditor"
echo "Kohort Editor registration $prefix/registration/C/seteditor"
