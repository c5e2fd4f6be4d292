#!/bin/sh
# Adds the station's TCP services to the services database. An entry that is
# already there is left as it is (an administrator may have moved a port);
# only missing names are appended.
#
# Ports without a default of their own were chosen in the free range next to
# the security services (1668-1674). "secpack" is left undefined on purpose:
# without it SNMP sessions are never rerouted.
#
# QZ_SERVICES_FILE names another file (for tests); default /etc/services.
set -eu
services=${QZ_SERVICES_FILE:-/etc/services}

if [ ! -e "$services" ]; then
    : >"$services" 2>/dev/null || { echo "10-services: cannot create $services" >&2; exit 0; }
fi
if [ ! -w "$services" ]; then
    echo "10-services: $services is not writable; add the station's services by hand" >&2
    exit 0
fi

added=""
while read -r name port comment; do
    [ -n "$name" ] || continue
    # A name counts as present as a service name or as an alias of one.
    if awk -v n="$name" '
        { sub(/#.*/, "") }
        NF >= 2 && $2 ~ /\/tcp$/ { for (i = 1; i <= NF; i++) if (i != 2 && $i == n) found = 1 }
        END { exit found ? 0 : 1 }' "$services"; then
        continue
    fi
    printf '%-15s %s/tcp\t\t# QZ %s\n' "$name" "$port" "$comment" >>"$services"
    added="$added $name"
done <<'LIST'
zrsecd 1663 security daemon
zrcold 1664 collection daemon
zrcorrd 1666 correlation daemon
zrsecltd 1667 security client daemon
dadi 1668 graph-topology daemon
xxmd 1669 data-storage daemon
zrlockd 1670 lock daemon
zrtrapd-client 1671 trap daemon, client stations
actionsvr 1672 correlation action server
extmond 1673 open-monitor feeders
pmd 1674 CMIP postmaster
zrlibqzw 7000 map API for Java clients
zrpagerd 8850 paging service
qztopmd 8888 topology daemon
LIST

[ -z "$added" ] || echo "10-services: added to $services:$added"
