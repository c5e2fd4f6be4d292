/*
 * Builds the paths of index files under a root directory and supplies the line, token and name
 * checks used to read them. Lines from readLine go through tokens, which also splits at colons, so
 * "req: a QZ1.2" becomes three words. Names are held to characters that fit one path component.
 */
#include "layout.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace qzinstall {

const char* const ProductDir = "usr/QZ/install/products";
const char* const SystemDir = "usr/QZ/install/system";

// The trailing slash matters because the index paths are joined to root without a separator.
bool rootOk(const std::string& root) { return !root.empty() && root.front() == '/' && root.back() == '/'; }

std::string productIndex(const std::string& root, const std::string& product) {
    return root + ProductDir + "/" + product + "/fsindex";
}

std::string systemIndex(const std::string& root, const std::string& fileset) {
    return root + SystemDir + "/" + fileset + "/qzindex";
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        i = line.find_first_not_of(": \t\n", i);
        if (i == std::string::npos) break;
        size_t e = line.find_first_of(": \t\n", i);
        out.push_back(line.substr(i, e == std::string::npos ? std::string::npos : e - i));
        i = e;
    }
    return out;
}

bool readLine(FILE* f, std::string* line) {
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&buf, &cap, f);
    if (n >= 0) line->assign(buf, static_cast<size_t>(n));
    // getline may allocate even when it fails, so the buffer is freed on both outcomes.
    free(buf);
    return n >= 0;
}

NameFault checkName(const std::string& name, size_t maxLength) {
    NameFault f;
    if (name.size() > maxLength) {
        f.kind = NameFault::TooLong;
    } else if (!name.empty() && name[0] == '+') {
        f.kind = NameFault::Plus;
    } else {
        for (char c : name) {
            // The ctype functions are undefined for negative values, which a plain char can hold.
            unsigned char u = static_cast<unsigned char>(c);
            if (isalnum(u)) continue;
            if (isprint(u) && !isspace(u) && !strchr(".*/?[", c)) continue;
            f.kind = NameFault::Character;
            f.character = c;
            break;
        }
    }
    return f;
}

}  // namespace qzinstall
