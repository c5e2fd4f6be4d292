#!/bin/sh
# The security daemon zrsecd: registered with the process manager so that
# qzstart runs it, the installation's two key seeds, and the daemons' keys.
#
# The seeds are random per installation and root's alone: the security
# daemon's service key and the security client daemons' key are digests of
# them. A client station's client daemon needs the server's zrsecltd.seed;
# copy it there (root, 0600) before its first start.
#
# Called by install-station.sh with PREFIX set; runs as root.
set -eu
. "$(dirname "$0")/../whole-file.shlib"
prefix=${PREFIX:?}

conf="$prefix/conf/qzsuf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:zrsecd:$prefix/bin/zrsecd:QZs_YES_START:::::::"

secconf="$prefix/security/conf"
[ -d "$secconf" ] || install -d -m 0750 "$secconf"
umask 077
for seed in zrsecd.seed zrsecltd.seed; do
    f="$secconf/$seed"
    # An existing seed is kept: a new one would change every key made from it.
    if [ ! -s "$f" ] || [ -L "$f" ]; then
        tmp=$(aside_of "$f")
        head -c 32 /dev/urandom >"$tmp"
        chmod 0600 "$tmp"
        chown root:root "$tmp"
        put_whole "$tmp" "$f"
    fi
    chown root:root "$f"
    chmod 0600 "$f"
done

# The daemons' passkey files, from the seeds. The daemon makes them again at
# every start; they are made here so that the engine finds them from the
# first. Only for the installation root that the programs are built for.
if [ "$prefix" = /usr/QZ ] && [ -x "$prefix/bin/zrsecd" ]; then
    if ! "$prefix/bin/zrsecd" -k; then
        echo "65-zrsecd: the daemons' keys could not be installed now; zrsecd will try at start" >&2
    fi
else
    echo "65-zrsecd: $prefix is not /usr/QZ; the daemons' keys are made when zrsecd starts" >&2
fi
