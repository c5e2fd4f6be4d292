#!/bin/sh
# The Kohort Editor's registration with the map program: its menu entry and
# the action that starts it or raises its window. Ours is replaced each time.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
install -m 0644 "$root/collectionF/eui/seteditor.reg" "$prefix/registration/C/seteditor"
echo "Kohort Editor registration $prefix/registration/C/seteditor"
