#!/bin/sh
# The open-monitor windows: the feeder configuration program's registration
# gives the map program's Tools menu its entry, and its Help buttons their
# pages; the topology deletion program's gives the object menu its entry.
# The font its fallback resources name, courb12, is made an alias of the
# base fonts' bold fixed font in the misc font directory, which every X
# server of the station (make run's Xvfb, the local server) has in its font
# path: the alias file goes beside the other packages' ones, and
# update-fonts-alias joins them into the directory's fonts.alias. A server
# already running reads it at its next start (or `xset fp rehash`).
# In a test's namespace (tools/qz-isolate sets QZ_ISOLATED) /etc is the
# namespace's own but the font directory is the machine's: the step leaves
# the fonts alone there, unless the test laid a private layer over the font
# directory and says so with QZ_FONTS_LAYERED=1.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$root/monitors/conf/extmonconf.reg" "$prefix/registration/C/extmonconf"
put_file 0644 "$root/monitors/conf/topodelete.reg" "$prefix/registration/C/topodelete"
src="$root/monitors/extmonconf/help/C"
install -d -m 0755 "$prefix/help" "$prefix/help/C"
put_files 0644 "$src" "$prefix/help/C"
echo "open monitor: registrations of extmonconf and topodelete, the help under $prefix/help/C"

aliases=/etc/X11/fonts/misc
update=$(command -v update-fonts-alias || echo /usr/sbin/update-fonts-alias)
if [ -n "${QZ_ISOLATED:-}" ] && [ "${QZ_FONTS_LAYERED:-}" != 1 ]; then
    echo "open monitor: the machine's fonts left alone in a test's namespace"
elif [ -d "$aliases" ] && [ -w "$aliases" ] && [ -x "$update" ] && [ -d /usr/share/fonts/X11/misc ]; then
    put_file 0644 "$root/monitors/conf/qz-station.alias" "$aliases/qz-station.alias"
    "$update" misc
    echo "open monitor: the font name courb12 in $aliases/qz-station.alias and the misc fonts' fonts.alias"
else
    echo "79-extmonconf: $aliases or update-fonts-alias missing or not writable: the X server may not know" \
         "the font courb12 (install xfonts-base and xfonts-utils, run the step again)" >&2
fi
