#!/bin/sh
# The collection daemon zrcold: registered with the process manager so that
# qzstart runs it. It creates the collection fields it needs at start.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
conf="$prefix/conf/qzsuf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
if ! grep -q '^0:zrcold:' "$conf"; then
    echo "0:zrcold:$prefix/bin/zrcold:QZs_YES_START:::::::" >>"$conf"
fi
