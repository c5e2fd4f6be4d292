#!/bin/sh
# The open-monitor windows: the feeder configuration program's registration
# gives the map program's Tools menu its entry, and its Help buttons their
# pages; the topology deletion program's gives the object menu its entry.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
install -m 0644 "$root/monitors/conf/extmonconf.reg" "$prefix/registration/C/extmonconf"
install -m 0644 "$root/monitors/conf/topodelete.reg" "$prefix/registration/C/topodelete"
src="$root/monitors/extmonconf/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
(cd "$src" && find . -type d) | while read -r d; do install -d -m 0755 "$prefix/help/C/$d"; done
(cd "$src" && find . -type f) | while read -r f; do install -m 0644 "$src/$f" "$prefix/help/C/$f"; done
echo "open monitor: registrations of extmonconf and topodelete, the help under $prefix/help/C"
