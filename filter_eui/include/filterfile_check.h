// A filter file read as the operator wrote it: what in it the access layer
// would pass over or read otherwise than it looks, by line, and which rules
// must not be listed as though they were whole.
#pragma once

#include <set>
#include <string>
#include <vector>

struct FilterFileProblem {
    int line = 0;         // from 1
    std::string rule;     // the rule it is in; empty for text outside any rule
    std::string what;     // what is wrong, in the operator's words
};

struct FilterFileCheck {
    std::vector<FilterFileProblem> problems;   // in file order
    std::set<std::string> badRules;            // names whose rule does not parse
};

// Checks the text of a filter file: text in front of the first rule, a name
// line that holds more than the name, a rule without content or whose
// content fails the filter language's syntax check, text inside a rule that
// is no field of it, and a name given twice.
FilterFileCheck checkFilterText(const std::string& text);

// The same for the file at path; a file that cannot be read has no problems
// here (the access layer reports it).
FilterFileCheck checkFilterFile(const std::string& path);

// "line N: what" lines, at most limit of them, then how many more there are.
std::string describeProblems(const FilterFileCheck& check, size_t limit = 20);
