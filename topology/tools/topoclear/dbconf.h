// The relational database configuration file, /usr/QZ/conf/dbconf.dat: seven
// lines read by position (kind, user, scrambled password, server, log path,
// trace path, trace mask) into a DbConfRecord.
#pragma once

#include <cstdint>

struct DbConfRecord {
    char kind[30];
    char user[30];
    char password[30];  // plain after reading; wiped by the record's owner
    char server[100];
    char logPath[100];
    char tracePath[100];
    int32_t traceMask;
};

// What the writer adds to, and every reader takes from, each character code
// of the password line.
constexpr unsigned char kDbConfPasswordOffset = 13;

// Reads the file into the record: 0 when it was read, 1 when it could not
// be opened ("Could not open /usr/QZ/conf/dbconf.dat file." on standard
// error), 2 when it was refused (fewer than seven lines, or a line longer
// than its field holds: a split line would shift every later value), with
// the reason on standard error. The record is left as it was unless 0.
int readDbConf(DbConfRecord* record);

// Whether a record names a relational-interface object: kind exactly "QDL"
// and a server that is neither empty nor "QDL".
enum class DbConfState { kCurrent, kOtherKind, kOutOfDate };
DbConfState dbConfState(const DbConfRecord& record);
