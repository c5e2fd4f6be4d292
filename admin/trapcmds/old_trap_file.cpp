/*
 * Splits a trap file's text into enterprises, traps and the comment lines of both sections.
 * Enterprise lines run up to the one named ENTERPRISES, and trap lines follow. Entries are
 * appended to the result, so it should start empty, and those read before a bad line remain in it.
 */
#include "old_trap_file.h"

#include <cstdlib>
#include <sstream>

#include "trap_format_text.h"

namespace {

std::string withoutEnd(const std::string& line)
{
    size_t n = line.size();
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        --n;
    return line.substr(0, n);
}

bool parseTrapLine(const std::string& raw, OldTrap& t)
{
    std::string line = withoutEnd(raw);
    std::istringstream in(line);
    for (auto& w : t.words) {
        if (!(in >> w))
            return false;
    }
    // If the last word ends the line, tellg gives -1, which becomes npos; the quote is then not
    // found and the line is refused. Otherwise only blanks may stand between that word and the
    // quote.
    size_t pos = static_cast<size_t>(in.tellg());
    size_t open = line.find('"', pos);
    if (open == std::string::npos || line.find_first_not_of(" \t", pos) != open)
        return false;
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos)
        return false;
    t.text = line.substr(open, close - open + 1);
    t.marker = line.back();
    return true;
}

}  // namespace

bool OldTrap::sameTrap(const OldTrap& o) const
{
    // The fourth word is compared as a number, so "007" equals "7"; the other two must match as
    // text.
    return words[1] == o.words[1] && words[2] == o.words[2] &&
           std::strtoul(words[3].c_str(), nullptr, 10) == std::strtoul(o.words[3].c_str(), nullptr, 10);
}

std::string OldTrap::line() const
{
    std::string s;
    for (const auto& w : words)
        s += w + " ";
    s += text + " " + marker + "\n";
    for (const auto& c : continuation)
        s += c;
    return s;
}

bool readOldTrapFile(const std::string& text, bool storeMarkerLine, OldTrapFile& out,
                     std::string* why)
{
    std::vector<std::string> lines = splitLines(text);
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        if (lines[i][0] == '#') {
            out.enterpriseComments.push_back(lines[i]);
            continue;
        }
        std::istringstream in(lines[i]);
        OldEnterprise e;
        in >> e.name >> e.id;
        bool last = e.name == "ENTERPRISES";
        if (!last || storeMarkerLine)
            out.enterprises.push_back(e);
        if (last) {
            ++i;
            break;
        }
    }
    while (i < lines.size()) {
        const size_t lineNo = i + 1;
        if (lines[i][0] == '#') {
            out.trapComments.push_back(lines[i++]);
            continue;
        }
        OldTrap t;
        if (!parseTrapLine(lines[i++], t)) {
            if (why)
                *why = "line " + std::to_string(lineNo) + " is not a trap line";
            return false;
        }
        // A '-' marker takes the next line and '!' the next three, unparsed, even if they begin
        // with '#'. At the end of the text fewer are accepted.
        size_t follow = t.marker == '-' ? 1 : t.marker == '!' ? 3 : 0;
        for (size_t k = 0; k < follow && i < lines.size(); ++k)
            t.continuation.push_back(lines[i++]);
        out.traps.push_back(t);
    }
    return true;
}
