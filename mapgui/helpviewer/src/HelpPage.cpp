#include "HelpPage.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qzhelp {

namespace {

const char kHelpRoot[] = "/usr/QZ/help/";

// A page is shown whole up to this size; a larger file is no help page.
constexpr std::streamsize kPageLimit = 1 << 20;

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

HelpPage missing(const std::string& path, const std::string& reason) {
    HelpPage page;
    page.title = "Help page missing: " + pageName(path);
    page.text = "No help page can be shown for this topic.\n\nThe viewer looked for\n    " + path + "\n(" +
                reason + ").\n";
    return page;
}

}  // namespace

std::string pageName(const std::string& path) {
    const size_t rootLength = sizeof kHelpRoot - 1;
    if (path.compare(0, rootLength, kHelpRoot) != 0) return path;
    size_t slash = path.find('/', rootLength);
    if (slash == std::string::npos || slash + 1 >= path.size()) return path;
    return path.substr(slash + 1);
}

HelpPage readHelpPage(const std::string& path) {
    if (path.empty()) return missing(path, "no page was named");
    // A topic that also heads deeper topics is a directory; its own page is
    // the INDEX inside it, as the help indexes are.
    struct stat st;
    const bool directory = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::ifstream in(directory ? path + "/INDEX" : path, std::ios::binary);
    if (!in) return missing(path, std::strerror(errno));
    std::string content;
    content.resize(static_cast<size_t>(kPageLimit) + 1);
    in.read(&content[0], kPageLimit + 1);
    if (in.bad()) return missing(path, "it cannot be read");
    if (in.gcount() > kPageLimit) return missing(path, "it is too large for a help page");
    content.resize(static_cast<size_t>(in.gcount()));
    if (content.find('\0') != std::string::npos) return missing(path, "it is not a text file");

    std::istringstream lines(content);
    std::string line;
    HelpPage page;
    // The first line that holds anything is the title; the text follows it
    // without the blank lines between.
    while (std::getline(lines, line)) {
        page.title = trimmed(line);
        if (!page.title.empty()) break;
    }
    if (page.title.empty()) return missing(path, "it is empty");
    std::string rest;
    bool leading = true;
    while (std::getline(lines, line)) {
        if (leading && trimmed(line).empty()) continue;
        leading = false;
        rest += line;
        rest += '\n';
    }
    page.found = true;
    page.text = rest;
    return page;
}

}  // namespace qzhelp
