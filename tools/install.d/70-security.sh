#!/bin/sh
# The security service's files: the directory tree under PREFIX/security with
# its owners and modes, the settings (sec.conf, security on), a bootstrap
# administrator (user, group and domain granting "zrsec_admin" "x") and the
# credential engine's choice of the two-party protocol. What is there is
# kept: running it again changes nothing.
#
# The administrator's initial password is a setting of the installation:
# PREFIX/security/secadmin.password (root, 0600). Put a password there
# before the first installation to choose it; otherwise one is made at
# random. It is read only when the administrator's profile is made; change
# the password after the first log-on and remove the file.
#
# Called by install-station.sh with PREFIX set, as root. ZELTA names the
# engine's configuration file (default /etc/gxqcfg), as for the engine.
set -eu
prefix=${PREFIX:?}
. "$(dirname "$0")/shared-dir.shlib"
sec="$prefix/security"
cfg=${ZELTA:-/etc/gxqcfg}

# Users' processes write their own login cache below, so everybody may pass
# through (but not list) the security directory; what lies inside keeps its
# own modes.
install -d -m 0751 -o root -g qz "$sec"

# Profiles: users (with their passkeys), groups and domains (which say who
# administers security) are root's alone, 0700 directories and 0600 files:
# the security daemons read them and every other program asks the daemon.
# Group qz keeps trace, databases and logs, never the profiles. An existing
# installation's profiles (group qz, group-writable) are tightened here; their
# contents stay as they are. A member may still be inside one (its working
# directory) and swap names there: they are changed through descriptors.
install -d -m 0700 -o root -g root "$sec/C"
[ -d "$sec/Daemons" ] || install -d -m 0700 -o root -g root "$sec/Daemons"
for d in "$sec/C/Users" "$sec/C/Groups" "$sec/C/Domains" "$sec/C/Domains/registration"; do
    root_dir "$d" 0700 root
done
for lang in "$sec"/*/; do
    lang=${lang%/}
    [ -d "$lang/Users" ] || [ -d "$lang/Groups" ] || [ -d "$lang/Domains" ] || continue
    [ -L "$lang" ] && continue
    set_mode -o root -g root -d 0700 -- "$lang"
    for d in "$lang/Users" "$lang/Groups" "$lang/Domains"; do
        [ -d "$d" ] && [ ! -L "$d" ] || continue
        set_mode -R -o root -g root -d 0700 -f 0600 -- "$d"
    done
done
[ ! -d "$sec/Daemons" ] || set_mode -R -f 0600 -- "$sec/Daemons"
# Every user's processes make their login cache here (1733: they may create
# files but neither list nor remove those of others).
install -d -m 1733 -o root -g root "$sec/cache"
# The settings and the daemons' key seeds: root writes them, the group may
# read what root lets it (sec.conf, 0640). Were the directory group-writable,
# a member could replace the root-only seeds with files of its own.
install -d -m 2750 -o root -g qz "$sec/conf"
# The audit trail, written by the security daemon, read by the group.
install -d -m 2750 -o root -g qz "$sec/audit"

# The settings and the bootstrap administrator. The library keeps its files
# under /usr/QZ/security only; another prefix gets the directories alone.
if [ "$(cd "$prefix" && pwd -P)" = "$(cd /usr/QZ 2>/dev/null && pwd -P || echo /usr/QZ)" ]; then
    if [ ! -x "$prefix/bin/zrsecinit" ]; then
        echo "70-security.sh: $prefix/bin/zrsecinit is missing" >&2
        exit 1
    fi
    "$prefix/bin/zrsecinit" -p "$sec/secadmin.password"
else
    echo "70-security: the security library reads /usr/QZ/security; no profiles written under $prefix" >&2
fi

# The credential engine: no communication-information file means the
# two-party protocol. Name one that only root could create, so that nobody
# switches the station to another protocol; an operator's own "hostas" line
# is left as it is.
if [ ! -f "$cfg" ]; then
    echo "70-security: $cfg is missing; the engine's defaults decide its protocol" >&2
elif ! grep -Eq '^[[:space:]]*hostas([[:space:]=]|$)' "$cfg"; then
    printf 'hostas %s\n' "$sec/engine/hosts.as" >>"$cfg"
    echo "70-security: $cfg: two-party protocol (hostas $sec/engine/hosts.as)"
fi
if [ -e "$sec/engine/hosts.as" ]; then
    echo "70-security: $sec/engine/hosts.as exists: the engine uses the three-party protocol" >&2
fi
echo "security files under $sec ready"
