// The collection commands of zrUtil: listing, showing, evaluating, changing
// and combining collections through the collection daemon.
#pragma once

#include <vector>

#include "qzwrecords.h"

void list();
void detailList(const char* format);
void getinfo(const char* name, const char* format);
// Prints the members with the outstring, or failMsg (one %s: the API's error
// text) when the call that gave them failed. Releases the list.
void printMembers(QZwObjectIdList* members, const char* failMsg, const char* outstring);
void evalstring(const char* rule, const char* outstring);
void evalfield(const char* rule);
void deleteAll();
void modify(const char* name, const char* desc, const char* rule);
// modify with a new description (textIsDesc) or a new rule, the other part
// kept as the daemon has it.
void modifyKeeping(const char* name, const char* text, bool textIsDesc);
void getallforobject(QZwObjectId oid);
void membershipTest(const char* rule, const std::vector<QZwObjectId>& oids);

// Whether a format for getinfo takes at most name, size, description and rule
// (conversions %s, %d, %s, %s in that order, with flags, width, precision).
bool getinfoFormatFits(const char* format);

// The default field format n (4 to 9) of the command f.
const char* defaultFormat(int n);
