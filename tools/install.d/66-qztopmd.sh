#!/bin/sh
# The topology daemon qztopmd, registered with the process manager after
# trapd (whose event channel it reports changes on) so that qzstart runs it,
# and the service version file that the topology clients read. An existing
# version file is kept; one without a "Version.Release:" line gets one.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
release="3.2"

conf="$prefix/conf/qzsuf"
install -d -m 0755 "$prefix/conf"
[ -e "$conf" ] || install -m 0644 /dev/null "$conf"
# Written aside and read back with the manager's own reader before it goes
# into place; a name registered already is left as it is.
"$prefix/bin/qzsufreg" -f "$conf" "0:qztopmd:$prefix/bin/qztopmd:QZs_YES_START:::::::"

install -d -m 0755 "$prefix/service"
version="$prefix/service/version"
if [ -L "$version" ]; then
    echo "66-qztopmd: $version is a link; left alone" >&2
elif [ ! -e "$version" ]; then
    printf 'Product: QZ station\nVersion.Release: "%s"\n' "$release" >"$version"
    chmod 0644 "$version"
elif ! grep -q 'Version.Release:' "$version"; then
    printf 'Version.Release: "%s"\n' "$release" >>"$version"
fi
