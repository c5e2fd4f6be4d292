#!/bin/sh
# The postmaster pmd, registered with the process manager so that qzstart
# runs it with the station: the CMIP library's applications register with it
# on /usr/QZ/sockets/QZcPMDSocket and the TCP service "pmd" (10-services.sh
# defines it). Its raw SNMP ports and other options are in the README.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:pmd:$prefix/bin/pmd:QZs_YES_START:::::::"
