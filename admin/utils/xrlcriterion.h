// A selection criterion of xrldelete: attribute, operator and value, and
// whether a descriptor line of a stanza meets it.
#pragma once

#include <cstdio>
#include <string>

struct XrlCriterion {
    std::string attribute;
    std::string op;     // "=" or "LIKE"; anything else matches nothing
    std::string value;  // without its quotes

    static XrlCriterion parse(const std::string& text);
    bool known() const { return op == "=" || op == "LIKE"; }
    // debug, when given, receives the LIKE pattern line.
    bool matches(const std::string& line, FILE* debug) const;
};
