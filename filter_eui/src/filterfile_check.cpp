// Reads a filter file the way the access layer does (rules start at
// "RuleName=", the name is the first word after it, the content runs from
// "RuleContent=" to the next "RuleDescription=" or the rule's end) and says
// where that reading differs from what the file seems to say.
#include "filterfile_check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "bnf_parser.h"
#include "filter_lang.h"

namespace {

const std::string kName = "RuleName=";
const std::string kDescription = "RuleDescription=";
const std::string kContent = "RuleContent=";
// The access layer's longest name.
const size_t kMaxName = 127;

int lineAt(const std::string& text, size_t offset) {
    // Lines count from 1: the result is one more than the number of line feeds before the offset.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// True for an empty string too, so a file with nothing ahead of its first rule raises no problem.
bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Whether a line inside the rule begins with one of its field keywords.
bool fieldLine(const std::string& line) {
    // The keyword must stand at the very start of the line; an indented one does not count as a
    // field.
    return line.compare(0, kDescription.size(), kDescription) == 0 ||
           line.compare(0, kContent.size(), kContent) == 0;
}

}  // namespace

FilterFileCheck checkFilterText(const std::string& text) {
    FilterFileCheck out;
    std::vector<size_t> starts;
    // The keyword is matched anywhere, even in the middle of a line or inside a rule's content,
    // and each match starts a new rule.
    for (size_t at = text.find(kName); at != std::string::npos; at = text.find(kName, at + 1)) starts.push_back(at);
    const size_t first = starts.empty() ? text.size() : starts.front();
    // Without any rule the whole text is checked here, so a file of stray text is reported and an
    // empty one is not.
    if (!blank(text.substr(0, first))) {
        size_t at = text.find_first_not_of(" \t\r\n");
        out.problems.push_back({lineAt(text, at), "", "text outside any rule is not read"});
    }
    std::map<std::string, int> seen;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t begin = starts[i];
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const std::string rule = text.substr(begin, end - begin);
        const int ruleLine = lineAt(text, begin);
        // The name line: the name alone up to its line feed, or the rule
        // cannot be found by its name again.
        size_t nameEnd = rule.find('\n');
        std::string nameLine = rule.substr(kName.size(), nameEnd == std::string::npos ? std::string::npos
                                                                                      : nameEnd - kName.size());
        size_t w = nameLine.find_first_not_of(" \t");
        // The name ends at the first blank, tab or carriage return. With none of these the length
        // is oversized and substr stops at the line's end.
        std::string name = w == std::string::npos ? "" : nameLine.substr(w, nameLine.find_first_of(" \t\r", w) - w);
        if (name.empty()) {
            out.problems.push_back({ruleLine, "", "a rule without a name"});
            // A nameless rule is reported but gets no entry in badRules, which is keyed by name;
            // its other checks are skipped.
            continue;
        }
        if (begin > 0 && text[begin - 1] != '\n')
            out.problems.push_back({ruleLine, name, "rule " + name + " starts inside a line"});
        bool bad = false;
        // Blanks before or after the name count, and so does the carriage return of a CRLF line
        // ending.
        if (nameLine != name) {
            out.problems.push_back({ruleLine, name, "the name line of rule " + name + " holds more than the name"});
            bad = true;
        } else if (name.size() > kMaxName) {
            out.problems.push_back({ruleLine, name, "the name of rule " + name.substr(0, 20) + "... is too long"});
            bad = true;
        }
        // The first rule of a name stays in the map, so a third copy also points to the line of
        // the first. A repeat is reported without making the name bad.
        auto again = seen.find(name);
        if (again != seen.end())
            out.problems.push_back({ruleLine, name,
                                    "rule " + name + " is given again; the one at line " +
                                        std::to_string(again->second) + " is used"});
        else
            seen[name] = ruleLine;
        // Lines between the name and the content that are no field.
        const size_t content = rule.find(kContent);
        size_t line = nameEnd == std::string::npos ? rule.size() : nameEnd + 1;
        // Only the part ahead of the content is checked line by line, since an expression may span
        // lines that begin with no keyword. Without content the whole rest of the rule is checked.
        const size_t fieldsEnd = content == std::string::npos ? rule.size() : content;
        while (line < fieldsEnd) {
            size_t next = rule.find('\n', line);
            std::string l = rule.substr(line, (next == std::string::npos ? rule.size() : next) - line);
            if (!blank(l) && !fieldLine(l))
                out.problems.push_back({lineAt(text, begin + line), name, "text in rule " + name + " is no field"});
            line = next == std::string::npos ? rule.size() : next + 1;
        }
        if (content == std::string::npos) {
            out.problems.push_back({ruleLine, name, "rule " + name + " has no RuleContent= line"});
            out.badRules.insert(name);
            continue;
        }
        const size_t from = content + kContent.size();
        // A description placed after the content ends the expression; otherwise it runs to the end
        // of the rule.
        size_t to = rule.find(kDescription, from);
        if (to == std::string::npos) to = rule.size();
        std::string expression = rule.substr(from, to - from);
        // Takes off the line feed that closes the content, so the parser sees the expression
        // alone.
        if (!expression.empty()) expression.pop_back();
        // A result of 1 means the expression was accepted. The position and text of an error are
        // fetched right after the call, before another rule is parsed.
        if (filter_check_text(name.c_str(), nullptr, expression.c_str(), nullptr) != 1) {
            int errLine = 1, column = 0, offset = 0;
            par_error_position(&errLine, &column, &offset);
            out.problems.push_back({lineAt(text, begin + content) + std::max(errLine, 1) - 1, name,
                                    "rule " + name + ": " + app_par_error_text()});
            bad = true;
        }
        if (bad) out.badRules.insert(name);
    }
    return out;
}

FilterFileCheck checkFilterFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, the same as a file without problems.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return checkFilterText(text.str());
}

std::string describeProblems(const FilterFileCheck& check, size_t limit) {
    std::string out;
    size_t shown = 0;
    for (const FilterFileProblem& p : check.problems) {
        if (shown == limit) break;
        out += "line " + std::to_string(p.line) + ": " + p.what + "\n";
        ++shown;
    }
    // With 12 problems and a limit of 10 the text ends in "and 2 more".
    if (check.problems.size() > shown)
        out += "and " + std::to_string(check.problems.size() - shown) + " more\n";
    return out;
}
