#!/bin/sh
# Credential engine (libzrgss): its message file, its configuration file and
# its private directories. The engine's caches, agent socket and account files
# live here rather than in /tmp, where any local user could plant or read them.
#
# Called by install-station.sh with PREFIX and BUILD set.
set -eu
. "$(dirname "$0")/put-file.shlib"
prefix=${PREFIX:?}
. "$(dirname "$0")/shared-dir.shlib"
here=$(cd "$(dirname "$0")/../.." && pwd)
data="$here/security/engine/data"
engine="$prefix/security/engine"

# Every local user must reach the ticket root and the agent socket below it
# (every user logs on), but nobody else may list what the directory holds;
# the private parts below are closed to others by their own modes.
install -d -m 0751 -g qz "$engine"
# Written by the station's processes (group qz); nobody else may look in.
install -d -m 0770 -g qz "$engine/lsf" "$engine/us"
# The authentication-server agent's socket: every user must be able to send
# to it, so the socket itself is open to all, and what keeps anybody from
# planting a socket of their own in its place is this directory, which only
# root may write (the engine refuses to send otherwise).
install -d -m 0755 -o root -g root "$engine/agent"
# The passkeys in the security profiles, read by the security daemon to make
# tickets: the users' profiles and the daemons' are root's alone.
install -d -m 0700 -o root -g root "$prefix/security/C"
install -d -m 0700 -o root -g root "$prefix/security/C/Users"
install -d -m 0700 -o root -g root "$prefix/security/Daemons"
# The ticket root of the credential caches: like /tmp (root's, 1777), so every
# user's first process can make its own 0700 directory "u<uid>" there, and
# nobody can remove or rename another user's. The keys of the service
# principals, held by the root daemons, live in "service", which only root enters.
install -d -m 1777 -o root -g root "$engine/tkt"
root_dir "$engine/tkt/service" 0700 root
# The key of the trace IPC objects: a path only root creates.
install -d -m 0750 -o root -g qz "$engine/trace"

install -d -m 0755 "$prefix/conf"
put_file 0644 "$data/qxsmsg.txt" "$prefix/conf/qxsmsg.txt"

# Never overwrite an operator's configuration (an empty file is none).
if [ ! -s /etc/gxqcfg ]; then
    tmp=$(mktemp)
    sed "s|/usr/QZ/|$prefix/|g" "$data/gxqcfg" >"$tmp"
    put_file 0644 "$tmp" /etc/gxqcfg
    rm -f "$tmp"
fi
