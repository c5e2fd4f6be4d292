// ulvo-infod: our address-translation information daemon. It serves a
// translation table file over the table download dialogue on TCP 40001, for
// trying the station's tools out and for their tests. It answers one
// connection at a time:
//   "zrULVO" -> its version; "zrxlat" -> each table line, then "end";
//   "quit"   -> "end", and the connection closes.
// Anything else closes the connection.
//
// usage: ulvo-infod [-f table] [-p port] [-b address] [-V version]
//                   [-c bytes] [-E] [-R] [-S]
// The last four shape the answers so that clients can be tried against a
// difficult node: -c sends in pieces of that many bytes (default: each answer
// in one send), -E closes after the table without "end", -R resets the
// connection after the table, -S accepts and never answers.
#include <arpa/inet.h>
#include <errno.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dialogue.h"

namespace {

struct Options {
    std::string table = "/usr/QZ/conf/ulvo-infod.xlate";
    uint16_t port = UlvoInfoPort;
    std::string address = "0.0.0.0";
    std::string version = "1.0";
    size_t chunk = 0;
    bool noEnd = false;
    bool reset = false;
    bool silent = false;
};

volatile sig_atomic_t Stop = 0;
void onSignal(int) { Stop = 1; }

bool sendAll(int fd, const std::string& bytes, size_t chunk) {
    size_t step = chunk ? chunk : bytes.size();
    for (size_t off = 0; off < bytes.size(); off += step) {
        size_t n = std::min(step, bytes.size() - off);
        size_t done = 0;
        while (done < n) {
            ssize_t w = send(fd, bytes.data() + off + done, n - done, MSG_NOSIGNAL);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += static_cast<size_t>(w);
        }
        if (chunk) {
            // Let each piece leave as a segment of its own.
            int outq = 1;
            for (int i = 0; i < 200 && ioctl(fd, SIOCOUTQ, &outq) == 0 && outq > 0; ++i) usleep(1000);
        }
    }
    return true;
}

std::string asStrings(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out.append(t).push_back('\0');
    return out;
}

std::vector<std::string> tableLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Waits until the client's side holds everything sent, then resets.
void resetAfterSent(int fd) {
    int outq = 1;
    for (int i = 0; i < 5000 && ioctl(fd, SIOCOUTQ, &outq) == 0 && outq > 0; ++i) usleep(1000);
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

void serve(int fd, const Options& o) {
    if (o.silent) {
        // Hold the connection until the client gives up.
        char b[256];
        while (!Stop && recv(fd, b, sizeof b, 0) > 0) {
        }
        return;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    UlvoStringReader reader = UlvoStringReader::onSocket(fd);
    std::string cmd;
    while (!Stop && reader.readString(&cmd) > 0) {
        if (cmd == "zrULVO") {
            if (!sendAll(fd, asStrings({o.version}), o.chunk)) return;
        } else if (cmd == "zrxlat") {
            std::vector<std::string> lines = tableLines(o.table);
            if (!o.noEnd && !o.reset) lines.push_back("end");
            if (!sendAll(fd, asStrings(lines), o.chunk)) return;
            if (o.reset) {
                resetAfterSent(fd);
                return;
            }
            if (o.noEnd) return;
        } else if (cmd == "quit") {
            sendAll(fd, asStrings({"end"}), 0);
            return;
        } else {
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int c;
    while ((c = getopt(argc, argv, "f:p:b:V:c:ERS")) != -1) {
        switch (c) {
            case 'f': o.table = optarg; break;
            case 'p': o.port = static_cast<uint16_t>(atoi(optarg)); break;
            case 'b': o.address = optarg; break;
            case 'V': o.version = optarg; break;
            case 'c': o.chunk = static_cast<size_t>(atoi(optarg)); break;
            case 'E': o.noEnd = true; break;
            case 'R': o.reset = true; break;
            case 'S': o.silent = true; break;
            default:
                fprintf(stderr, "usage: %s [-f table] [-p port] [-b address] [-V version] [-c bytes] [-E] [-R] [-S]\n",
                        argv[0]);
                return 1;
        }
    }
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_port = htons(o.port);
    if (inet_pton(AF_INET, o.address.c_str(), &me.sin_addr) != 1) {
        fprintf(stderr, "ulvo-infod: bad address %s\n", o.address.c_str());
        return 1;
    }
    if (ls < 0 || bind(ls, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0 || listen(ls, 16) != 0) {
        fprintf(stderr, "ulvo-infod: cannot listen on %s:%u: %s\n", o.address.c_str(), o.port, strerror(errno));
        return 1;
    }
    while (!Stop) {
        int fd = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve(fd, o);
        close(fd);
    }
    close(ls);
    return 0;
}
