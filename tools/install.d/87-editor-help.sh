#!/bin/sh
# The help pages of the ruleset editor, the filter editor, the Kohort
# editor and the mail tool, under the help directory their Help buttons name. Ours are
# replaced where they changed; pages an operator added beside them stay.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/help" "$prefix/help/C"
for src in correlation/rsedit/help/C filter_eui/tools/filtered/help/C collectionF/eui/help/C opmail/help/C; do
    put_files 0644 "$root/$src" "$prefix/help/C"
    echo "editor help $src -> $prefix/help/C"
done
