// ulvo-infod: our address-translation information daemon. It serves a
// translation table file over the table download dialogue on TCP 40001, for
// trying the station's tools out and for their tests. Each connection is a
// dialogue of its own, served side by side with the others:
//   "zrULVO" -> its version; "zrxlat" -> each table line, then "end";
//   "quit"   -> "end", and the connection closes.
// Anything else closes the connection.
//
// usage: ulvo-infod [-f table] [-p port] [-b address] [-V version]
//                   [-c bytes] [-E] [-R] [-S]
// It listens on loopback (127.0.0.1) unless -b names another address
// (0.0.0.0: every one). The last four shape the answers so that clients can
// be tried against a difficult node: -c sends in pieces of that many bytes
// (default: each answer in one send), -E closes after the table without
// "end", -R resets the connection after the table, -S accepts and never
// answers.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dialogue.h"
#include "qzdaemon.h"

namespace {

struct Options {
    std::string table = "/usr/QZ/conf/ulvo-infod.xlate";
    uint16_t port = UlvoInfoPort;
    std::string address = "127.0.0.1";
    std::string version = "1.0";
    size_t chunk = 0;
    bool noEnd = false;
    bool reset = false;
    bool silent = false;
};

Options g_options;

// No command of the dialogue is this long; a string that is gets the
// connection closed, as any other unknown command does.
constexpr size_t kMaxCommand = 256;

// What a connection still has to send, and how it ends once that has gone.
struct Dialogue {
    enum class End { Open, Close, Reset };
    std::string pending;
    End end = End::Open;
    bool pumping = false;
    int resetWaits = 0;
};

long frameCommand(const char* bytes, size_t have) {
    const void* nul = std::memchr(bytes, '\0', have);
    if (nul) return static_cast<const char*>(nul) - bytes + 1;
    return have > kMaxCommand ? -1 : 0;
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

// Bytes the kernel still holds for the peer (not yet acknowledged).
int unsent(QZdConn* c) {
    int outq = 0;
    return ioctl(qzdFd(c), SIOCOUTQ, &outq) == 0 ? outq : 0;
}

// Sends what the dialogue has pending: at once, or a piece at a time, each
// once the one before has left, so that each is a segment of its own. Then
// ends the connection as the dialogue asks. Runs again from a timer while it
// waits; never waits in place.
void pump(uint64_t id) {
    QZdConn* c = qzdFindConn(id);
    if (!c) return;
    auto* d = static_cast<Dialogue*>(qzdUserData(c));
    d->pumping = false;
    const bool drained = qzdPendingOutput(c) == 0 && unsent(c) == 0;
    if (!d->pending.empty()) {
        if (g_options.chunk && !drained) {
            d->pumping = true;
            qzdAfter(1, [id] { pump(id); });
            return;
        }
        const size_t n = g_options.chunk ? std::min(g_options.chunk, d->pending.size()) : d->pending.size();
        if (!qzdSend(c, d->pending.data(), n)) return;
        d->pending.erase(0, n);
        if (!d->pending.empty() || d->end == Dialogue::End::Reset) {
            d->pumping = true;
            qzdAfter(1, [id] { pump(id); });
        } else if (d->end == Dialogue::End::Close) {
            qzdCloseAfterOutput(c);
        }
        return;
    }
    if (d->end == Dialogue::End::Close) {
        qzdCloseAfterOutput(c);
    } else if (d->end == Dialogue::End::Reset) {
        // The client's side holds everything sent (or five seconds passed):
        // then the reset, which it meets after the table.
        if (!drained && ++d->resetWaits < 5000) {
            d->pumping = true;
            qzdAfter(1, [id] { pump(id); });
            return;
        }
        linger l{1, 0};
        setsockopt(qzdFd(c), SOL_SOCKET, SO_LINGER, &l, sizeof l);
        qzdClose(c);
    }
}

void answer(QZdConn* c, const std::string& bytes, Dialogue::End end) {
    auto* d = static_cast<Dialogue*>(qzdUserData(c));
    d->pending += bytes;
    d->end = end;
    if (!d->pumping) pump(qzdConnId(c));
}

void onCommand(QZdConn* c, const char* msg, size_t len) {
    auto* d = static_cast<Dialogue*>(qzdUserData(c));
    if (g_options.silent || d->end != Dialogue::End::Open) return;
    const std::string cmd(msg, len - 1);
    if (cmd == "zrULVO") {
        answer(c, asStrings({g_options.version}), Dialogue::End::Open);
    } else if (cmd == "zrxlat") {
        std::vector<std::string> lines = tableLines(g_options.table);
        if (!g_options.noEnd && !g_options.reset) lines.push_back("end");
        Dialogue::End end = g_options.reset   ? Dialogue::End::Reset
                            : g_options.noEnd ? Dialogue::End::Close
                                              : Dialogue::End::Open;
        answer(c, asStrings(lines), end);
    } else if (cmd == "quit") {
        // The closing "end" goes in one piece, however the answers are cut.
        if (d->pending.empty() && !d->pumping) {
            qzdSend(c, "end", 4);
            qzdCloseAfterOutput(c);
        } else {
            answer(c, asStrings({"end"}), Dialogue::End::Close);
        }
    } else {
        qzdClose(c);
    }
}

bool onConnect(QZdConn* c) {
    int one = 1;
    setsockopt(qzdFd(c), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    qzdSetUserData(c, new Dialogue);
    return true;
}

void onGone(QZdConn* c) { delete static_cast<Dialogue*>(qzdUserData(c)); }

}  // namespace

int main(int argc, char** argv) {
    Options& o = g_options;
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
    in_addr parsed{};
    if (inet_pton(AF_INET, o.address.c_str(), &parsed) != 1) {
        fprintf(stderr, "ulvo-infod: bad address %s\n", o.address.c_str());
        return 1;
    }

    // Started by hand, never by the process manager, and perhaps several at
    // once on ports of their own: no pid file, and it tells its standard
    // error what goes wrong.
    QZdDescription d;
    d.name = "ulvo-infod";
    d.reportsToManager = false;
    if (qzdInit(d) < 0) return 1;

    QZdListener l;
    l.tcpPort = o.port;
    l.bindAddress = o.address;
    l.framing = frameCommand;
    l.onAccept = onConnect;
    l.onMessage = onCommand;
    l.onClose = onGone;
    if (qzdListen(l) < 0)
        return qzdFail("cannot listen on " + o.address + ":" + std::to_string(o.port) + ": " + strerror(errno));
    return qzdRun();
}
