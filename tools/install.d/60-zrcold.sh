#!/bin/sh
# The collection daemon zrcold: registered with the process manager so that
# qzstart runs it. It creates the collection fields it needs at start.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
conf="$prefix/conf/qzsuf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:zrcold:$prefix/bin/zrcold:QZs_YES_START:::::::"
