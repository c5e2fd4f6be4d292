#!/bin/sh
# The non-IP topology daemon nonipd, registered with the process manager
# after trapd (it takes the topology's node-added events from there) but not
# started by default: an administrator with commands for new nodes starts it
# with "qzstart nonipd". Its command table starts empty, root's and
# unwritable by others, as the daemon requires; an existing one is kept.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
"$prefix/bin/qzsufreg" -f "$conf" "0:nonipd:$prefix/bin/nonipd:QZs_NO_START:trapd::::::"

table="$prefix/conf/oid_to_command"
if [ -L "$table" ]; then
    echo "76-nonipd: $table is a link; left alone" >&2
elif [ ! -e "$table" ]; then
    printf '# <object identifier> [<host> :] <command> [| <stop command>]\n' >"$table"
    chmod 0644 "$table"
fi
