/*
 * Checks application names and derives configuration names and paths from them, answering with an
 * empty string for a refused name.
 */
#include "om_names.h"

bool omValidAppName(const std::string& name) {
    if (name.empty() || name.size() > 20) return false;
    // Also keeps out "." and "..", which the character test would let through.
    if (name[0] == '.' || name[0] == '-') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string omConfigNameOf(const std::string& programName) {
    size_t slash = programName.rfind('/');
    std::string base = slash == std::string::npos ? programName : programName.substr(slash + 1);
    // "/x/OMabc" gives "abc"; a bare "OM" leaves an empty name, which omValidAppName refuses.
    if (base.compare(0, 2, "OM") != 0) return std::string();
    std::string name = base.substr(2);
    return omValidAppName(name) ? name : std::string();
}

std::string omConfigPath(const std::string& name) {
    if (!omValidAppName(name)) return std::string();
    return "/usr/QZ/conf/extmon/" + name;
}
