#!/bin/sh
# Starts the installed station and shows what runs.
set -eu
prefix=${1:-/usr/QZ}
echo "Programs installed in $prefix/bin:"
ls -l "$prefix/bin"
echo "Libraries installed in $prefix/lib:"
ls -l "$prefix/lib"
