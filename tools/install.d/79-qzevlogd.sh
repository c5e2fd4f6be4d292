#!/bin/sh
# The event log agent qzevlogd, registered from its local registration file
# as "ems_sieve_agent", the name event reports are sent to: the start-up
# file gets its line, depending on the postmaster (71-pmd.sh) and trapd
# (55-trapd.sh) it reads from, so that the manager starts it after both and
# holds it while either restarts; and the registration database the event
# log object, so
# that the postmaster passes the event log's gets to it. Its log is kept
# under databases/qzevlog.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/../whole-file.shlib"
prefix=${PREFIX:?}

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
lrf="$prefix/lrf"
if [ -L "$lrf" ]; then
    echo "79-qzevlogd: $lrf is a link; left alone" >&2
    exit 0
fi
install -d -m 0755 "$lrf"
file="$lrf/ems_sieve_agent.lrf"
if [ -L "$file" ]; then
    echo "79-qzevlogd: $file is a link; left alone" >&2
    exit 0
fi
tmp=$(aside_of "$file")
printf '%s\n' "ems_sieve_agent:$prefix/bin/qzevlogd" "QZs_YES_START:pmd,trapd" "1.2.124.360501.3.13:*:QZs_GETR/QZs_CANR" > "$tmp"
chmod 0644 "$tmp"
put_whole "$tmp" "$file"
# A station registered already keeps its lines: qzaddobj marks the old one
# deleted and appends the new.
"$prefix/bin/qzaddobj" -f "$conf" "$file" >/dev/null
