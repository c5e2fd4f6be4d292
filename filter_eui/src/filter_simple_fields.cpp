// The simple filter form's lines and entries: a stored simple filter loaded
// back into the fields, the list lines of enterprises and traps, and the
// object entry that Add to List takes.
#include <cctype>
#include <cstdio>

#include "filter_simple.h"
#include "regexp_check.h"

namespace {

// "d:m:y:h:m:s" into its date and time fields, "%02d:%02d:%02d" each.
void splitLogged(const char* logged, std::string& date, std::string& time) {
    // A null time leaves both strings as they are, so the form keeps whatever its fields started
    // with.
    if (!logged) return;
    int n[6] = {0, 0, 0, 0, 0, 0};
    // All six numbers must be read before either string is written, so a partial time changes
    // neither. "5:3:99:8:0:0" gives "05:03:99" and "08:00:00".
    if (std::sscanf(logged, "%d:%d:%d:%d:%d:%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6) return;
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", n[0], n[1], n[2]);
    date = text;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", n[3], n[4], n[5]);
    time = text;
}

// Takes a name that starts with a letter or underscore and holds at least one letter: "_a1"
// passes, "_1" does not.
bool hostName(const std::string& t) {
    if (t.empty()) return false;
    unsigned char first = static_cast<unsigned char>(t[0]);
    if (!(std::isalpha(first) || first == '_')) return false;
    bool letter = false;
    for (unsigned char c : t) {
        if (std::isalpha(c))
            letter = true;
        else if (!(std::isdigit(c) || c == '-' || c == '.' || c == '_'))
            return false;
    }
    return letter;
}

}  // namespace

std::string simpleEnterpriseLine(const std::string& name, const std::string& oid) {
    char head[32];
    // The name is padded or cut to 19 bytes plus a blank, so the OID starts at the same column
    // whatever the name's length.
    std::snprintf(head, sizeof head, "%-19.19s ", name.c_str());
    return head + oid;
}

std::string simpleTrapLine(int generic, const char* specific) {
    // The generic value -5555 is shown as generic 6 with "*". The specific text counts only for
    // generic 6; other generics, or a null specific, show "0".
    std::string part = generic == -5555 ? "*" : generic == 6 && specific ? specific : "0";
    // Right-aligns the specific part in 11 columns; a longer one is kept whole. Generic 6 with
    // "42" becomes two blanks, "6", a blank, nine blanks and "42".
    if (part.size() < 11) part.insert(0, 11 - part.size(), ' ');
    return "  " + std::to_string(generic == -5555 ? 6 : generic) + " " + part;
}

SimpleFilterFields simpleFieldsFromParsed(const ParsedFilter& p, const char* name, const char* description,
                                          const std::function<std::string(const std::string&)>& enterpriseName) {
    // Fetched before the loop because it serves both as the text an OID is compared with and as
    // the line shown.
    if (!all_of_them) all_of_them = _filteredMsg(1, 19, "ALL");
    SimpleFilterFields f;
    f.name = name ? name : "";
    f.description = description ? description : "";
    if (p.class_count > 0) f.events = p.class_exclude ? SimpleChoice::NotEqual : SimpleChoice::Equal;
    for (int i = 0; i < p.class_count; ++i) {
        const ParsedClass& c = p.classes[i];
        SimpleEventEntry e;
        std::string oid = c.enterprise ? c.enterprise : "";
        if (oid.empty() || oid == all_of_them) {
            e.line = all_of_them;
        } else {
            e.oid = oid;
            // Without a lookup function the name column is left blank and the OID still stands in
            // its place.
            e.line = simpleEnterpriseLine(enterpriseName ? enterpriseName(oid) : std::string(), oid);
        }
        for (int t = 0; t < c.trap_count; ++t)
            e.traps.push_back(simpleTrapLine(c.traps[t].generic, c.traps[t].specific));
        // A line already present takes the later class's traps.
        bool merged = false;
        // Entries are matched by their whole line, so several classes without an enterprise end up
        // as one ALL entry.
        for (SimpleEventEntry& old : f.entries)
            if (old.line == e.line) {
                old.traps = e.traps;
                merged = true;
            }
        if (!merged) f.entries.push_back(e);
    }
    if (p.address_count > 0) f.objects = p.address_exclude ? SimpleChoice::NotEqual : SimpleChoice::Equal;
    for (int i = 0; i < p.address_count; ++i) f.objectList.push_back(p.addresses[i]);
    splitLogged(p.logged_from, f.startDate, f.startTime);
    splitLogged(p.logged_to, f.stopDate, f.stopTime);
    // False only when there is a count and its comparison is 1; a filter without a threshold shows
    // true.
    f.lessEqual = !(p.threshold_count && p.threshold_compare == 1);
    if (p.threshold_count) f.frequency = std::to_string(p.threshold_count);
    if (p.period) f.period = std::to_string(p.period);
    return f;
}

bool simpleObjectEntry(const std::string& typed, std::string& line) {
    if (typed.empty()) return false;
    int n[5];
    if (std::sscanf(typed.c_str(), "%d.%d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3], &n[4]) == 4 && n[0] >= 0 &&
        n[0] <= 255 && n[1] >= 0 && n[1] <= 255 && n[2] >= 0 && n[2] <= 255 && n[3] >= 0 && n[3] <= 255) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", n[0], n[1], n[2], n[3]);
        line = text;
        return true;
    }
    // What is no plain address may still be an address pattern or a host name, and is then kept
    // exactly as typed.
    if (regexp_check_ipaddr(typed.c_str()) == 0 || hostName(typed)) {
        line = typed;
        return true;
    }
    return false;
}
