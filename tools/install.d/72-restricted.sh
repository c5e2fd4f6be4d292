#!/bin/sh
# The restricted-application table of the security daemon:
# PREFIX/security/conf/restricted.conf, root's, mode 0600. The daemon starts
# a program for a logged-on user only when the table names it; a table that
# is missing or open to anybody but root lets nothing run. The installation
# makes an empty one (nothing may run); an existing table is kept, only its
# owner and mode are put right.
#
# One program per line, fields separated by blanks:
#     name  /absolute/path  group[,group...]
# name      the base name that the client asks for (no "/")
# path      the program that runs (absolute, no "." or ".." parts; root's
#           and writable by nobody else, or it is refused)
# groups    the security groups whose sessions may ask; each must also
#           grant "x" on name in its permission domains
# Blank lines and text from "#" on are ignored.
#
# Called by install-station.sh with PREFIX set; runs as root.
set -eu
. "$(dirname "$0")/../whole-file.shlib"
prefix=${PREFIX:?}
conf="$prefix/security/conf"
table="$conf/restricted.conf"

[ -d "$conf" ] || install -d -m 0750 "$conf"
if [ -L "$table" ]; then
    echo "72-restricted: $table is a symbolic link; replaced by an empty table" >&2
    rm -f "$table"
fi
if [ ! -e "$table" ]; then
    umask 077
    tmp=$(aside_of "$table")
    cat >"$tmp" <<'TABLE'
# Restricted applications that the security daemon may start for a user.
# name  /absolute/path  group[,group...]
TABLE
    chmod 0600 "$tmp"
    chown root:root "$tmp"
    put_whole "$tmp" "$table"
    echo "72-restricted: $table made (empty: no restricted application may run)"
else
    chown root:root "$table"
    chmod 0600 "$table"
fi
