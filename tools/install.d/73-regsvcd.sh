#!/bin/sh
# The registration daemon regsvcd, registered with the process manager under
# the name QZORS_M after the postmaster it binds to (71-pmd.sh), so that
# qzstart runs it with the station. It keeps /usr/QZ/conf/qzors.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:QZORS_M:$prefix/bin/regsvcd:QZs_YES_START:::::::"
