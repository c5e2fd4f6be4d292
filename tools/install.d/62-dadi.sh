#!/bin/sh
# The graph-topology daemon dadi: registered with the process manager so that
# qzstart runs it. It keeps its tables beside the object database and makes
# them at its first start.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
conf="$prefix/conf/qzsuf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
if ! grep -q '^0:dadi:' "$conf"; then
    echo "0:dadi:$prefix/bin/dadi:QZs_YES_START:::::::" >>"$conf"
fi
