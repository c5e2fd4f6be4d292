#!/bin/sh
# The open-monitor feeders' directories: their configuration files under
# conf/extmon, root's alone (they hold the agents' communities), and the
# local registration files that their set-up writes under lrf.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}

install -d -m 0755 "$prefix/conf"
dir="$prefix/conf/extmon"
if [ -L "$dir" ]; then
    echo "78-extmon: $dir is a link; left alone" >&2
else
    install -d -m 0700 "$dir"
    chmod 0700 "$dir"
fi
lrf="$prefix/lrf"
if [ -L "$lrf" ]; then
    echo "78-extmon: $lrf is a link; left alone" >&2
else
    install -d -m 0755 "$lrf"
fi
