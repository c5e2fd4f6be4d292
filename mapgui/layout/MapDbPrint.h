// Listings of the map database's records, and the captions of their state
// words, compound status schemes and access levels.
#pragma once

#include "layout/MapDbRecords.h"

// A verbose block, or one listing line.
void printMapInfo(const mapinfo* record, int verbose);
void printObjInfo(const objinfo* record, int verbose);
void printSubmapInfo(const submapinfo* record, int verbose);
void printSymInfo(const syminfo* record, int verbose);
// Captions of the set flags, in a static buffer.
const char* mapStateText(unsigned int state);
const char* submapStateText(unsigned int state);
const char* symStateText(unsigned int state);
// Always the empty text.
const char* objStateText(unsigned int state);
// In a static buffer of 80 bytes.
const char* compoundSchemeText(int scheme);
const char* mapPermissionText(int accessLevel, int longForm);
