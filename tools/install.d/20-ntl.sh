#!/bin/sh
# The trace and log facility. Its IPC keys are made from the installed reader,
# so the reader must be in place before "tracectl -st", and the library starts
# only a reader that owner, group and others may execute. The facility's
# shared objects belong to group qz (created by the install step): root and
# the operators in that group trace and log.
set -eu
prefix=${PREFIX:?}
for prog in ntl_reader tracectl; do
    if [ ! -f "$prefix/bin/$prog" ]; then
        echo "20-ntl.sh: $prefix/bin/$prog is missing" >&2
        exit 1
    fi
    chown root:root "$prefix/bin/$prog" 2>/dev/null || true
    chmod 0755 "$prefix/bin/$prog"
done
