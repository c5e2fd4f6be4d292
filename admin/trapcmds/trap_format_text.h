// Trap configuration text as the merge tool sees it: header lines that start
// a trap format, their keys, and the merge of a newer file into an installed
// one.
#pragma once

#include <string>
#include <vector>

// A header: at least four words, not a comment, the second word "{" digits
// and dots "}". Its key is words 2 to 4 joined by single blanks.
bool trapFormatHeader(const std::string& line, std::string* key);

struct TrapMergeResult {
    std::string text;   // the merged installed file
    int modified = 0;
    int added = 0;
};

// Lines are kept whole with their line ends. The formats of newer that the
// installed file also has take over newer's event class, slot mapping and
// description; the others are appended after a trailer naming program.
// False when newer holds no header.
bool mergeTrapFormats(const std::vector<std::string>& installed,
                      const std::vector<std::string>& newer, const std::string& program,
                      TrapMergeResult& out);

// Splits text into lines, each with its line end (the last may lack one).
std::vector<std::string> splitLines(const std::string& text);
