// How fast a slave catches up with its master: a master holding 500,000
// entries on this station, a slave regsvcd on a second one (its own
// namespaces, pmd and /usr/QZ, over a link). Timed from the slave's start
// until its live lines equal the master's:
//   - a slave without a file, which takes the whole database;
//   - a slave that missed N = 100, 1,000 and 10,000 changes, started again
//     once the master's last change has settled.
// Anchor, in the same run and between the same two stations: a bare
// program's raw TCP copy of the master's file (read and write in blocks of
// 8192 bytes, the copy synced on the slave's side).
// Goals: each catch-up for N up to 1 percent of the entries below 1.0 times
// the raw copy, and the whole download within 1.2 times it (goalLine); the
// catch-up of 10,000 changes is a figure beside it (figureLine).
//
// The slave waits for a master's change to settle before it repairs its
// copy (60 s); that wait is shortened here through QZORS_RESYNC_SETTLE to
// kSettle seconds, and the slave is started again that long after the
// master's last change, so the waits of the scenario stay in it.
//
// The program re-runs itself inside tools/qz-isolate, so pmd and regsvcd
// are its own.
#include "../figures.h"
#include "../reexec_isolated.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ors_bench_client.h"
#include "qztest.h"
#include "station.h"

namespace {

using namespace orsbench;

const char* kDb = "/usr/QZ/conf/qzors";
const char* kLog = "/usr/QZ/log/regsvcd.log";
const std::string kSlave = "slave.test";
constexpr uint16_t kPmdPort = 17694;
constexpr uint16_t kCopyPort = 17695;
constexpr int kSettle = 2;

std::string masterLine(const std::string& node) {
    char b[16];
    std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(std::time(nullptr)));
    return std::string("0:") + b + ":" + ORS_MASTER_CLASS + ":*:YYYYYYYYNNY:QZs_ACMOT:QZs_CMOT_TCP:QZORS_M::" + node +
           ":" + node + ":\n";
}

// The header's checksum: the first field of the first line.
std::string headerSum(const std::string& path) {
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    return first.substr(0, first.find(':'));
}

std::vector<std::string> liveLines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        line += '\n';
        QZsOrsEntry e;
        if (QZsOrsParseLine(line, &e) && e.live) out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Pair {
    qztest::Station* station = nullptr;
    std::string me;
    pid_t pmd = -1, ors = -1, slavePmd = -1, slaveOrs = -1;
    ~Pair() {
        for (pid_t* p : {&slaveOrs, &slavePmd, &ors, &pmd})
            if (*p > 0) qztest::stopProgram(*p);
    }
};

// The master over n entries, knowing the slave; the slave's station with
// its pmd.
bool startPair(int n, Pair* p) {
    qztest::Station& st = *p->station;
    std::string file = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    // The slave's entry as the slave itself registers it, so that its
    // upload finds it there and changes nothing.
    QZsOrsEntry slave;
    QZsOrsParseLine(masterLine(kSlave), &slave);
    slave.objectClass = ORS_SLAVE_CLASS;
    slave.objectInstance = "1.3.6.1.4.1.59413.2.2.3.35=" + kSlave;
    file += lineOf(slave);
    for (int i = 0; i < n; i++) file += lineOf(row("pre", i));
    unlink(kLog);
    qztest::writeFile(kDb, file, 0640);
    qztest::writeFile("/usr/QZ/conf/pmd.clients", st.address() + "\n", 0644);
    if (!qztest::overlayFile("/etc/hosts", st.address() + " " + kSlave + "\n" + qztest::readFile("/etc/hosts")))
        return false;
    p->pmd = qztest::startProgram({qztest::binPath("pmd"), "-raw-request-port", "17191", "-raw-trap-port", "17192"});
    if (p->pmd <= 0 || !qztest::waitForUnixSocket("/usr/QZ/sockets/QZcPMDSocket", 30000)) return false;
    p->ors = qztest::startProgram({qztest::binPath("regsvcd")});
    if (p->ors <= 0 ||
        !qztest::eventually([] { return qztest::readFile(kLog).find("INFO 32:") != std::string::npos; }, 300000))
        return false;
    {
        ORSf db(kDb);
        db.GetGlobalInfo(nullptr, nullptr, nullptr, &p->me);
    }
    st.writeFile("/etc/hosts", st.address() + " " + kSlave + "\n" + st.localAddress() + " " + p->me +
                                   "\n127.0.0.1 localhost\n");
    st.writeFile("/usr/QZ/conf/pmd.clients", st.localAddress() + "\n", 0644);
    p->slavePmd = st.start({qztest::binPath("pmd"), "-raw-request-port", "0", "-raw-trap-port", "0"});
    return p->slavePmd > 0 && qztest::waitForTcpAddress(st.address(), kPmdPort, 30000);
}

void startSlave(Pair* p) {
    p->slaveOrs = p->station->start({qztest::binPath("regsvcd")},
                                    {"QZORS_RESYNC_SETTLE=" + std::to_string(kSettle), "QZORS_SLAVE_WAKE=1"});
}

void stopSlave(Pair* p) {
    if (p->slaveOrs > 0) qztest::stopProgram(p->slaveOrs);
    p->slaveOrs = -1;
}

// Seconds from the slave's start until its live lines are the master's;
// 0 when they never are.
double timedCatchUp(Pair* p) {
    const std::string copy = p->station->path(kDb);
    auto t0 = Clock::now();
    startSlave(p);
    for (;;) {
        if (seconds(t0) > 1200) return 0;
        if (headerSum(copy) != headerSum(kDb)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        double s = seconds(t0);
        // Sixteen bits can agree by chance: the lines decide.
        if (liveLines(copy) == liveLines(kDb)) return s;
    }
}

// N confirmed creates on the master.
bool changes(const Pair& p, int round, int n) {
    Client c;
    c.bind = QZcOpen(nullptr, "benchchanges", nullptr, nullptr, &c.sd);
    if (c.bind <= 0) return false;
    bool ok = true;
    for (int i = 0; i < n && ok; i++) ok = create(c, p.me, row("n" + std::to_string(n) + "r" + std::to_string(round), i));
    QZcClose(c.bind);
    return ok;
}

// The master's file copied raw to the slave's station; seconds, 0 on a
// failure.
double rawCopy(const Pair& p) {
    int ready[2];
    if (pipe(ready) != 0) return 0;
    const std::string address = p.station->address();
    pid_t kid = fork();
    if (kid == 0) {
        close(ready[0]);
        if (!p.station->join()) _exit(2);
        int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kCopyPort);
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 1) != 0) _exit(3);
        char b = 1;
        (void)!write(ready[1], &b, 1);
        int c = accept(ls, nullptr, nullptr);
        int out = open("/usr/QZ/conf/rawcopy", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
        if (c < 0 || out < 0) _exit(4);
        char buf[8192];
        ssize_t n;
        while ((n = read(c, buf, sizeof buf)) > 0)
            if (write(out, buf, static_cast<size_t>(n)) != n) _exit(5);
        if (n < 0 || fsync(out) != 0) _exit(6);
        close(out);
        _exit(0);
    }
    close(ready[1]);
    char b = 0;
    bool up = read(ready[0], &b, 1) == 1;
    close(ready[0]);
    double s = 0;
    if (up) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kCopyPort);
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        auto t0 = Clock::now();
        int in = open(kDb, O_RDONLY | O_CLOEXEC);
        bool ok = in >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        char buf[8192];
        ssize_t n = 0;
        while (ok && (n = read(in, buf, sizeof buf)) > 0) ok = write(fd, buf, static_cast<size_t>(n)) == n;
        if (in >= 0) close(in);
        close(fd);
        int st = qztest::waitExit(kid, 600000);
        if (ok && n == 0 && st >= 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0) s = seconds(t0);
    } else {
        qztest::waitExit(kid, 10000);
    }
    unlink(p.station->path("/usr/QZ/conf/rawcopy").c_str());
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGPIPE, SIG_IGN);
    std::string why;
    if (!qztest::overlayGroup("qz", 4343) || !qztest::overlayFile("/etc/services", "pmd 17694/tcp\n") ||
        !qztest::privateNetwork(&why)) {
        std::printf("bench_ors_catchup: the isolation cannot be laid out %s\n", why.c_str());
        return 1;
    }
    qztest::Station station(40, kSlave);
    if (!station.ok()) {
        std::printf("bench_ors_catchup: no second station: %s\n", station.error().c_str());
        return 1;
    }
    const int entries = qzbench::quick() ? 5000 : 500000;
    const std::vector<int> missed = qzbench::quick() ? std::vector<int>{10, 50, 100} : std::vector<int>{100, 1000, 10000};
    Pair p;
    p.station = &station;
    if (!startPair(entries, &p)) {
        std::printf("bench_ors_catchup: the master or the slave's station did not start\n%s",
                    qztest::readFile(kLog).c_str());
        return 1;
    }
    qzbench::Figure raw, whole;
    std::vector<qzbench::Figure> caught(missed.size());
    bool ok = true;
    auto fail = [&](const char* what) {
        std::printf("bench_ors_catchup: %s\nmaster:\n%s\nslave:\n%s", what, qztest::readFile(kLog).c_str(),
                    station.readFile(kLog).c_str());
        ok = false;
    };
    qzbench::inTurns(qzbench::rounds(5), {
        [&] {
            if (ok) raw.add(rawCopy(p));
            if (ok && raw.median() == 0) fail("the raw copy failed");
        },
        [&] {
            if (!ok) return;
            // A slave without a file: only the master's entry, as a node
            // joining with qzors -m has it.
            stopSlave(&p);
            unlink(station.path(kDb).c_str());
            unlink(ORSf::LockPath(station.path(kDb)).c_str());
            {
                ORSfrw db(station.path(kDb).c_str());
                db.AddLine(masterLine(p.me), true);
            }
            double s = timedCatchUp(&p);
            if (s == 0) return fail("the slave's copy never became the master's");
            whole.add(s);
        },
        [&] {
            for (size_t i = 0; i < missed.size() && ok; i++) {
                stopSlave(&p);
                if (!changes(p, static_cast<int>(caught[i].rounds()), missed[i])) return fail("the changes failed");
                // The slave comes back once the last change has settled.
                std::this_thread::sleep_for(std::chrono::seconds(kSettle));
                double s = timedCatchUp(&p);
                if (s == 0) return fail("the slave never caught up");
                caught[i].add(s);
            }
        },
    });
    if (!ok) return 1;
    std::printf("raw TCP copy of the master's file (%d entries): %s\n", entries, raw.text("%.3f", " s").c_str());
    std::printf("whole download by a slave without a file: %s\n", whole.text("%.3f", " s").c_str());
    for (size_t i = 0; i < missed.size(); i++)
        std::printf("catch-up after %d missed changes: %s\n", missed[i], caught[i].text("%.3f", " s").c_str());
    qzbench::warnIfUntrusted("raw copy", raw);
    qzbench::warnIfUntrusted("whole download", whole);
    qzbench::goalLine({"a slave without a file made whole, against a raw TCP copy of the file", " s", "%.3f", true, 1.2},
                      raw, whole, whole.over(raw));
    for (size_t i = 0; i < missed.size(); i++) {
        const std::string what = "catch-up of a slave that missed " + std::to_string(missed[i]) + " of " +
                                 std::to_string(entries) + " entries' changes, against a raw TCP copy of the file";
        if (missed[i] * 100 <= entries)
            qzbench::goalLine({what.c_str(), " s", "%.3f", true, 1.0}, raw, caught[i], caught[i].over(raw));
        else
            qzbench::figureLine(what.c_str(), " s", "%.3f", raw, caught[i], caught[i].over(raw));
    }
    return 0;
}
