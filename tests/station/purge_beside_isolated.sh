#!/bin/sh
# The machine of the uninstall test beside isolated stations, in the mount
# namespace this script is started in (a private one of the test's): a /usr
# of its own in which /usr/QZ is a plain directory, as on a machine, with a
# station installed there; beside it a namespace that mounts a tmpfs of its
# own on that very directory, and a station isolated by qz-isolate, running.
# Then "make uninstall PURGE=1" of the machine's station. What each step
# gives goes to standard output, as "word value" lines.
#
# usage: purge_beside_isolated.sh TOOLS BUILD
set -eu
tools=$1
build=$2
work=/tmp/purge-beside
mkdir "$work"

# Until a step comes true, within a minute or two.
until_true() {
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -lt 1200 ] || { echo "never: $*"; exit 1; }
        sleep 0.1
    done
}

# The machine's /usr: each entry of the namespace's /usr bound into a tmpfs,
# /usr/QZ a plain directory of that tmpfs. The test's own mounts on /usr/QZ
# go first, in this namespace alone: covered, they would still be listed at
# that path, as if the machine's /usr/QZ were mounted on.
umount -R /usr/QZ
mkdir "$work/usr"
mount -t tmpfs -o mode=0755 machine-usr "$work/usr"
for e in /usr/*; do
    name=${e#/usr/}
    if [ "$name" = QZ ]; then continue; fi
    if [ -L "$e" ]; then
        cp -P "$e" "$work/usr/"
    elif [ -d "$e" ]; then
        mkdir "$work/usr/$name"
        mount --rbind "$e" "$work/usr/$name"
    fi
done
mkdir "$work/usr/QZ"
mount --rbind "$work/usr" /usr
# Nothing below runs on any other /usr/QZ than this one.
[ "$(stat -c %d /usr/QZ)" = "$(stat -c %d "$work/usr")" ] || { echo "not the test's /usr/QZ"; exit 1; }
"$tools/install-station.sh" "$build" /usr/QZ >"$work/install.out" 2>&1 || { cat "$work/install.out"; exit 1; }

# A namespace with a tmpfs of its own on the machine's /usr/QZ.
unshare --mount --propagation private /bin/sh -c \
    'mount -t tmpfs mounted /usr/QZ && echo kept >/usr/QZ/kept && exec sleep 900' </dev/null >/dev/null 2>&1 &
mounted=$!
until_true test -f "/proc/$mounted/root/usr/QZ/kept"
echo "mounted $mounted"

# A station isolated as the tests isolate theirs: installed and started in
# its namespaces, then waiting to be ended.
(
    unset QZ_ISOLATED
    exec "$tools/qz-isolate" --stage "$build/bin" /bin/sh -c '
        "$0/install-station.sh" "$1" /usr/QZ >/dev/null 2>&1 || exit 1
        /usr/QZ/bin/qzstart >/dev/null 2>&1 || exit 1
        echo ready
        exec sleep 900' "$tools" "$build"
) </dev/null >"$work/isolated.out" 2>&1 &
isolated=$!
until_true grep -q ready "$work/isolated.out"
# Its namespaces' first process (unshare's child) holds all of them.
first=""
read -r first _ <"/proc/$isolated/task/$isolated/children" || [ -n "$first" ]
echo "isolated $first"

PURGE=1 "$tools/uninstall-station.sh" /usr/QZ >"$work/uninstall.out" 2>&1 && status=0 || status=$?
echo "uninstall $status"
sed 's/^/said /' "$work/uninstall.out"
if [ -d /usr/QZ ]; then echo "prefix stays"; fi
echo "prefix holds $(find /usr/QZ -mindepth 1 2>/dev/null | wc -l)"
