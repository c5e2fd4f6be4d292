#!/bin/sh
# The lock daemon zrlockd, registered with the process manager so that
# qzstart runs it, and the topology engine's seed tables: the symbol types
# (conf/C/oid_to_sym, if_to_sym, xkq_to_qzw) and the layer-2 devices
# (KSL2/conf/files/l2_oids.cfg). Tables are installed when absent and never
# replaced, so a station's own entries stay.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)
seed="$here/topology/topm/conf"

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:zrlockd:$prefix/bin/zrlockd:QZs_YES_START:::::::"

install -d -m 0755 "$prefix/conf/C"
for f in oid_to_sym if_to_sym xkq_to_qzw; do
    [ -e "$prefix/conf/C/$f" ] || put_file 0644 "$seed/C/$f" "$prefix/conf/C/$f"
done

install -d -m 0755 "$prefix/KSL2" "$prefix/KSL2/conf" "$prefix/KSL2/conf/files"
l2="$prefix/KSL2/conf/files/l2_oids.cfg"
[ -e "$l2" ] || put_file 0644 "$seed/l2_oids.cfg" "$l2"
