#!/bin/sh
# The logs every user of the station appends to, one file each for all of
# them: the relational store's and the database tools' error log and trace
# (dblog, dbtrace), dispzak's log and the security library's debug log
# (zrsecd.alog). Each is a file of group qz, mode 0660 (the group stands for
# everyone: the log directory is the group's, and a file others could write
# would be anyone's to fill), so that the first program to run, root's or an
# operator's, finds it ready for all. The log directory is one the operators
# make names in: the logs are made by the station's opener (never through a
# link or a name another user put there). A missing log is made root's. A
# log already in that form is kept as it is, with what it holds, whoever
# made it: where an operator's program made one of the names first, in that
# form, the log stays the operator's file. Anything else at a name (a link,
# root's own too, a FIFO, a directory, a second name, an operator's file in
# another form) is moved aside as NAME.planted-by-UID, never followed, and
# root's log made in its place.
#
# Called by install-station.sh with PREFIX set.
set -eu
prefix=${PREFIX:?}
"$prefix/bin/qzsharedlog" "$prefix/log/dblog" "$prefix/log/dbtrace" "$prefix/log/dispzak.log" \
    "$prefix/log/zrsecd.alog"
echo "shared logs $prefix/log/dblog $prefix/log/dbtrace $prefix/log/dispzak.log $prefix/log/zrsecd.alog"
