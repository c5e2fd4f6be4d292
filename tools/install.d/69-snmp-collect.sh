#!/bin/sh
# The SNMP collector's directory, where its data files and their description
# files lie and where the transfer tools keep the archive copies of the
# files they move into the collection tables. The collection tables
# themselves come with the store's schema (68-topo-schema.sh). Only root
# and group qz see the collected data.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
. "$(dirname "$0")/shared-dir.shlib"
# databases/ itself is the relational step's (44), with its own mode.
[ -d "$prefix/databases" ] || mkdir -p "$prefix/databases"
root_dir "$prefix/databases/snmpCollect" 0750 qz
