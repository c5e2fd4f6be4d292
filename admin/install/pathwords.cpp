/*
 * Turns a path into text that stays on one line of a message, and cuts a path into its directory
 * and last name.
 */
#include "pathwords.h"

#include <cstdio>

std::string shownPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (c < 0x20 || c == '\\' || c == 0x7f) {
            char code[5];
            snprintf(code, sizeof code, "\\%03o", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool splitPath(std::string path, std::string& parent, std::string& name) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parent = ".";
        name = path;
    } else {
        // For "/a" the slash is at 0 and the parent is "/"; "a/b/" gives "a" and "b".
        parent = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    return !name.empty() && name != "." && name != "..";
}
