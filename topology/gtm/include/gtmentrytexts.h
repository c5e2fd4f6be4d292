// The texts of the entry console: exported name tables of the entry module.
#pragma once

extern const char* const tableIdName[15];
extern const char* const gtmNotifName[14];
extern const char* const nameBindingName[8];
extern const char* const vertexDefFieldName[13];
extern const char* const simpleConnDefFieldName[15];
extern const char* const ulConnDefFieldName[17];
extern const char* const arcDefFieldName[16];
extern const char* const UlArcDefFieldName[23];
extern const char* const graphDefFieldName[12];
extern const char* const membersDefFieldName[9];
extern const char* const maGraphDefFieldName[12];
extern const char* const aaGraphDefFieldName[10];
extern const char* const aGraphDefFieldName[12];
extern const char* const addMembDefFieldName[11];
extern const char* const sapDefFieldName[7];
extern const char* const trapDefFieldName[15];
extern const char* const allDefFieldName[1];
extern const char* const ts_sapDefFieldName[7];

// The attribute names of a table in slot order; null for an id outside 0 to 14.
const char* const* attributeNames(int tableId);
