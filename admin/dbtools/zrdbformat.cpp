// zrdbformat: writes a report of the object database from a format file:
// selection rules, the fields read for each object, sorting and grouping,
// and header, group and footer lines with variables replaced.
#include <strings.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "qzwdb.h"
#include "zrdbdevelopmentfunctions.h"
#include "zrdbrecords.h"
#include "zrdbselect.h"
#include "zrsec.h"

namespace {

enum Kind {
    kComment, kSelectRule, kSelectField, kOutput, kTable, kDatabase, kHeader, kFooter, kGroupBy, kGroupHeader,
    kGroupsPreamble, kSortBy, kGroupFooter, kUnknown
};

Kind classify(const std::string& line, bool withCounted) {
    if (!line.empty() && line[0] == '#') return kComment;
    const std::string key = line.substr(0, line.find(':'));
    static const std::pair<const char*, Kind> keys[] = {
        {"COMMENT", kComment},         {"SELECTRULE", kSelectRule},   {"SELECTFIELD", kSelectField},
        {"OUTPUT", kOutput},           {"TABLE", kTable},             {"DATABASE", kDatabase},
        {"HEADER", kHeader},           {"FOOTER", kFooter},           {"GROUPBY", kGroupBy},
        {"GROUPHEADER", kGroupHeader}, {"GROUPSPREAMBLE", kGroupsPreamble}, {"SORTBY", kSortBy},
        {"GROUPFOOTER", kGroupFooter}};
    for (const auto& k : keys)
        if (key == k.first) {
            if (!withCounted && (k.second == kTable || k.second == kDatabase)) return kUnknown;
            return k.second;
        }
    return kUnknown;
}

struct ObjectGroup {
    std::string name;
    bool named = false;
    std::vector<QZwObjectId> ids;
};

struct FormatReport {
    std::vector<SelectRule> rules;
    std::vector<FieldSpec> fields;
    FieldSpec sortField;
    FieldSpec groupField;
    bool sort = false;
    std::map<Kind, std::vector<std::string>> lines;
};

// Asked for (-h), the usage ends the tool well; for any other command line
// it cannot read (none at all included), with 1.
[[noreturn]] void usage(const char* program, int status = 1) {
    fputs("\nUsage: ", stderr);
    fprintf(stderr, "%s [[-f  [<input file>]]", program);
    fputs("\n\t\t   [-h]]\n\n", stderr);
    exit(status);
}

// Every occurrence, scanning once from the left; the inserted text is not
// searched again.
std::string ReplaceAll(const std::string& line, const std::string& pattern, const std::string& text) {
    if (pattern.empty()) return line;
    std::string out;
    size_t at = 0;
    for (size_t hit = line.find(pattern); hit != std::string::npos; hit = line.find(pattern, at)) {
        out.append(line, at, hit - at);
        out += text;
        at = hit + pattern.size();
    }
    return out + line.substr(at);
}

// "label:[through:]field name" after the keyword.
FieldSpec parseFieldLine(const std::string& line) {
    FieldSpec item;
    std::string rest = line.substr(PositionAfterColon(line.c_str()));
    size_t colon = rest.find(':');
    item.SetVariable(rest.substr(0, colon).c_str());
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    for (size_t c = rest.find(':'); c != std::string::npos; c = rest.find(':')) {
        item.SetThroughFieldId(QZwDbFieldNameToFieldId(rest.substr(0, c).c_str()));
        rest.erase(0, c + 1);
    }
    item.SetFieldName(rest.c_str());
    if (strcasecmp(rest.c_str(), "object id") == 0) {
        item.SetFieldId(0);
        item.SetFieldType(1);
        return item;
    }
    QZwFieldId id = QZwDbFieldNameToFieldId(rest.c_str());
    if (id == 0) {
        fprintf(stderr, "\n\tFieldID Not Found: '%s' returned %d", rest.c_str(), 0);
        fputs("\n\tSuggestion:  Check spelling of the field or edit files under", stderr);
        fputs("\n\t             \\usr\\qz\\fields to define a new field.  Then run", stderr);
        fputs("\n\t             qzw_fields to load the new field in the database.", stderr);
        ExitTool(1);
    }
    item.SetFieldId(id);
    item.SetFieldType(GetFieldType(id));
    return item;
}

// The object a field is read from: the entry itself, or the one its through
// field names (0 when it names none).
QZwObjectId objectFor(const FieldSpec& item, QZwObjectId id) {
    if (!item.GetThroughFieldId()) return id;
    const char* t = GetFieldValueText(id, item.GetThroughFieldId());
    return t ? static_cast<QZwObjectId>(atoi(t)) : 0;
}

std::string valueOf(const FieldSpec& item, QZwObjectId id) {
    const char* t = GetFieldValueText(objectFor(item, id), item.GetFieldId());
    return t ? t : "";
}

long part(const std::string& s, int n) {
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = s.find('.', start);
        if (start == std::string::npos) return 0;
        ++start;
    }
    return atol(s.c_str() + start);
}

int CompareAddrs(const std::string& a, const std::string& b) {
    for (int i = 0; i < 4; ++i) {
        long x = part(a, i), y = part(b, i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

int CompareObjects(const std::string& a, const std::string& b) { return strcmp(a.c_str(), b.c_str()); }

std::string replaceCounts(std::string line, long match, long fail, long total) {
    line = ReplaceAll(line, "${NUMMATCH}", std::to_string(match));
    line = ReplaceAll(line, "${NUMFAIL}", std::to_string(fail));
    return ReplaceAll(line, "${TOTAL_OBJECTS}", std::to_string(total));
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    int authorized = 0;
    int status = 0;
    zrs_isClientAuthorized("zrdbformat", "x", &authorized, &status);
    if (status != 0 || authorized == 0) {
        fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", "zrdbformat");
        fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
        zrs_deleteSecContext();
        exit(1);
    }
    const std::string program = std::string(argv[0]).substr(0, 254);
    if (argc == 2 && strcmp(argv[1], "-h") == 0) usage(program.c_str(), 0);
    if ((argc != 3 && argc != 5) || strcmp(argv[1], "-f") != 0) usage(program.c_str());
    const std::string path = argv[2];
    long start = 0, end = 999999;
    if (argc == 5) {
        start = atol(argv[3]);
        end = atol(argv[4]);
        if (start == -1 || end == -1) {
            start = 0;
            end = 999999;
        }
    }

    std::vector<std::string> fileLines;
    {
        std::ifstream in(path);
        if (!in) {
            fprintf(stderr, "\n\tFile Access Error:\n\tFile '%s' does not exist.", path.c_str());
            exit(1);
        }
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            if (!line.empty() && classify(line, true) == kUnknown)
                fprintf(stderr, "\n\tError.\tCannot decipher line purpose of line %d:%s", number, line.c_str());
            ++number;
            fileLines.push_back(line);
        }
    }
    CheckObjectDatabase(InitObjectDatabase());
    CheckCollectionDaemon();

    FormatReport report;
    for (size_t n = 0; n < fileLines.size(); ++n) {
        const std::string& line = fileLines[n];
        if (line.empty()) continue;
        Kind kind = classify(line, false);
        switch (kind) {
        case kSelectRule: {
            SelectRule r;
            report.rules.push_back(*ParseSelectRule(&r, line.c_str()));
            break;
        }
        case kSelectField: report.fields.push_back(parseFieldLine(line)); break;
        case kGroupBy: report.groupField = parseFieldLine(line); break;
        case kSortBy:
            report.sortField = parseFieldLine(line);
            report.sort = true;
            break;
        case kHeader: case kFooter: case kGroupHeader: case kGroupsPreamble: case kGroupFooter: case kOutput:
            report.lines[kind].push_back(line.substr(PositionAfterColon(line.c_str())));
            break;
        case kUnknown:
            fprintf(stderr, "\n\tError.\tCannot decipher line purpose of line %d:%s", static_cast<int>(n),
                    line.c_str());
            break;
        default: break;
        }
    }
    QZwObjectIdList* list = SelectObjects(report.rules.data(), static_cast<int>(report.rules.size()));
    std::vector<QZwObjectId> entries = list && list->count > 0
                                           ? std::vector<QZwObjectId>(list->object_ids, list->object_ids + list->count)
                                           : std::vector<QZwObjectId>{};
    const long matched = CountMatched(list), failed = CountFailed(list), total = list ? list->count : 0;
    if (list) QZwDbFreeObjectIdList(list);

    for (const std::string& l : report.lines[kHeader])
        printf("\n%s", replaceCounts(l, matched, failed, total).c_str());

    const size_t selected = static_cast<size_t>(std::find(entries.begin(), entries.end(), EXCLUDED_ID) - entries.begin());
    if (report.sort) {
        const FieldSpec& s = report.sortField;
        std::vector<std::pair<std::string, QZwObjectId>> keyed;
        for (size_t i = 0; i < selected; ++i) keyed.emplace_back(valueOf(s, entries[i]), entries[i]);
        const bool byAddress = strcmp(s.GetFieldName(), "IP Address") == 0;
        std::stable_sort(keyed.begin(), keyed.end(), [byAddress](const auto& a, const auto& b) {
            return (byAddress ? CompareAddrs(a.first, b.first) : CompareObjects(a.first, b.first)) < 0;
        });
        for (size_t i = 0; i < selected; ++i) entries[i] = keyed[i].second;
    }
    std::vector<ObjectGroup> groups;
    if (report.groupField.GetFieldId() != 0) {
        std::map<std::string, std::vector<QZwObjectId>> byName;
        for (size_t i = 0; i < selected; ++i) byName[valueOf(report.groupField, entries[i])].push_back(entries[i]);
        for (auto& g : byName) groups.push_back({g.first, true, g.second});
    } else {
        groups.push_back({"", false, entries});
    }
    auto groupLine = [&](const std::string& l, const ObjectGroup& g) {
        return ReplaceAll(replaceCounts(l, static_cast<long>(g.ids.size()), failed, total), "${GROUPNAME}", g.name);
    };
    for (const ObjectGroup& g : groups) {
        for (const std::string& l : report.lines[kGroupsPreamble]) printf("\n%s", groupLine(l, g).c_str());
        fputs("\n", stdout);
    }
    for (const ObjectGroup& g : groups) {
        for (const std::string& l : report.lines[kGroupHeader]) printf("\n%s", groupLine(l, g).c_str());
        fputs("\n", stdout);
        for (long i = start; i < static_cast<long>(g.ids.size()) && i < end; ++i) {
            QZwObjectId id = g.ids[static_cast<size_t>(i)];
            if (id == EXCLUDED_ID) continue;
            std::vector<std::string> out = report.lines[kOutput];
            for (const FieldSpec& f : report.fields) {
                const std::string value = valueOf(f, id);
                const std::string pattern = std::string("${") + f.GetVariable() + "}";
                for (std::string& l : out) l = ReplaceAll(l, pattern, value);
            }
            for (const std::string& l : out) printf("%s\n", l.c_str());
        }
        for (const std::string& l : report.lines[kGroupFooter]) printf("\n%s", groupLine(l, g).c_str());
        fputs("\n", stdout);
    }
    for (const std::string& l : report.lines[kFooter])
        printf("\n%s", replaceCounts(l, matched, failed, total).c_str());
    fputs("\n\n", stdout);
    fflush(stdout);
    ExitTool();
}
