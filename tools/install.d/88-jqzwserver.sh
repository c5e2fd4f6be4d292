#!/bin/sh
# The map API server for Java programs: its registration, so that every map
# program the station starts starts JQZwServer beside it (and again should it
# end), listening on the service "zrlibqzw". Client stations may be listed in
# conf/JQZwServer.clients (root-owned; none is listed by default, and then
# the server listens on loopback alone).
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
here=$(cd "$(dirname "$0")/../.." && pwd)

install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$here/java/conf/JQZwServer.reg" "$prefix/registration/C/JQZwServer"
echo "JQZwServer: registration $prefix/registration/C/JQZwServer"
