#!/bin/sh
# The trap daemon: the default trap configuration (never replacing one that
# is there, which an operator or the trap tools may have changed) and its
# registration with the process manager, started by default since every
# program that sends events or reads traps needs it.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)

install -d -m 0755 "$prefix/conf/C"
if [ ! -e "$prefix/conf/C/trapd.conf" ]; then
    put_file 0644 "$here/admin/trapd/trapd.conf" "$prefix/conf/C/trapd.conf"
fi

conf="$prefix/conf/qzsuf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is. The manager holds
# the trap port (F6) across trapd's restarts: a trap sent meanwhile waits.
"$prefix/bin/qzsufreg" -f "$conf" "0:trapd:$prefix/bin/trapd:QZs_YES_START:::::udp/162::"
