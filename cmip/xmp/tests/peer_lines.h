// The lines a peer process writes to the test through a pipe, read as they
// come: each call waits for its lines (up to a minute for each read), and
// returns fewer only when the peer has gone or stays silent.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace peerlines {

class Lines {
public:
    std::vector<std::string> next(int fd, size_t n) {
        std::vector<std::string> out;
        while (out.size() < n) {
            size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                out.push_back(pending_.substr(0, nl));
                pending_.erase(0, nl + 1);
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 60000) != 1) break;
            char buf[1024];
            ssize_t got = read(fd, buf, sizeof buf);
            if (got <= 0) break;
            pending_.append(buf, static_cast<size_t>(got));
        }
        return out;
    }

private:
    std::string pending_;
};

}  // namespace peerlines
