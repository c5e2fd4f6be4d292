#!/bin/sh
# The open-monitor server extmond, registered with the process manager
# after dadi (it applies the topology that agents push through it) and
# started with the station: it starts the feeders marked for automatic
# start, shows itself in the applications' graph on the root submap beside
# the LANs, and listens on the port of service extmond.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
"$prefix/bin/qzsufreg" -f "$conf" "0:extmond:$prefix/bin/extmond:QZs_YES_START:dadi::::::"
