/*
 * Walks a line from delimiter to delimiter and collects the pieces in order until the line or the
 * room for fields runs out.
 */
#include "importline.h"

#include <cstdio>

std::vector<ImportField> SplitImportLine(const std::string& line, char delimiter, bool heading) {
    std::vector<ImportField> fields;
    size_t start = 0;
    // "a,,b" gives three fields, while "a," gives one: after the comma start equals the size and
    // the loop ends.
    while (start < line.size()) {
        size_t end = line.find(delimiter, start);
        bool last = end == std::string::npos;
        std::string text = line.substr(start, last ? std::string::npos : end - start);
        ImportField f;
        if (text.size() > kImportMaxText) {
            if (heading)
                fprintf(stderr,
                        "\nError: Column heading '%s' exceeds column heading length of 256 characters. Value will "
                        "be ignored.\n",
                        text.c_str());
            else
                fprintf(stderr,
                        "\nError: Field value '%s' exceeds field length of 256 characters. Value will be ignored.\n",
                        text.c_str());
            if (last) break;
            f.ignored = true;
        } else {
            f.text = text;
        }
        fields.push_back(f);
        // Tested after the push, so field 1024 is kept and the rest of the line is dropped without
        // a message.
        if (fields.size() >= kImportMaxFields || last) break;
        start = end + 1;
    }
    return fields;
}
