// How the filter-file layer reads its format: searches that respect the
// characters of the process's multibyte encoding, rules, their descriptions
// and contents, and the chunks a file is read in.
#pragma once

#include <string>

namespace zrfilter {

constexpr const char* kName = "RuleName=";
constexpr const char* kDescription = "RuleDescription=";
constexpr const char* kContent = "RuleContent=";
constexpr size_t kKeywordLength = 37;  // the three keywords

// The first occurrence of what in text[from, end) that starts on a character
// boundary, or npos.
size_t findText(const std::string& text, const std::string& what, size_t from = 0, size_t end = std::string::npos);

// The start of the rule of that name ("RuleName=" + name + line feed; an
// empty name finds any rule) at or after from, or npos.
size_t findRule(const std::string& text, const std::string& name, size_t from = 0);

// The end of the rule that starts at start: the next rule start, or the end.
size_t ruleEnd(const std::string& text, size_t start);

// The description of the rule in [start, end); false when it has none.
bool ruleDescription(const std::string& text, size_t start, size_t end, std::string* out);

// The content of the rule in [start, end), its last character dropped.
std::string ruleContent(const std::string& text, size_t start, size_t end);

// The first blank-delimited word after "RuleName=".
std::string ruleWord(const std::string& text, size_t start);

// A chunk holds twice the largest rule the layer writes: a rule at that
// limit, its line feeds and the start of the next rule always fit, so every
// rule written reads back (one chunk of the limit would not hold them).
constexpr size_t kReadChunk = 2 * 122880;

// Reads a file in chunks that never split a rule shorter than a chunk: every
// chunk but the last ends right in front of a rule start.
class ChunkReader {
public:
    explicit ChunkReader(int fd) : fd_(fd) {}
    // The next chunk into out: 0, or the status (2 read error, 24 a rule of
    // a chunk or more). atEnd() tells whether it was the last.
    int next(std::string& out);
    bool atEnd() const { return atEnd_; }

private:
    int fd_;
    bool atEnd_ = false;
};

// Writes all of data to fd: false on any failure.
bool writeAll(int fd, const std::string& data);

}  // namespace zrfilter
