#!/bin/sh
# zrotd: registered with the process manager after dadi, on which it depends
# (it is stopped and started again with dadi), and whose notifications
# it turns into traps to this station's trapd.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
conf="$prefix/conf/qzsuf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:zrotd:$prefix/bin/zrotd:QZs_YES_START:dadi::::::"
