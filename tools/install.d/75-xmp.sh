#!/bin/sh
# The management-protocol library's message catalogue xmp.cat (below) and its
# configuration file xmpcfg.dat, the file
# libmpapi reads when LAN_ZORVANE_PATH names none of its own: every setting
# at its default (the library's own values, written out so that an operator
# sees what can be changed) and a [PACKAGE] section that the package modules'
# step fills. The library loads package modules from $PREFIX/lib only.
# An operator's existing file is never replaced. Everyone may read it; only
# root writes it, since its [PACKAGE] lines name code that applications load.
#
# Called by install-station.sh with PREFIX set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
conf="$prefix/conf"
install -d -m 0755 "$conf" "$prefix/lib"
cfg="$conf/xmpcfg.dat"
if [ ! -e "$cfg" ] && [ ! -L "$cfg" ]; then
    tmp=$(mktemp "$conf/.xmpcfg.XXXXXX")
    cat >"$tmp" <<'CFG'
; xmpcfg.dat: settings of the management-protocol library (libmpapi).
; Keys and words are case-sensitive; a key and its value are separated by
; blanks or a colon (a tab separates nothing). Values the library refuses
; leave the setting at its default.
[CONFIG]
; REQUESTOR: a confirmation goes to the thread that asked; ANY: any thread.
CONFIRM_RESPONSE_THREAD: REQUESTOR
; Octets from which a string is a long string: 1024 or more, or UNLIMITED.
LONG_STRING_THRESHOLD: 4096
; Objects a workspace may hold: a number above 0, or UNLIMITED.
MAX_OBJECTS: UNLIMITED
; Requests a session may have outstanding: a number above 0, or UNLIMITED.
MAX_OUTSTANDING_OPERATIONS: 2000
; Seconds an indefinite wait lasts: 1 to 999999, or UNLIMITED.
MP_WAIT_INDEFINITE_TIMEOUT: 60
; ATOMIC: a failing om_put changes nothing; BEST_EFFORT: it keeps what it did.
OM_PUT_PROCESSING: ATOMIC
; Seconds a request waits for its response: a number above 0, or UNLIMITED.
RESPONSE_TIMEOUT: 600
[PACKAGE]
; <package identifier> <module name> DLL [PRELOAD]
; The module is $PREFIX/lib/<module name>.so; a name is letters, digits, "_"
; and "-" only.
CFG
    sed -i "s#\$PREFIX#$prefix#" "$tmp"
    chmod 0644 "$tmp"
    put_whole "$tmp" "$cfg"
fi
echo "XMP configuration $cfg ready"

# The package modules installed beside the library, each named once in the
# [PACKAGE] section (PRELOAD: every workspace knows their classes from its
# start). A line an operator wrote for a module stays as it is; a file whose
# last section is another gets a [PACKAGE] heading first.
for pkg in "1.2.826.0.1050.1.3 xmpsnmppkg" "1.2.826.0.1050.1.2 xmpcmispkg"; do
    oid=${pkg% *}
    module=${pkg#* }
    [ -f "$prefix/lib/$module.so" ] && [ ! -L "$cfg" ] || continue
    if ! grep -Eq "^[^;]*[ :]$module[ :]" "$cfg"; then
        tmp=$(mktemp "$conf/.xmpcfg.XXXXXX")
        cat "$cfg" >"$tmp"
        last=$(grep -E '^\[[A-Z]+\]' "$cfg" | tail -n 1)
        [ "$last" = "[PACKAGE]" ] || printf '[PACKAGE]\n' >>"$tmp"
        printf '%s %s DLL PRELOAD\n' "$oid" "$module" >>"$tmp"
        chmod 0644 "$tmp"
        put_whole "$tmp" "$cfg"
        echo "XMP package module $module named in $cfg"
    fi
done

# The library's message catalogue, made from its message source on every
# install (and left in place when it comes out the same) (the texts are the library's own, not an operator's). Applications
# find it through NLSPATH (for example $PREFIX/nls/%N); without it the
# library's built-in texts stand.
src="$(cd "$(dirname "$0")/../.." && pwd)/cmip/xmp/xmp.msg"
nls="$prefix/nls"
install -d -m 0755 "$nls"
if command -v gencat >/dev/null 2>&1; then
    # gencat merges into a file that exists, so it writes into a fresh directory.
    work=$(mktemp -d)
    gencat "$work/xmp.cat" "$src"
    put_file 0644 "$work/xmp.cat" "$nls/xmp.cat"
    rm -rf "$work"
    echo "XMP message catalogue $nls/xmp.cat ready"
else
    echo "gencat not found: XMP messages keep their built-in texts" >&2
fi
