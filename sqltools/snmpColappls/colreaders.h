// The readers of the collector's outside texts: the description file beside
// a data file, one line of the dump program's output, and an entry of
// mibExpr.conf. They touch no database, so the fuzz targets run them alone.
#pragma once

#include <cstdio>
#include <string>

#include "snmpcolapi.h"

// Lines are read in pieces of at most this many characters.
enum { COL_LINE_MAX = 511, COL_EXPR_PIECE_MAX = 254 };

// The first four lines of a description file, each without its line end.
struct BangFile {
    std::string line[4];
    int lines = 0;  // how many of them the file had
};
void readBangFile(FILE* f, BangFile* out);

// How the dump's lines are read: by xfrColData (floating-point ticks, the
// collect time made from field 5) or by genXfrColData (integer ticks,
// field 1 kept).
struct DumpLineMode {
    bool ipAddress = false;  // the variable's type is IPADDRESS
    bool general = false;    // genXfrColData's reading
};

// Fills the fields of rec that a dump line gives (collectTime, hostName,
// the value, the ticks, ipAddr). False when the line is not a data line:
// field 4 missing or not a number, or field 5 present and not a number.
bool parseDumpLine(const char* line, const DumpLineMode& mode, ColDataRec* rec);

// The entry of expName in mibExpr.conf: its description and its expression
// turned from postfix into infix. found: the name line was there.
struct MibExpression {
    std::string description;
    std::string expression;
    bool found = false;
};
void readMibExpression(FILE* f, const char* expName, MibExpression* out);

// Postfix terms, separated by blanks, into infix: a term holding any of
// "*/+-" joins the two items below it as "(" B op A ")".
std::string postfixToInfix(const std::string& terms);
