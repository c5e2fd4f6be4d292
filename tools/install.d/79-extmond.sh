#!/bin/sh
# The open-monitor server extmond, registered with the process manager
# after dadi (it applies the topology that agents push through it). It is
# started by `qzstart extmond` where an outside agent feeds the maps, not
# with every station: it shows the applications' graph on the root submap
# beside the LANs. Started, it starts the feeders marked for automatic start
# and listens on the port of service extmond.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
"$prefix/bin/qzsufreg" -f "$conf" "0:extmond:$prefix/bin/extmond:QZs_NO_START:dadi::::::"
