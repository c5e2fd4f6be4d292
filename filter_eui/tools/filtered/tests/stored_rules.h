// A filter file's rules as the filter library's access layer gives them
// back to the programs that use them: listed in the file's order, each read
// by its name with its description and its content.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zrfilterapi.h"

namespace filteredtest {

struct StoredRule {
    std::string name;
    bool described = false;   // the library gave a description
    std::string description;
    std::string content;
    // As the library gave it, for the calls that take it so.
    const char* descriptionOrNull() const { return described ? description.c_str() : nullptr; }
};

// Every rule of the file, or a failure naming what the library refused.
inline ::testing::AssertionResult readStoredRules(const std::string& path, std::vector<StoredRule>* out) {
    out->clear();
    FilterRuleNode* list = nullptr;
    if (zrFilterListRules(path.c_str(), &list) != ZRFILTER_OK)
        return ::testing::AssertionFailure() << path << ": the rules are not listed";
    ::testing::AssertionResult r = ::testing::AssertionSuccess();
    for (FilterRuleNode* n = list; n && r; n = n->next) {
        std::vector<char> content(kFilterChunk);
        int size = kFilterChunk;
        FilterRule rule{n->name, nullptr};
        if (zrFilterGetRule(&rule, path.c_str(), content.data(), &size, 0) != ZRFILTER_OK) {
            r = ::testing::AssertionFailure() << path << ": " << n->name << " is not read";
            continue;
        }
        out->push_back({n->name, rule.description != nullptr, rule.description ? rule.description : "",
                        content.data()});
        std::free(rule.description);
    }
    zrFilterFreeRuleList(list);
    return r;
}

inline std::vector<std::string> namesOf(const std::vector<StoredRule>& rules) {
    std::vector<std::string> out;
    for (const StoredRule& r : rules) out.push_back(r.name);
    return out;
}

}  // namespace filteredtest
