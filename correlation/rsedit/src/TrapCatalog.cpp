/*
 * Turns the library's global trap records into strings and numbers the dialogs own. load walks the
 * linked enterprise list and indexes each enterprise's traps by the text trapItem makes, and find
 * looks a trap up by that text. load reads the file only when the enterprise list is null, while
 * categoryTitles reads it on each call and formats the global category table.
 */
#include "TrapCatalog.h"

#include <cstdio>

#include "aotlog.h"
#include "esemsg.h"
#include "qzmib.h"
#include "qzwtrapconf.h"
#include "rsTrace.h"

namespace {

// Formats twice: the first pass, with no buffer, measures, and the second writes. A negative
// result from snprintf gives an empty string.
std::string printed(const char* format, const char* a, const char* b) {
    int size = std::snprintf(nullptr, 0, format, a, b);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) std::snprintf(&out[0], out.size() + 1, format, a, b);
    return out;
}

const char* const kDefaultCategories[] = {
    "Threshold Events          (0)", "Network Topology Events   (1)", "Error Events              (2)",
    "Status Events             (3)", "Node Configuration Events (4)", "Application Alert Events  (5)",
    "All Category Events       (6)", "Log Only Events           (7)", "Map Events                (8)",
    "Ignore Events             (9)", "user-defined              (10)"};

}  // namespace

// The result points into traps, so it holds only as long as that vector is neither changed nor
// destroyed; an unknown text gives null.
const TrapCatalog::Trap* TrapCatalog::Enterprise::find(const std::string& item) const {
    auto it = byItem.find(item);
    return it == byItem.end() ? nullptr : &traps[it->second];
}

std::string TrapCatalog::trapItem(const char* name, int generic, unsigned long specific) {
    std::string kind;
    if (generic == 6) {
        char buf[64];
        std::snprintf(buf, sizeof buf, _eseMsg(1, 88, "Specific %d"), int(specific));
        kind = buf;
    } else {
        static const struct {
            int number;
            const char* text;
        } kinds[] = {{79, "Enterprise Default"}, {80, "Cold Start"},          {81, "Warm Start"},
                     {82, "Link Down"},          {83, "Link Up"},             {84, "Authentication Failure"},
                     {85, "Egp Neighbor Loss"}};
        // The table starts at generic -1, hence the + 1: generic 2 takes kinds[3], message 82,
        // "Link Down". The range test must come first, as it guards the index.
        kind = (generic >= -1 && generic <= 5) ? _eseMsg(1, kinds[generic + 1].number, kinds[generic + 1].text)
                                               : _eseMsg(1, 87, "Unknown Trap");
    }
    return printed(_eseMsg(1, 217, "%-23.23s %-23.23s"), name ? name : "", kind.c_str());
}

TrapCatalog TrapCatalog::load(const char* who) {
    if (enterprise_list_head == nullptr) {
        char* error = nullptr;
        if (read_trapspec_file(&error) != 0)
            AOT_ERROR << who << ": Error reading trap specification file: " << (error ? error : "") << std::endl;
    }
    TrapCatalog out;
    for (enterprise_info* e = enterprise_list_head; e; e = e->next) {
        Enterprise ent;
        ent.name = e->name ? e->name : "";
        const char* dotted = QZmibGetNumericObjidStr(e->oid, e->oid_len);
        ent.oid = dotted ? dotted : "";
        if (!ent.oid.empty() && ent.oid[0] == '.') ent.oid.erase(0, 1);
        ent.line = printed("%-19.19s %s", ent.name.c_str(), ent.oid.c_str());
        for (trap_info* t = e->traps; t; t = t->next) {
            std::string item = trapItem(t->label, t->generic, t->specific);
            // The precision in the item format cuts names at 23 characters, so two formats can
            // give the same text. Only the first is kept, as a second could not be told apart in
            // the list.
            if (ent.byItem.count(item)) continue;
            // The size before the push is the index the trap is about to get. The text is copied
            // here because the next line moves it away.
            ent.byItem.emplace(item, ent.traps.size());
            ent.traps.push_back({std::move(item), t->generic, t->specific, t->description ? t->description : ""});
        }
        out.enterprises_.push_back(std::move(ent));
    }
    return out;
}

std::vector<std::string> TrapCatalog::categoryTitles() {
    // Emptied before the read as a marker: if it is still empty afterwards, the read named no
    // category 0 and the default table is used. The return code is only traced.
    EMScategories[0][0] = '\0';
    char* error = nullptr;
    const int rc = read_trapspec_file(&error);
    RS_TRACE << "Eventattr: read trapd.conf rc = " << rc << std::endl;
    std::vector<std::string> titles(QZTC_MAX_CATEGORIES);
    if (EMScategories[0][0] == '\0') {
        AOT_ERROR << "Eventattr: Error reading trap specification file: " << (error ? error : "") << std::endl;
        AOT_ERROR << "Eventattr: Using default category table. " << std::endl;
        for (size_t i = 0; i < sizeof kDefaultCategories / sizeof *kDefaultCategories; ++i)
            titles[i] = kDefaultCategories[i];
        RS_TRACE << "Eventattr: default category table loaded. " << std::endl;
        return titles;
    }
    for (int n = 0; n < QZTC_MAX_CATEGORIES; ++n) {
        const char* name = EMScategories[n];
        if (name[0] == '\0') {
            RS_TRACE << "Eventattr: copying null entry " << n << std::endl;
            continue;
        }
        std::string t = name;
        // Pads short names so that the numbers line up: "Error Events" as category 2 gets 15
        // blanks, then "(2)". A longer name is kept whole, with two blanks before its number.
        if (t.size() < 27)
            t.resize(27, ' ');
        else if (t.size() > 27)
            t += "  ";
        t += "(" + std::to_string(n) + ")";
        RS_TRACE << "Eventattr: copying title: " << t << std::endl;
        titles[size_t(n)] = t;
    }
    return titles;
}
