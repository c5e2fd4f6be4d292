// The variables that tell a started command why it runs (selection, menu
// item, action, its own connection id) and the shell's argument vector.
// Each start gets an environment of its own: what one start set never
// reaches the next.
#include "appmgr/ActionEnv.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CoreInternal.h"
#include "qzwdb.h"

extern char** environ;

namespace {

// A variable's text ("NAME=value") stays below the kernel's limit for one
// string of an exec (32 pages), so the exec never fails with E2BIG.
const size_t kStringLimit = 32 * 4096 - 1;
// The numbered selections, the menu item and the action id hold at most this
// many characters, name and value together.
const size_t kShortLimit = 8191;
const int kNumbered = 10;

std::map<std::string, std::string>& startVars() {
    static std::map<std::string, std::string> vars;
    return vars;
}

void put(const std::string& name, std::string value, size_t limit) {
    size_t room = limit > name.size() + 1 ? limit - name.size() - 1 : 0;
    if (value.size() > room) value.resize(room);
    startVars()[name] = value;
}

bool isStartVariable(const char* entry) {
    const char* eq = strchr(entry, '=');
    size_t n = eq ? static_cast<size_t>(eq - entry) : strlen(entry);
    std::string name(entry, n);
    if (name == "QZwSelections" || name == "QZwNumSelections" || name == "QZwMenuItem" || name == "QZwActionID" ||
        name == "_QZwAPiId" || name == appcore::sessionKeyVariable)
        return true;
    if (name.compare(0, 12, "QZwSelection") == 0 && name.size() > 12)
        return name.find_first_not_of("0123456789", 12) == std::string::npos;
    return false;
}

}  // namespace

namespace appcore {

const char* const sessionKeyVariable = "QZwSessionKey";

void beginStartEnvironment() { startVars().clear(); }

std::vector<std::string> startEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e)
        if (!isStartVariable(*e)) out.emplace_back(*e);
    for (const auto& v : startVars()) out.push_back(v.first + "=" + v.second);
    for (const std::string& e : extra) out.push_back(e);
    return out;
}

std::string newSessionKey() {
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::string();
        got += static_cast<size_t>(n);
    }
    static const char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key.push_back(hex[b >> 4]);
        key.push_back(hex[b & 15]);
    }
    return key;
}

bool sameKey(const std::string& expected, const char* given) {
    if (!given) return false;
    size_t n = strlen(given);
    unsigned char diff = n == expected.size() ? 0 : 1;
    for (size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ (i < n ? given[i] : 0));
    return diff == 0;
}

}  // namespace appcore

char* selectionName(QZwObjectId id, QZwFieldBindList* nameFields) {
    if (nameFields) {
        for (int i = 0; i < nameFields->count && nameFields->fields; ++i) {
            QZwFieldValue* v = QZwDbGetFieldValue(id, nameFields->fields[i].field_id);
            if (!v) continue;
            char* name = nullptr;
            if (!v->is_list && v->field_type == qzwStringField && v->un.string_val && *v->un.string_val)
                name = strdup(v->un.string_val);
            QZwDbFreeFieldValue(v);
            if (name) return name;
        }
    }
    return QZwDbObjectIdToSelectionName(id);
}

void setSelectionEnv(const QZwObjectIdList* selection, QZwFieldBindList* nameFields) {
    if (!selection) return;
    int count = selection->count > 0 && selection->object_ids ? selection->count : 0;
    const std::string all = "QZwSelections";
    std::string names;
    bool full = false;
    for (int k = 0; k < count; ++k) {
        char* n = selectionName(selection->object_ids[k], nameFields);
        std::string name = n && *n ? n : "UNKNOWN";
        free(n);
        if (k < kNumbered) put("QZwSelection" + std::to_string(k + 1), name, kShortLimit);
        // Cut at a whole name: a reader never sees half of one.
        if (!full && all.size() + 1 + names.size() + name.size() + 1 <= kStringLimit)
            names += name + " ";
        else
            full = true;
    }
    startVars()[all] = names;
    startVars()["QZwNumSelections"] = std::to_string(count);
}

void setMenuItemEnv(const char* text) { put("QZwMenuItem", text ? text : "", kShortLimit); }

void setActionIdEnv(const char* text) { put("QZwActionID", text ? text : "", kShortLimit); }

void clearActionIdEnv() { startVars()["QZwActionID"] = ""; }

void setAPiIdEnv(pid_t pid) {
    std::string value = std::to_string(static_cast<long>(pid));
    startVars()["_QZwAPiId"] = value;
    setenv("_QZwAPiId", value.c_str(), 1);
}

char** shellArgv(const char* commandLine) {
    auto** argv = static_cast<char**>(calloc(4, sizeof(char*)));
    if (!argv) return nullptr;
    std::string text = std::string("exec ") + (commandLine ? commandLine : "");
    argv[0] = strdup("/bin/ksh");
    argv[1] = strdup("-c");
    argv[2] = strdup(text.c_str());
    if (!argv[0] || !argv[1] || !argv[2]) {
        for (int i = 0; i < 3; ++i) free(argv[i]);
        free(argv);
        return nullptr;
    }
    return argv;
}
