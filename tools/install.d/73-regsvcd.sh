#!/bin/sh
# The registration daemon regsvcd, registered with the process manager under
# the name QZORS_M, depending on the postmaster it binds to (71-pmd.sh): the
# manager starts it after pmd, and while pmd restarts it stops it and starts
# it again after, without counting that as a failure of its own. It keeps
# /usr/QZ/conf/qzors.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
. "$(dirname "$0")/startup-line.shlib"

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# A station installed before the dependency was named has the line this
# step wrote then: the one below takes its place.
retire_startup_line "$conf" "0:QZORS_M:$prefix/bin/regsvcd:QZs_YES_START:::::::"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:QZORS_M:$prefix/bin/regsvcd:QZs_YES_START:pmd::::::"
