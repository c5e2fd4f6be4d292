#!/bin/sh
# The open-monitor windows: the feeder configuration program's registration
# gives the map program's Tools menu its entry, and its Help buttons their
# pages.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
install -m 0644 "$root/monitors/conf/extmonconf.reg" "$prefix/registration/C/extmonconf"
src="$root/monitors/extmonconf/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
(cd "$src" && find . -type d) | while read -r d; do install -d -m 0755 "$prefix/help/C/$d"; done
(cd "$src" && find . -type f) | while read -r f; do install -m 0644 "$src/$f" "$prefix/help/C/$f"; done
echo "open monitor: registration of extmonconf, its help under $prefix/help/C"
