// A reader that comes back to trapd after 100,000 traps: the time from its
// RESUME to the last of the traps replayed from the backlog, against the
// anchor, the same 100,000 traps read live from the stream by a reader that
// stayed (from the first sent to the last received), in the same run. Goal:
// the replay within 0.065 of the live stream's time (about 0.045 as trapd
// is: a replay a third slower fails). The traps go in over a local event channel of root, which trapd
// reads as fast as it can take them (no datagram is lost on the way); the
// replayed records must be the very bytes the live reader got.
//
// usage: bench_backlog_replay [TRAPS] [ROUNDS]   (defaults 100000 and 5)
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_trapresume.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int connectTrapd() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strcpy(sa.sun_path, QZ_TRAPD_SOCKET);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        std::perror("bench_backlog_replay: connect to trapd");
        std::exit(1);
    }
    int big = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    return fd;
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// One reader of the stream: the records it gets, counted and summed.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}
    ~Reader() { close(fd_); }
    int fd() const { return fd_; }
    // Reads until `traps` trap records have come; false on a stream that
    // ends or stalls for 30 s. The first RESUMED's next number goes to *next.
    // With traps 0 and next set: until the RESUMED has come.
    bool read(long traps, uint64_t* next = nullptr) {
        static char buf[1 << 16];
        while (got_ < traps || (traps == 0 && next && *next == 0)) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0) return false;
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            size_t at = 0;
            while (at < size_t(n)) {
                long took = r_.feed(buf + at, size_t(n) - at);
                if (took < 0) return false;
                at += size_t(took);
                if (!r_.complete()) continue;
                const trap_headerEMS& h = r_.header();
                if (h.status == QZ_TRAPSTREAM_TRAP) {
                    ++got_;
                    sum(reinterpret_cast<const char*>(&h), sizeof h);
                    sum(reinterpret_cast<const char*>(r_.message()), size_t(h.len));
                    lastAt_ = now();
                } else if (h.status == QZ_TRAPSTREAM_RESUMED && next) {
                    uint64_t missed = 0;
                    QZtrapResumedFields(r_.message(), next, &missed);
                }
                r_.release();
            }
        }
        return true;
    }
    uint64_t checksum() const { return sum_; }
    double lastAt() const { return lastAt_; }

private:
    void sum(const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) sum_ = (sum_ ^ uint8_t(p[i])) * 1099511628211ull;
    }
    int fd_;
    QZtrapStreamReader r_;
    long got_ = 0;
    uint64_t sum_ = 1469598103934665603ull;
    double lastAt_ = 0;
};

// count trap records of a trap from 10.1.x.y, each told apart by its number.
std::string records(long count, long round) {
    std::string out;
    for (long i = 0; i < count; ++i) {
        const ObjectID ent[] = {1, 3, 6, 1, 4, 1, 4242, 1};
        const ObjectID name[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, ObjectID(i % 48 + 1)};
        int32_t value = int32_t(i);
        uint8_t msg[256];
        int len = sizeof msg;
        if (snmp_build_trap(msg, &len, ent, 8, htonl(0x0A010000u | uint32_t(i % 65000)), 6, int(round * 1000000 + i),
                            uint32_t(i), name, 11, QZASN_INTEGER, 1, &value) <= 0) {
            std::fprintf(stderr, "bench_backlog_replay: trap %ld does not encode\n", i);
            std::exit(1);
        }
        trap_headerEMS h{};
        h.len = len;
        h.status = QZ_TRAPSTREAM_TRAP;
        out.append(reinterpret_cast<const char*>(&h), sizeof h);
        out.append(reinterpret_cast<const char*>(msg), size_t(len));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (n < 1 || n > 1000000 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_backlog_replay [TRAPS 1-1000000] [ROUNDS]\n");
        return 2;
    }
    for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids"})
        mkdir(d, 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
    // Room for one round's traps in the backlog.
    const std::string keep = "TRAPD_BACKLOG_RECORDS=" + std::to_string(n < 1000 ? 1000 : n);
    pid_t trapd = qztest::startProgram({qztest::binPath("trapd"), "-p", "0", "-t", "0"}, {keep});
    if (!qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000)) {
        std::fprintf(stderr, "bench_backlog_replay: trapd did not start\n");
        return 1;
    }

    // The sender: a channel that only sends (a HELLO without the receive flag).
    int sender = connectTrapd();
    {
        trap_headerEMS hello{};
        hello.status = QZ_TRAPSTREAM_HELLO;
        if (!writeAll(sender, reinterpret_cast<const char*>(&hello), sizeof hello)) return 1;
        char b[sizeof(trap_headerEMS)];
        if (::read(sender, b, sizeof b) != ssize_t(sizeof b)) {
            std::fprintf(stderr, "bench_backlog_replay: trapd did not answer the channel\n");
            return 1;
        }
    }

    qzbench::Figure live, replay;
    std::printf("%ld traps a round, %d rounds\n", n, rounds);
    for (int r = 0; r < rounds; ++r) {
        const std::string recs = records(n, r);
        // The reader that stays learns where the round begins.
        Reader stayer(connectTrapd());
        const std::string ask = QZtrapResumeRequest(QZ_TRAPSTREAM_FROM_NOW);
        writeAll(stayer.fd(), ask.data(), ask.size());
        uint64_t first = 0;
        // Its answer comes before any trap.
        stayer.read(0, &first);
        if (first == 0) {
            std::fprintf(stderr, "bench_backlog_replay: trapd did not answer RESUME\n");
            return 1;
        }
        const double t0 = now();
        std::thread send([&] { writeAll(sender, recs.data(), recs.size()); });
        const bool ok = stayer.read(n);
        send.join();
        if (!ok) {
            std::fprintf(stderr, "bench_backlog_replay: round %d: the live reader did not get every trap\n", r + 1);
            return 1;
        }
        live.add(stayer.lastAt() - t0);

        // The reader that comes back after the round's last trap before it.
        Reader back(connectTrapd());
        const std::string again = QZtrapResumeRequest(first - 1);
        const double t1 = now();
        writeAll(back.fd(), again.data(), again.size());
        if (!back.read(n)) {
            std::fprintf(stderr, "bench_backlog_replay: round %d: the returning reader did not get every trap\n",
                         r + 1);
            return 1;
        }
        replay.add(back.lastAt() - t1);
        if (back.checksum() != stayer.checksum()) {
            std::fprintf(stderr, "bench_backlog_replay: round %d: the replay is not the live stream\n", r + 1);
            return 1;
        }
    }
    qztest::stopProgram(trapd);
    close(sender);

    const qzbench::Figure ratio = live.over(replay);
    std::printf("backlog replay of %ld traps to a returning reader:\n", n);
    std::printf("  anchor, the same traps read live from the stream: %s s\n", live.text("%.3f").c_str());
    std::printf("  replay from RESUME to the last trap: %s s\n", replay.text("%.3f").c_str());
    std::printf("  ratio live/replay time: %s%s\n", ratio.text("%.2f").c_str(),
                ratio.trusted() && live.trusted() && replay.trusted() ? "" : " -- not to be trusted");
    qzbench::warnIfUntrusted("live", live);
    qzbench::warnIfUntrusted("replay", replay);
    qzbench::goalLine({"trapd backlog replay from RESUME to the last trap / the same traps read live", " s", "%.3f",
                       true, 0.065},
                      live, replay, replay.over(live));
    return 0;
}
