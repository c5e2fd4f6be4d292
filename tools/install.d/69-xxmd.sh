#!/bin/sh
# xxmd, the graph-topology daemon's proxy: registered with the process
# manager depending on dadi and zrlockd (started before it), as it opens a
# session to the one and the notification semaphore of the other at its
# start.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
conf="$prefix/conf/qzsuf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:xxmd:$prefix/bin/xxmd:QZs_YES_START:dadi,zrlockd::::::"
