#!/bin/sh
# The logs every user of the station appends to, one file each for all of
# them: the relational store's and the database tools' error log and trace
# (dblog, dbtrace), dispzak's log and the security library's debug log
# (zrsecd.alog). Each is made root's, of group qz, mode 0660 (the group
# stands for everyone: the log directory is the group's, and a file others
# could write would be anyone's to fill), so that the first program to run,
# root's or an operator's, finds it ready for all. The log directory is one
# the operators make names in: the logs are made by the station's opener
# (never through a link or a name another user put there); a log in that
# form is kept as it is, with what it holds.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
"$prefix/bin/qzsharedlog" "$prefix/log/dblog" "$prefix/log/dbtrace" "$prefix/log/dispzak.log" \
    "$prefix/log/zrsecd.alog"
echo "shared logs $prefix/log/dblog $prefix/log/dbtrace $prefix/log/dispzak.log $prefix/log/zrsecd.alog"
