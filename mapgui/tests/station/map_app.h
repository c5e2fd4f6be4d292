// A map application of the end-to-end tests as the test sees it: the
// report it writes, one line an event or result, and the command pipe the
// test writes its steps to, each step answered by a closing "done" line.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"

namespace mapapp {

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// One application: its report DIR/NAME.log and its pipe DIR/NAME.cmd.
class MapApp {
public:
    explicit MapApp(const std::string& name, const std::string& dir = "/tmp/mapapp") : name_(name), dir_(dir) {}

    std::vector<std::string> lines() const { return linesOf(qztest::readFile(dir_ + "/" + name_ + ".log")); }

    bool has(const std::string& prefix) const {
        for (const std::string& l : lines())
            if (startsWith(l, prefix)) return true;
        return false;
    }

    std::vector<std::string> matching(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : lines())
            if (startsWith(l, prefix)) out.push_back(l);
        return out;
    }

    bool waitFor(const std::string& prefix, int timeoutMs = 60000) const {
        return qztest::eventually([&] { return has(prefix); }, timeoutMs);
    }

    // Runs one step: the lines the application wrote for it, its closing
    // "done" line last; empty when it did not finish in time.
    std::vector<std::string> step(const std::string& line, int timeoutMs = 30000) {
        const size_t before = lines().size();
        const int fd = open((dir_ + "/" + name_ + ".cmd").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return {};
        const std::string text = line + "\n";
        const bool sent = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!sent) return {};
        const std::string done = "done " + line.substr(0, line.find(' '));
        std::vector<std::string> out;
        qztest::eventually(
            [&] {
                std::vector<std::string> all = lines();
                for (size_t i = before; i < all.size(); ++i)
                    if (startsWith(all[i], done)) {
                        out.assign(all.begin() + static_cast<long>(before), all.begin() + static_cast<long>(i) + 1);
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return out;
    }

    std::string dump() const { return qztest::readFile(dir_ + "/" + name_ + ".log"); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::string dir_;
};

}  // namespace mapapp
