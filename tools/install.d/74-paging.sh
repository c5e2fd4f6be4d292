#!/bin/sh
# The paging service front zrpagefront, registered with the process manager
# so that qzstart runs it; it starts zrpagerd itself while pages wait. The
# carriers file holds logon passwords and steers what is dialled: made
# 0640 root, group qz, when absent, and never replaced.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
"$prefix/bin/qzsufreg" -f "$conf" "0:zrpagefront:$prefix/bin/zrpagefront:QZs_YES_START:::::::"
carriers="$prefix/conf/zr.carriers"
if [ ! -e "$carriers" ]; then
    install -m 0640 /dev/null "$carriers"
    chgrp qz "$carriers" 2>/dev/null || true
fi
install -d -m 0750 "$prefix/databases" "$prefix/databases/pager" 2>/dev/null || true
