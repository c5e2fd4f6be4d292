// The command pipe of the test map applications: what arrived is read
// whole, and each complete line is one step; a line cut by the pipe waits
// in `pending` for its end.
#pragma once

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace mapapp {

// A step's words, split at blanks.
inline std::vector<std::string> stepWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    return w;
}

template <typename Run>
void takeSteps(int fd, std::string* pending, Run run) {
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) pending->append(buf, static_cast<size_t>(n));
    for (size_t end; (end = pending->find('\n')) != std::string::npos;) {
        const std::string line = pending->substr(0, end);
        pending->erase(0, end + 1);
        run(line);
    }
}

}  // namespace mapapp
