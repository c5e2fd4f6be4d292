/*
 * Merges the trap formats of a newer file into the lines of an installed one. Formats are matched
 * by the key that trapFormatHeader takes from a header line. A matched format keeps its place and
 * header line while readParts and mergeBody swap in the newer event class, slot mapping and
 * description; formats found only in the newer file follow after a trailer. Lines carry their own
 * line ends, as splitLines leaves them, so text is built by plain concatenation.
 */
#include "trap_format_text.h"

#include <cctype>
#include <set>
#include <sstream>

namespace {

std::string firstWord(const std::string& line)
{
    std::istringstream in(line);
    std::string w;
    in >> w;
    return w;
}

bool startsWith(const std::string& line, const char* head)
{
    return line.compare(0, std::char_traits<char>::length(head), head) == 0;
}

// What a newer format brings to the merge; a part that was not there, or has
// been written already, is empty.
struct NewerParts {
    std::string eventClass;
    std::string slotMapping;
    std::string description;
};

// The block from lines[i] through the first line that begins with end.
std::string takeBlock(const std::vector<std::string>& lines, size_t& i, const char* end)
{
    // The first line is taken unchecked and i ends just past the closing line. If no line begins
    // with end, the block runs through the last line.
    std::string block = lines[i++];
    while (i < lines.size()) {
        block += lines[i];
        if (startsWith(lines[i++], end))
            break;
    }
    return block;
}

// The index of the first header with the key, or lines.size().
size_t findFormat(const std::vector<std::string>& lines, const std::string& key)
{
    std::string k;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (trapFormatHeader(lines[i], &k) && k == key)
            return i;
    }
    return lines.size();
}

// Collects the parts between this header and the next. The first of each kind wins, and other
// lines are passed over, so they never reach a matched installed format.
NewerParts readParts(const std::vector<std::string>& lines, size_t header)
{
    NewerParts p;
    size_t i = header + 1;
    while (i < lines.size() && !trapFormatHeader(lines[i], nullptr)) {
        std::string w = firstWord(lines[i]);
        if (w == "EVENT_CLASS") {
            if (p.eventClass.empty())
                p.eventClass = lines[i];
            ++i;
        } else if (w == "BEGIN_SLOT_MAPPING") {
            std::string b = takeBlock(lines, i, "END_SLOT_MAPPING");
            if (p.slotMapping.empty())
                p.slotMapping = b;
        } else if (w == "SDESC") {
            std::string b = takeBlock(lines, i, "EDESC");
            if (p.description.empty())
                p.description = b;
        } else {
            ++i;
        }
    }
    return p;
}

// Clearing the part after writing it keeps a later call from writing it twice; an empty part adds
// nothing.
void flush(std::string& out, std::string& part)
{
    out += part;
    part.clear();
}

// Writes the installed format's body from lines[i] with the newer parts in
// place; i ends at the next header.
void mergeBody(const std::vector<std::string>& lines, size_t& i, NewerParts p, std::string& out)
{
    while (i < lines.size() && !trapFormatHeader(lines[i], nullptr)) {
        std::string w = firstWord(lines[i]);
        if (w == "EVENT_CLASS") {
            out += p.eventClass.empty() ? lines[i] : p.eventClass;
            p.eventClass.clear();
            ++i;
        } else if (w == "BEGIN_SLOT_MAPPING") {
            // A newer event class that the installed body has not shown by now goes in ahead of
            // the slot mapping. The SDESC branch does the same for both parts, giving the order
            // class, mapping, description.
            flush(out, p.eventClass);
            if (p.slotMapping.empty()) {
                // Only the opening line is copied here; the rest of the installed block passes
                // through the last branch line by line.
                out += lines[i++];
            } else {
                // The returned text is dropped: the call only moves i past the installed block
                // that the newer one replaces.
                takeBlock(lines, i, "END_SLOT_MAPPING");
                flush(out, p.slotMapping);
            }
        } else if (w == "SDESC") {
            flush(out, p.eventClass);
            flush(out, p.slotMapping);
            if (p.description.empty()) {
                out += lines[i++];
            } else {
                takeBlock(lines, i, "EDESC");
                flush(out, p.description);
            }
        } else {
            out += lines[i++];
        }
    }
    // Parts for which the installed body had no place are added at its end, before the next
    // header.
    flush(out, p.eventClass);
    flush(out, p.slotMapping);
    flush(out, p.description);
}

}  // namespace

bool trapFormatHeader(const std::string& line, std::string* key)
{
    if (line.empty() || line[0] == '#')
        return false;
    std::istringstream in(line);
    std::string w[4];
    for (auto& word : w) {
        if (!(in >> word))
            return false;
    }
    const std::string& oid = w[1];
    if (oid.size() < 2 || oid.front() != '{' || oid.back() != '}')
        return false;
    for (size_t i = 1; i + 1 < oid.size(); ++i) {
        if (!isdigit(static_cast<unsigned char>(oid[i])) && oid[i] != '.')
            return false;
    }
    if (key)
        *key = w[1] + " " + w[2] + " " + w[3];
    return true;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The line end stays with its line; a last line without one is kept as it is.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

bool mergeTrapFormats(const std::vector<std::string>& installed,
                      const std::vector<std::string>& newer, const std::string& program,
                      TrapMergeResult& out)
{
    std::vector<std::string> keys;   // newer's, in its order
    std::set<std::string> pending;
    std::string key;
    for (const auto& line : newer) {
        // A key repeated in newer is listed once, and findFormat later picks its first occurrence.
        if (trapFormatHeader(line, &key) && pending.insert(key).second)
            keys.push_back(key);
    }
    if (keys.empty())
        return false;

    TrapMergeResult r;
    size_t i = 0;
    while (i < installed.size()) {
        // Erasing the key means that only the first installed format with it is merged. A second
        // one is copied unchanged, and the key is no longer pending for the loop that adds new
        // formats.
        if (trapFormatHeader(installed[i], &key) && pending.erase(key)) {
            r.text += installed[i++];
            mergeBody(installed, i, readParts(newer, findFormat(newer, key)), r.text);
            ++r.modified;
        } else {
            r.text += installed[i++];
        }
    }
    // A last line without its line end must not run into the trailer.
    if (!r.text.empty() && r.text.back() != '\n')
        r.text += '\n';
    r.text += "###\n###     T h e s e   e n t r i e s   a d d e d   b y   " + program + "\n###\n";
    for (const auto& k : keys) {
        if (!pending.count(k))
            continue;
        size_t j = findFormat(newer, k);
        r.text += newer[j++];
        // Everything up to the next header belongs to the format, including comment lines in
        // between.
        while (j < newer.size() && !trapFormatHeader(newer[j], nullptr))
            r.text += newer[j++];
        ++r.added;
    }
    out = r;
    return true;
}
