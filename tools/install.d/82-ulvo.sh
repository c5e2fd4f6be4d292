#!/bin/sh
# Address translation: the directory of the node tables and the master
# store, which the tools refuse to run without. Running it again changes
# nothing.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
. "$(dirname "$0")/shared-dir.shlib"
root_dir "$prefix/databases/ULVO" 0755 root
echo "address translation directory $prefix/databases/ULVO"
