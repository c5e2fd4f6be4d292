// The definition reader: one definition line of the rule dialog read back
// into what the definition dialog shows for it. It reads the line itself,
// character by character, without the rule parser, and reports no errors: a
// line of another shape gives whatever the steps take from it.
#pragma once

#include <string>
#include <vector>

struct DefinitionView {
    int kind = 0;                     // 0 object list, 1 attribute, 2 Kohort rule, 3 subnet
    std::vector<std::string> nodes;   // object list
    std::string text;                 // subnet, or the Kohort name as written
    // Attribute: nothing below is meant when hasComparison is false.
    bool hasComparison = false;
    char type = 0;                    // first letter of the header: B, I, L or S
    std::string field;
    std::string value;                // integer text, string value or enumeration name
    bool boolTrue = false;
    std::string comparison;           // the comparison menu's button label
};

DefinitionView readDefinition(const std::string& line);
