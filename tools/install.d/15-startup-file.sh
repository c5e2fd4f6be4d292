#!/bin/sh
# The process manager's start-up file: daemons register themselves in it as
# they are installed. A station without any still gets an empty one, so that
# qzspmd finds the file it reads.
set -eu
conf="$PREFIX/conf/qzsuf"
if [ ! -e "$conf" ]; then
    install -m 0644 /dev/null "$conf"
fi
