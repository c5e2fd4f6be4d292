#!/bin/sh
# Installs every Debian package that building, testing and running the station needs.
# Safe to run again: it only calls apt-get when something is missing.
set -eu

PACKAGES="
  g++ make cmake pkg-config ccache
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgdbm-compat-dev libtirpc-dev libnsl-dev liblzma-dev
  libmotif-dev libxpm-dev libxmu-dev libxext-dev libxt-dev libx11-dev xvfb openbox
  libxtst-dev libxfixes-dev xdotool x11-apps x11-utils xauth imagemagick xfonts-base
  castxml python3 python3-pyasn1
  libsqlite3-dev libpq-dev sqlite3 postgresql
  unixodbc-dev odbc-postgresql libsqliteodbc
  openssl libssl-dev
  socat util-linux procps iproute2 nftables libc-bin locales strace
  bison flex peg
  ksh93u+m
  graphviz xtrace
  snmpd snmp snmptrapd libsnmp-dev sec
  cron at man-db
  sharutils bsd-mailx
  clang libclang-rt-14-dev
  openjdk-17-jdk-headless
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        SUDO=sudo
    else
        SUDO=
    fi
    echo "setup: installing:$missing"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi
