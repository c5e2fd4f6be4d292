#!/bin/sh
# The paging service front zrpagefront, registered with the process manager
# so that qzstart runs it; it starts zrpagerd itself while pages wait. The
# carriers file holds logon passwords and steers what is dialled: made
# 0640 root, group qz, when absent, and never replaced.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
. "$(dirname "$0")/shared-dir.shlib"
conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
"$prefix/bin/qzsufreg" -f "$conf" "0:zrpagefront:$prefix/bin/zrpagefront:QZs_YES_START:::::::"
carriers="$prefix/conf/zr.carriers"
if [ ! -e "$carriers" ]; then
    install -m 0640 /dev/null "$carriers"
    chgrp qz "$carriers" 2>/dev/null || true
fi
# databases/ itself is the relational step's (44), with its own mode.
[ -d "$prefix/databases" ] || mkdir -p "$prefix/databases"
root_dir "$prefix/databases/pager" 0750 root
# The line's defaults and a modem of the usual command set, for a site to
# change; kept when present. No device is named: the first serial port is
# the system console on many machines, and a modem is wherever the site put
# it. Pages wait (and pagestatus says why) until the administrator names it.
defaults="$prefix/conf/zrpager.config"
write_defaults() {
    cat >"$defaults" <<'CONFIG'
# zrpagerd's line: the modem file under /usr/QZ/conf and the device under /dev.
# No device is set ("none"): name the one the modem is on, for example
#   Default Device: ttyUSB0
# then send zrpagefront SIGHUP (or qzstop zrpagefront; qzstart zrpagefront)
# for the pages that wait.
Default Modem File: hayes.modem
Default Device: none
Default Baud Rate (300,1200,2400,4800,9600,19200,38400): 9600
Default Data Bits (7,8): 8
Default Parity (N,E,O): N
Default Stop Bits (1,2): 1
CONFIG
}
# The file an earlier install wrote, untouched, named the first serial port
# for every site: it is replaced; a file the site changed is kept.
earlier='# zrpagerd'"'"'s line: the modem file under /usr/QZ/conf and the device under /dev
Default Modem File: hayes.modem
Default Device: ttyS0
Default Baud Rate (300,1200,2400,4800,9600,19200,38400): 9600
Default Data Bits (7,8): 8
Default Parity (N,E,O): N
Default Stop Bits (1,2): 1'
if [ ! -e "$defaults" ] && [ ! -L "$defaults" ]; then
    write_defaults
elif [ -f "$defaults" ] && [ ! -L "$defaults" ] && [ "$(cat "$defaults")" = "$earlier" ]; then
    write_defaults
    echo "74-paging: $defaults named ttyS0 as the paging device, as an earlier install wrote it; no device is set now: name the modem's there" >&2
fi
modem="$prefix/conf/hayes.modem"
[ -e "$modem" ] || cat >"$modem" <<'MODEM'
Name: Hayes compatible
Init: ATZ
Command mode: +++
Command terminator: \r
Dial: ATDT
Dial pause: ,
Dial hash: #
Dial star: *
Dial command mode: ;
Hangup: ATH0
Valid response: OK
Valid connect: CONNECT
Echo: N
MODEM
protocols="$prefix/conf/zrpaging.protocols"
[ -e "$protocols" ] || cat >"$protocols" <<'PROTOCOLS'
# What carriers send and expect at logon, by protocol
Protocol: TAP
Login prompt: ID=
Login response: PG1
Protocol: IXO
Login prompt: ID=
Login response: PG1
Protocol: PET
Login prompt: ID=
Login response: PG1
Protocol: DIRECT_INPUT
Login prompt: ID?
Login response: ID#
Login accepted: Go
# A PAKNET carrier's texts differ from site to site: change them here.
Protocol: PAKNET
Login response: ID#
Login accepted: Go
PROTOCOLS
