#!/bin/sh
# The commands' manual pages: cmake --install put them in PREFIX/man; this
# step tells man-db about that directory, so that "man agentget" finds the
# page whether or not PREFIX/bin is on the operator's PATH. The entries stay
# after an uninstall (man skips a directory that is not there). Running it
# again changes nothing.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
conf=/etc/manpath.config
if [ ! -d "$prefix/man" ]; then
    echo "manual pages: none (build the target manpages)" >&2
    exit 0
fi
if [ ! -f "$conf" ]; then
    echo "manual pages: $prefix/man ($conf is missing: install man-db, or set MANPATH)"
    exit 0
fi
add() {
    grep -qxF "$1" "$conf" || printf '%s\n' "$1" >>"$conf"
}
add "MANDATORY_MANPATH	$prefix/man"
add "MANPATH_MAP	$prefix/bin	$prefix/man"
# No index is made: mandb would hand the directory to the man user for its
# caches, and man finds the pages without one.
echo "manual pages: $prefix/man"
