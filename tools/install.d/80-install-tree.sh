#!/bin/sh
# Installation tools: the tree the completion solver reads (products'
# fileset indexes, installed filesets' indexes) and where the installation
# lock lives. Running it again changes nothing.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
prefix=${PREFIX:?}
install -d -m 0755 "$prefix/install" "$prefix/install/products" "$prefix/install/system"
echo "installation tree $prefix/install"
