#!/bin/sh
# The filter editor's sample filter file, installed only when there is none
# (an operator's rules in it stay), and the registration files of the filter
# editor, the event-console query and the correlation status display, which
# give the map program's menus their actions.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)

install -d -m 0755 "$prefix/filters"
if [ ! -e "$prefix/filters/filter.samples" ] && [ ! -L "$prefix/filters/filter.samples" ]; then
    install -m 0644 "$here/filter_eui/conf/filter.samples" "$prefix/filters/filter.samples"
fi
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
install -m 0644 "$here/filter_eui/conf/filtered.reg" "$prefix/registration/C/filtered"
install -m 0644 "$here/correlation/tools/conf/dispzak.reg" "$prefix/registration/C/dispzak"
install -m 0644 "$here/correlation/tools/conf/corrstatshow.reg" "$prefix/registration/C/corrstatshow"
echo "filter editor: $prefix/filters/filter.samples, registrations of filtered, dispzak and corrstatshow"
