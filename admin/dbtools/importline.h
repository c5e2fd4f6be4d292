// Splitting one line of an import file into its fields.
#pragma once

#include <string>
#include <vector>

// A field of a line; an over-long one keeps its place but holds nothing.
struct ImportField {
    std::string text;
    bool ignored = false;
};

enum { kImportMaxFields = 1024, kImportMaxText = 255 };

// Splits at every delimiter: two in a row give an empty field, one at the
// end adds none, spaces belong to the field. A field longer than
// kImportMaxText is reported on standard error; followed by a delimiter it
// keeps its place (ignored), as the last field it is left out.
std::vector<ImportField> SplitImportLine(const std::string& line, char delimiter, bool heading);
