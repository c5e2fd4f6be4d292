// The commands F and P: an outstring printed under the control of a field
// file (pairs of a field or rule line and a value line, for one object) or
// of a value file (one value line per printing, without an object).
#pragma once

#include <string>
#include <vector>

// A value line split at the separator. A separator right after a backslash
// belongs to the value (the backslash goes); empty values are absent (null).
// Returns a malloc'd array of count malloc'd texts (or nulls).
char** splitValues(const char* text, char separator, int* count);

// selectionName null: the value file of P. separator: its first character is
// the separator ("" or null: no splitting). defaults: default values, or null.
void processFile(const char* selectionName, const char* path, const char* outstring, const char* separator,
                 const char* defaults);
