#!/bin/sh
# The correlation runtime: the rule-set directory (root's alone: the rule
# sets there name programs that root runs) and the registration of the
# action server, the correlation daemon and the event console's keeper of
# its results with the process manager, after trapd, whose trap stream
# zrcorrd reads; evconsd registers with zrcorrd as a client.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}

install -d -m 0755 "$prefix/conf"
install -d -m 0755 -o root -g root "$prefix/conf/rulesets" 2>/dev/null || install -d -m 0755 "$prefix/conf/rulesets"

conf="$prefix/conf/qzsuf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:actionsvr:$prefix/bin/actionsvr:QZs_YES_START:::::::"
"$prefix/bin/qzsufreg" -f "$conf" "0:zrcorrd:$prefix/bin/zrcorrd:QZs_YES_START:::::::"
"$prefix/bin/qzsufreg" -f "$conf" "0:evconsd:$prefix/bin/evconsd:QZs_YES_START:::::::"

# The ruleset editor's entry in the map program's Tools menu. Ours is
# replaced where it changed.
root=$(cd "$(dirname "$0")/../.." && pwd)
install -d -m 0755 "$prefix/registration" "$prefix/registration/C"
put_file 0644 "$root/correlation/rsedit/zrrsEdit.reg" "$prefix/registration/C/zrrsEdit"
echo "ruleset editor registration $prefix/registration/C/zrrsEdit"
