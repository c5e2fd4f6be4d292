/*
 * Scans a text line by line for carrier names; read() only opens the file and leaves the scanning
 * to parse().
 */
#include "CarriersFile.h"

#include <cctype>
#include <cerrno>
#include <fstream>

namespace carriers {

std::vector<std::string> parse(std::istream& in) {
    std::vector<std::string> out;
    static const std::string kKey = "Carrier:";
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, kKey.size(), kKey) != 0) continue;
        // For "Carrier:  north 2" the start moves from 8 to 10 and the end stops at 15, which
        // gives "north".
        size_t at = kKey.size();
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
        size_t end = at;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '\0') ++end;
        if (end > at) out.push_back(line.substr(at, end - at));
    }
    return out;
}

bool read(const char* path, std::vector<std::string>* out) {
    std::ifstream in(path);
    if (!in) {
        // The caller is promised an errno, so a zero is replaced.
        if (errno == 0) errno = ENOENT;
        return false;
    }
    *out = parse(in);
    return true;
}

}  // namespace carriers
