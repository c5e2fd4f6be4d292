// A bulk load of 20,000 records (10,000 vertices in 100 graphs and 10,000
// arcs, two attributes each) from an agent on a real socket through the
// feeder into dadi and the object database. Two anchors in the same run, in
// turns with it: socat receiving the same bytes from the same agent into a
// file (the framing), and a bare program making the same graph API calls
// and field sets (the applying). The feeder's receiving is counted from
// its request to the end of the bulk data less the second it waits by design
// before its first read; its applying from there to the end of the load.
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "qztest.h"
#include "qzwdb.h"
#include "vado.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* const kG = "1.3.6.1.4.1.99.13.2";
int kVertices = 10000, kArcs = 10000, kGraphs = 100;

std::string vname(int round, int i) { return "r" + std::to_string(round) + "v" + std::to_string(i); }
std::string gname(int round, int j) { return "r" + std::to_string(round) + "g" + std::to_string(j); }
int perGraph() { return kVertices / kGraphs; }
// Each vertex's arc goes to the next one of its graph (a ring in each).
int arcEnd(int i) { return (i % perGraph() == perGraph() - 1) ? i - perGraph() + 1 : i + 1; }

std::string bulkBytes(int round) {
    const std::string G = kG;
    std::string b = "%Sbulk data%E%S01%P0%P1%P1%E%S04%P5%E";
    b += "%S10%P" + G + "%Pbench" + std::to_string(round) + "%P1%P0%P0%P0%P0%E";
    for (int j = 0; j < kGraphs; ++j)
        b += "%S11%P" + G + "%Pbench" + std::to_string(round) + "%P" + G + "%P" + gname(round, j) + "%P1%P0%P0%P0%P0%E";
    for (int i = 0; i < kVertices; ++i)
        b += "%S16%P" + G + "%P" + gname(round, i / perGraph()) + "%P6%P" + vname(round, i) +
             "%P0%P0%P0%P1%P0%P2%PSite%P3%P5%Pnorth%PRack%P3%P2%P12%E";
    for (int i = 0; i < kArcs; ++i)
        b += "%S15%P" + G + "%P" + gname(round, i / perGraph()) + "%P7%P6%P" + vname(round, i) + "%P6%P" +
             vname(round, arcEnd(i)) + "%P1%P0%P0%P0%P1%P0%P2%PSpeed%P3%P3%P100%PMedium%P3%P5%Pcoppr%E";
    return b + "%S02%E";
}

// The agent: on each connection (after the feeder's request, when it sends
// one) the bytes at once, then waits for the peer to close.
class Agent {
public:
    explicit Agent(bool takesRequest) : takesRequest_(takesRequest) {
        fd_ = qztest::bindLoopback(SOCK_STREAM, &port_);
        listen(fd_, 4);
    }
    ~Agent() { close(fd_); }
    uint16_t port() const { return port_; }
    // Serves one connection in a thread; accepted() is its start.
    void serveOne(const std::string& bytes) {
        thread_ = std::thread([this, bytes] {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            if (takesRequest_) {
                std::string req;
                char buf[512];
                while (req.find("%E") == std::string::npos) {
                    ssize_t n = read(c, buf, sizeof buf);
                    if (n <= 0) break;
                    req.append(buf, size_t(n));
                }
            }
            accepted_ = Clock::now();
            size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = send(c, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += size_t(n);
            }
            shutdown(c, SHUT_WR);
            char buf[256];
            while (read(c, buf, sizeof buf) > 0) {
            }
            close(c);
        });
    }
    void join() { thread_.join(); }
    Clock::time_point accepted_;

private:
    bool takesRequest_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The moments lines reach a file that its writer appends to, told by
// inotify: every change of the file's directory wakes the reader, which
// takes what was added and notes when it came. Made before the writer
// starts, so that no line is missed or seen late.
class FileLines {
public:
    FileLines(const std::string& dir, const std::string& name) : path_(dir + "/" + name) {
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE);
    }
    ~FileLines() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // When the text was first in the file; the zero time point when it was
    // not there within the time-out.
    Clock::time_point when(const std::string& text, int timeoutS) {
        const auto until = Clock::now() + std::chrono::seconds(timeoutS);
        for (;;) {
            takeNew();
            size_t at = content_.find(text);
            if (at != std::string::npos) {
                for (const auto& c : chunks_)
                    if (c.first >= at + text.size()) return c.second;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return Clock::time_point{};
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000))) > 0) {
                char events[4096];
                while (read(fd_, events, sizeof events) > 0) {
                }
            }
        }
    }

private:
    // The bytes added since the last look, with the moment they were seen.
    void takeNew() {
        FILE* f = fopen(path_.c_str(), "r");
        if (!f) return;
        if (fseek(f, static_cast<long>(content_.size()), SEEK_SET) == 0) {
            char buf[65536];
            size_t n;
            bool grew = false;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
                content_.append(buf, n);
                grew = true;
            }
            if (grew) chunks_.push_back({content_.size(), Clock::now()});
        }
        fclose(f);
    }

    std::string path_;
    int fd_ = -1;
    std::string content_;
    std::vector<std::pair<size_t, Clock::time_point>> chunks_;
};

// The same graph API calls and field sets as the feeder's applier makes for
// the records, with the field ids looked up once.
double bareSeconds(int round) {
    std::string G = kG;
    auto t0 = Clock::now();
    vadoInit(nullptr, 1, 1);
    vadoSetSynchronousCreation(5);
    std::string root = "bench" + std::to_string(round);
    vadoCreateRootGraph(&G[0], root.c_str(), 1, nullptr, nullptr, nullptr, nullptr);
    for (int j = 0; j < kGraphs; ++j)
        vadoCreateGraphInGraph(&G[0], root.c_str(), &G[0], gname(round, j).c_str(), 1, nullptr, nullptr, nullptr, nullptr);
    QZwFieldId site = 0, rack = 0, speed = 0, medium = 0;
    auto field = [](QZwFieldId& id, const char* name) {
        if (id == 0) id = QZwDbFieldNameToFieldId(name);
        if (id == 0) id = QZwDbCreateField(name, qzwStringField, QZW_GENERAL_FIELD);
        return id;
    };
    for (int i = 0; i < kVertices; ++i) {
        QZwObjectId v = vadoCreateVertexInGraph(&G[0], gname(round, i / perGraph()).c_str(), 6, vname(round, i).c_str(),
                                                nullptr, nullptr, nullptr, 1);
        QZwDbSetFieldStringValue(v, field(site, "Site"), "north");
        QZwDbSetFieldStringValue(v, field(rack, "Rack"), "12");
    }
    vadoProtocolType a, z;
    a.vertexProtocol = 6;
    z.vertexProtocol = 6;
    for (int i = 0; i < kArcs; ++i) {
        QZwObjectId arc = vadoCreateArcInGraph(&G[0], gname(round, i / perGraph()).c_str(), 7, a, vname(round, i).c_str(),
                                               z, vname(round, arcEnd(i)).c_str(), 1, nullptr, nullptr, nullptr, 1);
        QZwDbSetFieldStringValue(arc, field(speed, "Speed"), "100");
        QZwDbSetFieldStringValue(arc, field(medium, "Medium"), "coppr");
    }
    vadoDone();
    return seconds(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    // usage: bench_extmon_bulk [vertices]: the load's size (vertices and as
    // many arcs, in graphs of 100); 10,000 unless given (the applying takes
    // about a millisecond a record, on each side, in each round).
    if (argc > 1) {
        int v = atoi(argv[1]);
        if (v < 100 || v > 50000 || v % 100 != 0) {
            std::fprintf(stderr, "usage: bench_extmon_bulk [vertices, 100 to 50000 in hundreds]\n");
            return 2;
        }
        kVertices = kArcs = v;
        kGraphs = v / 100;
    }
    if (qzbench::quick()) {
        kVertices = kArcs = 500;
        kGraphs = 5;
    }
    const int records = kVertices + kArcs;
    const int rounds = qzbench::rounds(3);
    qztest::overlayGroup("qz", 4343);
    qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
    QZwDbMakeDbDir("default");
    qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                        std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields",
                        std::string(QZ_SOURCE_DIR) + "/topology/ipmap/conf/xxmap.fields"});
    // The objects of every round (each its own names, ours and the bare
    // program's), and the rate of a bulk loader an administrator knows.
    const long objects = 2L * rounds * (kVertices + kArcs + kGraphs + 1) + 1000;
    pid_t dadi = qztest::startProgram({qztest::binPath("dadi"), "-o", std::to_string(objects), "-r", "10000000"},
                                      {"QZD_IDLE_DEADLINE_MS=6000000"});
    pid_t lockd = qztest::startProgram({qztest::binPath("zrlockd")});
    if (!qztest::waitForUnixSocket("/usr/QZ/sockets/gtm.socket", 20000) ||
        !qztest::waitForUnixSocket("/usr/QZ/sockets/zrlockd.socket", 20000)) {
        std::fprintf(stderr, "bench_extmon_bulk: dadi or zrlockd did not start\n");
        return 1;
    }
    pid_t xxmd = qztest::startProgram({qztest::binPath("xxmd")});
    if (!qztest::waitForUnixSocket("/usr/QZ/sockets/xxmd.socket", 20000)) {
        std::fprintf(stderr, "bench_extmon_bulk: xxmd did not start\n");
        return 1;
    }
    mkdir("/usr/QZ/conf/extmon", 0700);
    const std::string dir = qztest::makeTempDir("extmonbench");
    const std::string feeder = dir + "/OMbench";
    if (symlink(qztest::binPath("extmon").c_str(), feeder.c_str()) != 0) return 1;
    QZwDbInit();

    qzbench::Figure socatS, oursReceiveS, bareRate, oursRate;
    int round = 0;
    bool failed = false;
    qzbench::inTurns(rounds, {
        [&] {
            const std::string bytes = bulkBytes(round);
            Agent agent(false);
            agent.serveOne(bytes);
            auto t0 = Clock::now();
            qztest::runProgram({"/usr/bin/socat", "-u", "TCP:127.0.0.1:" + std::to_string(agent.port()),
                                "CREATE:/tmp/socat.out"},
                               "", {}, 600000);
            socatS.add(seconds(t0, Clock::now()));
            agent.join();
        },
        [&] {
            const std::string bytes = bulkBytes(round);
            Agent agent(true);
            qztest::writeFile("/usr/QZ/conf/extmon/bench",
                              "host  127.0.0.1\nport  " + std::to_string(agent.port()) + "\nupdateinterval  0\ntrace  n\n",
                              0600);
            unlink("/usr/QZ/log/OMbench.atrace");
            FileLines trace("/usr/QZ/log", "OMbench.atrace");
            if (!trace.ok()) {
                failed = true;
                return;
            }
            agent.serveOne(bytes);
            pid_t p = qztest::startProgram({feeder});
            Clock::time_point received = trace.when("Processing topology bulk data file", 3600);
            Clock::time_point applied = trace.when("topology load processing completed", 3600);
            qztest::waitExit(p, 600000);
            agent.join();
            if (received == Clock::time_point{} || applied == Clock::time_point{}) {
                failed = true;
                return;
            }
            // The feeder gives its agent a second after the request before it
            // reads (its first load always does); that second is not
            // receiving.
            oursReceiveS.add(seconds(agent.accepted_, received) - 1.0);
            oursRate.add(records / seconds(received, applied));
        },
        [&] {
            bareRate.add(records / bareSeconds(round + 1000));
            ++round;
        },
    });
    for (pid_t p : {xxmd, lockd, dadi}) qztest::stopProgram(p);
    if (failed) {
        std::fprintf(stderr, "bench_extmon_bulk: the feeder did not finish a round\n%s\n",
                     qztest::readFile("/usr/QZ/log/OMbench.log").c_str());
        return 1;
    }
    std::printf("bench_extmon_bulk: %d records a round (%d vertices in %d graphs, %d arcs, two attributes each)\n",
                records, kVertices, kGraphs, kArcs);
    qzbench::goalLine({"receiving a bulk load: the feeder / socat, the same bytes", " s", "%.3f", true, 2.0}, socatS,
                      oursReceiveS, oursReceiveS.over(socatS));
    qzbench::goalLine({"applying a bulk load: the feeder / a bare program's graph API calls", " records/s", "%.0f", false,
                       0.8},
                      bareRate, oursRate, oursRate.over(bareRate));
    qzbench::warnIfUntrusted("receiving", oursReceiveS.over(socatS));
    qzbench::warnIfUntrusted("applying", oursRate.over(bareRate));
    return 0;
}
