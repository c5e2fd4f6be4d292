// The whole check of a rule-set text.
#include "rulesetcheck.h"

#include <map>
#include <vector>

#include "corrstore.h"
#include "zrtoken.h"

namespace {

// Checks a rule-set text and returns the first fault found with its line number, or a default
// RuleSetFault when there is none. Records are pairs of lines, a header and its data; of the data
// line only presence and length are checked. Line lengths and pairing come first, then each
// header, and links last, because a link may name a record further down.
constexpr size_t kLongestLine = 9999;

// What the link pass needs of a header once the tokenizer is gone; the line lets a bad link be
// reported where it stands.
struct Record {
    int line;  // of its header
    std::string kind;
    std::vector<std::string> links;
};

RuleSetFault fault(int line, std::string reason) { return RuleSetFault{line, std::move(reason)}; }

}  // namespace

RuleSetFault checkRuleSetText(const std::string& text) {
    if (text.empty()) return fault(1, "the file is empty: it holds no rule set");
    std::vector<std::string> lines;
    // A final newline adds no empty line: "a\nb\n" gives two lines. Empty lines elsewhere count
    // and shift the pairing.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > kLongestLine)
            return fault(int(i) + 1, "the line has " + std::to_string(lines[i].size()) + " characters, more than " +
                                         std::to_string(kLongestLine));
    if (lines.size() % 2 != 0)
        return fault(int(lines.size()), "the last record is cut short: its data line is missing");

    std::vector<Record> records;
    std::map<std::string, size_t> byTag;  // the first record of a tag, as links resolve
    for (size_t i = 0; i < lines.size(); i += 2) {
        const int line = int(i) + 1;
        zrcString header(lines[i].c_str());
        zrTokenizer t(header);
        zrcString tag, kind;
        t.nextToken(tag);
        t.skipToken();
        t.nextToken(kind);
        t.skipToken();
        if (tag.length() == 0) return fault(line, "the header line holds no tag");
        if (kind.length() == 0) return fault(line, "the header line holds no kind name");
        if (!knownDnodeKind(kind)) return fault(line, std::string("unknown kind name '") + kind.c_str() + "'");
        if (records.empty() && !(kind == "RuleSet"))
            return fault(line, std::string("the first record is a ") + kind.c_str() + ", not a RuleSet");
        Record r{line, kind.c_str(), {}};
        for (;;) {
            zrcString link;
            t.nextToken(link);
            if (link.length() == 0) break;
            r.links.emplace_back(link.c_str(), size_t(link.length()));
            t.skipToken();
        }
        // The size is this record's index only because it is read before the push_back below.
        // emplace leaves an earlier entry for the same tag in place.
        byTag.emplace(std::string(tag.c_str(), size_t(tag.length())), records.size());
        records.push_back(std::move(r));
    }
    for (const Record& r : records)
        for (const std::string& text : r.links) {
            DnodeLink link{zrcString(text.c_str())};
            const std::string tag(link.text().c_str(), size_t(link.text().length()));
            auto target = byTag.find(tag);
            if (target == byTag.end()) return fault(r.line, "the link '" + text + "' names no record");
            const std::string& kind = records[target->second].kind;
            // Slots up to the part count pass: with 2 parts, slot 2 is accepted and slot 3 is a
            // fault.
            if (link.slot() > dnodeKindParts(zrcString(kind.c_str())))
                return fault(r.line, "the link '" + text + "' names part " + std::to_string(link.slot()) + " of a " +
                                         kind + ", which has " + std::to_string(dnodeKindParts(zrcString(kind.c_str()))));
        }
    return RuleSetFault{};
}
