#!/bin/sh
# The help pages of the ruleset editor, the filter editor, the Kohort
# editor and the mail tool, under the help directory their Help buttons name. Ours are
# replaced each time; pages an operator added beside them stay.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/help" "$prefix/help/C"
for src in correlation/rsedit/help/C filter_eui/tools/filtered/help/C collectionF/eui/help/C opmail/help/C; do
    (cd "$root/$src" && find . -type d) | while read -r d; do install -d -m 0755 "$prefix/help/C/$d"; done
    (cd "$root/$src" && find . -type f) | while read -r f; do install -m 0644 "$root/$src/$f" "$prefix/help/C/$f"; done
    echo "editor help $src -> $prefix/help/C"
done
