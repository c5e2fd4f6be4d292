// Map API round trips of a Java program through JQZwServer, beside the same
// calls of an application linked with libqzw, on the same map in the same
// run:
//   230 / QZwGetMapInfo     the open map's record
//   310 / QZwGetSymbolInfo  a symbol's record (its object's fields included)
//   70 / QZwCreateSymbols   1,000 icon descriptions on one submap; each
//                           round's icons are deleted again, untimed
// The map and the server are the map-API benchmark's: the application
// manager with its real dispatcher and handlers over a map opened through
// the model. It starts two applications: JQZwServer (the installed program)
// and this program again as the native client, which starts the Java
// client (a JVM, over the real client classes) and drives it over a pipe.
//   Anchor  the native client's own calls of the same requests, each
//           followed by a bare round trip of the bytes the Java client's
//           request and its reply took on its connection to JQZwServer, over
//           a loopback TCP connection of the same kind to a thread that only
//           answers: a Java program's call crosses that hop and then the
//           native call's, so the anchor does both, and the ratio shows what
//           JQZwServer and the Java client add. Rounds of
//           the two sides alternate, the order swapped each round, after
//           warm-up rounds of each (the JVM's compiler included); the ratio
//           is the median of each round's ratio to its own anchor round.
// A request text of JQZwServer holds at most 25,000 bytes, and 1,000 icon
// records take more: the Java client sends them in as few requests as fit,
// which the figures name.
//
// The program re-runs itself inside tools/qz-isolate (a fresh /usr/QZ and
// /tmp), so it never touches a station's maps or object database.
#include "../figures.h"
#include "../mapapi/map_fixture.h"
#include "../reexec_isolated.h"
#include "qzfdio.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"

namespace {

using namespace mapfixture;

const char* const kResultsFile = "/tmp/bench_jqzw.results";
const char* const kPortVariable = "BENCH_JQZW_PORT";
const int kSmallRounds = 31;
const int kSmallCalls = 100;       // requests of one round of 230 and of 310
const int kCreateRounds = 15;
const int kWarmRounds = 5;         // of each side before the timed rounds
const int kServeSeconds = 900;     // the longest the native client may take

// ---- the Java client, over two pipes -----------------------------------------------------

class Jvm {
public:
    bool start(int port) {
        int toJava[2], fromJava[2];
        if (pipe2(toJava, O_CLOEXEC) != 0 || pipe2(fromJava, O_CLOEXEC) != 0) return false;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(toJava[0], 0);
            dup2(fromJava[1], 1);
            const std::string p = std::to_string(port);
            execl(JQZW_JAVA, JQZW_JAVA, "-cp", JQZW_CLASSPATH, "JQZwBench", p.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toJava[0]);
        close(fromJava[1]);
        in_ = fdopen(fromJava[0], "r");
        out_ = fdopen(toJava[1], "w");
        return in_ != nullptr && out_ != nullptr && answer() == "ready";
    }
    // One command, its one line of answer ("" when the JVM is gone).
    std::string ask(const std::string& command) {
        if (fputs((command + "\n").c_str(), out_) < 0 || fflush(out_) != 0) return "";
        return answer();
    }
    void stop() {
        if (out_) fclose(out_);
        out_ = nullptr;
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    std::string answer() {
        char line[256];
        if (!fgets(line, sizeof line, in_)) return "";
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// ---- the Java client's hop, bare -----------------------------------------------------------

// Round trips over a loopback TCP connection (TCP_NODELAY both ways), as
// the Java client's to JQZwServer, with a peer thread that does nothing but
// answer: a request of a 4-byte length and as many bytes (the first four
// the reply's size), a reply of that many bytes.
class BareHop {
public:
    bool start() {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                  listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
        client_ = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
        ok = ok && client_ >= 0 && connect(client_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        peer_ = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (listener >= 0) close(listener);
        const int on = 1;
        ok = ok && peer_ >= 0 && setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 &&
             setsockopt(peer_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
        if (ok) thread_ = std::thread([this] { answer(); });
        return ok;
    }
    ~BareHop() {
        if (client_ >= 0) shutdown(client_, SHUT_WR);
        if (thread_.joinable()) thread_.join();
        if (client_ >= 0) close(client_);
        if (peer_ >= 0) close(peer_);
    }
    // Microseconds for `count` round trips of `out` bytes out and `in` back;
    // false when one fails.
    bool exchange(long out, long in, int count, double* us) {
        if (out < 8 || in < 1 || count < 1) return false;
        std::string request(size_t(out), 'q'), reply(size_t(in), '\0');
        const uint32_t length = htonl(uint32_t(out - 4)), size = htonl(uint32_t(in));
        memcpy(&request[0], &length, 4);
        memcpy(&request[4], &size, 4);
        auto t0 = Clock::now();
        for (int i = 0; i < count; ++i)
            if (!QZwriteFull(client_, request.data(), request.size()) || !QZreadFull(client_, &reply[0], reply.size()))
                return false;
        *us = usSince(t0);
        return true;
    }

private:
    void answer() {
        std::string in, out;
        for (uint32_t length = 0; QZreadFull(peer_, &length, 4);) {
            in.resize(ntohl(length));
            uint32_t size = 0;
            if (in.size() < 4 || !QZreadFull(peer_, &in[0], in.size())) return;
            memcpy(&size, in.data(), 4);
            out.resize(ntohl(size), 'r');
            if (!QZwriteFull(peer_, out.data(), out.size())) return;
        }
    }
    int client_ = -1, peer_ = -1;
    std::thread thread_;
};

// ---- the native client ----------------------------------------------------------------------

struct Row {
    std::string name;
    int rounds = 0;
    int calls = 0;
    std::vector<double> native, java;
};

int clientFails(const std::string& what) {
    fprintf(stderr, "bench_jqzw (native client): %s (error %d)\n", what.c_str(), _QZwError);
    return 1;
}

bool number(const std::string& answer, double* v) {
    char* end = nullptr;
    *v = strtod(answer.c_str(), &end);
    return !answer.empty() && end != answer.c_str() && answer.compare(0, 6, "failed") != 0;
}

int clientMain() {
    if (QZwInit() != 0) return clientFails("QZwInit failed");
    MapIds ids;
    if (!readIds(&ids)) return clientFails("cannot read the map's ids");
    QZwMapInfo* map = QZwGetMapInfo();
    if (map == nullptr) return clientFails("QZwGetMapInfo failed");
    const char* port = getenv(kPortVariable);
    Jvm jvm;
    if (port == nullptr || !jvm.start(atoi(port))) return clientFails("the Java client did not start");
    std::string icons = "icons " + std::to_string(ids.submap);
    for (QZwObjectId o : ids.objects) icons += " " + std::to_string(o);
    if (jvm.ask(icons) != "ok") return clientFails("the Java client took no icons");

    std::vector<std::string> labels;
    std::vector<QZwSymbolCreateInfo> descriptions = iconDescriptions(ids, &labels);
    QZwSymbolCreateList creates{kIcons, descriptions.data()};
    // The icons on the submap, whoever made them, deleted again: 1,000 of
    // them, or the round failed.
    auto deleteIcons = [&] {
        QZwSymbolList* l = QZwListSymbols(map, ids.submap, 7, nullptr);
        bool whole = l != nullptr && l->count == kIcons;
        std::vector<QZwSymbolId> made;
        for (int i = 0; l != nullptr && i < l->count; ++i) made.push_back(l->symbols[i].symbol_id);
        QZwFreeSymbolList(l);
        QZwSymbolIdList gone{static_cast<int>(made.size()), made.data()};
        return whole && QZwDeleteSymbols(map, &gone) == 0;
    };

    std::vector<Row> rows(3);
    rows[0].name = "230 QZwGetMapInfo";
    rows[1].name = "310 QZwGetSymbolInfo";
    rows[2].name = "70 QZwCreateSymbols";
    rows[0].rounds = rows[1].rounds = qzbench::rounds(kSmallRounds);
    rows[0].calls = rows[1].calls = kSmallCalls;
    rows[2].rounds = qzbench::rounds(kCreateRounds);
    rows[2].calls = 1;
    int createRequests = 0;

    auto nativeRepeated = [](const std::function<bool()>& call) {
        return [call](double* us) {
            auto t0 = Clock::now();
            for (int i = 0; i < kSmallCalls; ++i)
                if (!call()) return false;
            *us = usSince(t0) / kSmallCalls;
            return true;
        };
    };
    // The bytes of the Java client's requests and replies on its hop to
    // JQZwServer, as its last round said them: a request's (of 230 and 310),
    // all of a create's (of 70).
    long hopOut[3] = {0, 0, 0}, hopIn[3] = {0, 0, 0};
    BareHop hop;
    if (!hop.start()) return clientFails("no loopback connection for the bare hop");
    auto javaAsk = [&jvm, &hopOut, &hopIn](int k, const std::string& command) {
        return [&jvm, &hopOut, &hopIn, k, command](double* us) {
            const std::string answer = jvm.ask(command);
            std::istringstream words(answer);
            return number(answer, us) && words >> *us >> hopOut[k] >> hopIn[k];
        };
    };
    // The anchor: the native call, then the same requests' bytes on a bare
    // hop like the Java client's, the times added (a call's, or a create's).
    auto withHop = [&](int k, const std::function<bool(double*)>& call, int calls, int exchanges) {
        return [&, k, call, calls, exchanges](double* us) {
            double native = 0, bare = 0;
            if (!call(&native) || hopOut[k] <= 0 || hopIn[k] <= 0) return false;
            const int n = exchanges > 0 ? exchanges : createRequests;
            if (n <= 0 || !hop.exchange(hopOut[k] / (exchanges > 0 ? 1 : n), hopIn[k] / (exchanges > 0 ? 1 : n), n,
                                        &bare))
                return false;
            *us = native + bare / calls;
            return true;
        };
    };
    std::function<bool(double*)> nativeCalls[3] = {
        nativeRepeated([] {
            QZwMapInfo* m = QZwGetMapInfo();
            QZwFreeMapInfo(m);
            return m != nullptr;
        }),
        nativeRepeated([&] {
            QZwSymbolInfo* s = QZwGetSymbolInfo(map, ids.symbol);
            const bool ok = s != nullptr && s->symbol_id == ids.symbol;
            QZwFreeSymbolInfo(s);
            return ok;
        }),
        [&](double* us) {
            auto t0 = Clock::now();
            QZwErrorList* answer = QZwCreateSymbols(map, &creates);
            *us = usSince(t0);
            bool whole = answer != nullptr && answer->result == 0 && answer->count == kIcons;
            for (int i = 0; whole && i < answer->count; ++i) whole = answer->errors[i].error == 0;
            QZwFreeErrorList(answer);
            return whole && deleteIcons();
        }};
    std::function<bool(double*)> natives[3] = {withHop(0, nativeCalls[0], kSmallCalls, kSmallCalls),
                                               withHop(1, nativeCalls[1], kSmallCalls, kSmallCalls),
                                               withHop(2, nativeCalls[2], 1, 0)};
    std::function<bool(double*)> javas[3] = {
        javaAsk(0, "map " + std::to_string(kSmallCalls)),
        javaAsk(1, "symbol " + std::to_string(ids.symbol) + " " + std::to_string(kSmallCalls)),
        [&](double* us) {
            const std::string answer = jvm.ask("create");
            std::istringstream words(answer);
            if (!number(answer, us) || !(words >> *us >> createRequests >> hopOut[2] >> hopIn[2])) return false;
            return deleteIcons();
        }};
    for (int k = 0; k < 3; ++k)
        if (!takeTurns(kWarmRounds, rows[k].rounds, javas[k], natives[k], &rows[k].java, &rows[k].native))
            return clientFails(rows[k].name + " failed in a round");
    jvm.stop();
    QZwFreeMapInfo(map);
    QZwDone();

    std::ofstream out(kResultsFile);
    out << "requests " << createRequests << '\n';
    for (const Row& r : rows) {
        out << "row " << r.name.substr(0, r.name.find(' ')) << ' ' << r.calls << "\nnative";
        for (double v : r.native) out << ' ' << v;
        out << "\njava";
        for (double v : r.java) out << ' ' << v;
        out << '\n';
    }
    out << "end\n";
    return out.flush() ? 0 : clientFails("cannot write the figures");
}

// ---- the map program's part ------------------------------------------------------------------

void serveTimeout(XtPointer flag, XtIntervalId*) { *static_cast<bool*>(flag) = true; }

// A free TCP port of loopback for JQZwServer.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    int port = -1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

CmdInstance* start(AppManager* manager, const char* name, const std::string& line) {
    auto* command = new Command;
    command->appName = strdup(name);
    command->commandLine = strdup(line.c_str());
    return manager->startCommand(command, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool serve(const std::string& self) {
    AppManager* manager = openServedMap();
    if (manager == nullptr) return false;
    const int port = freePort();
    std::error_code ec;
    std::filesystem::create_directories("/usr/QZ/log", ec);
    std::filesystem::create_directories("/usr/QZ/registration/C", ec);
    std::ofstream("/usr/QZ/registration/C/JQZwBench.reg") << "Application \"JQZwBench\"\n{\n    Version \"1.0\";\n}\n";
    if (port <= 0 || setenv(kPortVariable, std::to_string(port).c_str(), 1) != 0) {
        fprintf(stderr, "bench_jqzw: no free port\n");
        return false;
    }
    unlink(kResultsFile);
    // An instance goes when its process ends: its command and pid are kept.
    CmdInstance* server = start(manager, "JQZwServer", std::string(JQZW_SERVER) + " -port " + std::to_string(port));
    const pid_t serverPid = server ? static_cast<pid_t>(server->pid) : 0;
    CmdInstance* client = server ? start(manager, "bench_jqzw", "'" + self + "' --client") : nullptr;
    if (client == nullptr || manager->listener == nullptr) {
        fprintf(stderr, "bench_jqzw: the applications could not be started\n");
        return false;
    }
    const pid_t clientPid = static_cast<pid_t>(client->pid);
    Command* clientCommand = client->command;
    bool timedOut = false;
    XtIntervalId limit = XtAppAddTimeOut(app_c, kServeSeconds * 1000ul, serveTimeout, &timedOut);
    while (clientCommand->isRunning() && !timedOut) XtAppProcessEvent(app_c, XtIMAll);
    if (!timedOut) XtRemoveTimeOut(limit);
    kill(serverPid, SIGTERM);
    if (timedOut) {
        fprintf(stderr, "bench_jqzw: the native client did not end within %d s\n", kServeSeconds);
        kill(clientPid, SIGKILL);
        return false;
    }
    return true;
}

// ---- the summary ------------------------------------------------------------------------------

bool readResults(std::vector<Row>* rows, int* requests) {
    std::ifstream in(kResultsFile);
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "requests") {
            words >> *requests;
        } else if (what == "row") {
            Row r;
            words >> r.name >> r.calls;
            rows->push_back(r);
        } else if ((what == "native" || what == "java") && !rows->empty()) {
            std::vector<double>& v = what == "native" ? rows->back().native : rows->back().java;
            for (double x; words >> x;) v.push_back(x);
        } else if (what == "end") {
            ended = true;
        } else {
            return false;
        }
    }
    if (!ended || rows->size() != 3) return false;
    for (const Row& r : *rows)
        if (r.native.empty() || r.native.size() != r.java.size()) return false;
    return true;
}

void summary(const std::vector<Row>& rows, int requests) {
    printf("\nMap API calls of a Java program through JQZwServer beside the same calls of a native libqzw "
           "application on the same map, in the same run; microseconds a call, the median round; the ratio is "
           "the median of each round's ratio to its own native round.\n");
    const char* what[3] = {"request 230 (map information) / QZwGetMapInfo and a bare hop of its bytes",
                           "request 310 (symbol information) / QZwGetSymbolInfo and a bare hop of its bytes",
                           "request 70 (1,000 icons) / QZwCreateSymbols of 1,000 icons and a bare hop of their bytes"};
    const double bound[3] = {1.2, 1.2, 1.2};
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        qzbench::Figure native, java;
        for (double v : r.native) native.add(v);
        for (double v : r.java) java.add(v);
        qzbench::Figure ratio = java.over(native);
        printf("\n%s: %zu rounds of %d call%s\n", what[k], r.native.size(), r.calls, r.calls == 1 ? "" : "s");
        if (k == 2)
            printf("the 1,000 icon records take %d requests of JQZwServer (at most 25,000 bytes each), one of "
                   "the native client's\n",
                   requests);
        printf("anchor  native libqzw call and the bare hop: %s\n", native.text("%.1f", " us").c_str());
        printf("ours    through JQZwServer:     %s\n", java.text("%.1f", " us").c_str());
        printf("ratio   ours / anchor:          %s\n", ratio.text("%.2f").c_str());
        qzbench::warnIfUntrusted((r.name + " anchor").c_str(), native);
        qzbench::warnIfUntrusted(r.name.c_str(), java);
        qzbench::warnIfUntrusted((r.name + " ratio").c_str(), ratio);
    }
    // The goals' lines last, for the run's table.
    for (size_t k = 0; k < rows.size(); ++k) {
        qzbench::Figure native, java;
        for (double v : rows[k].native) native.add(v);
        for (double v : rows[k].java) java.add(v);
        qzbench::goalLine({what[k], " us", "%.1f", true, bound[k]}, native, java, java.over(native));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("LANG", "C", 1);
    if (argc == 2 && strcmp(argv[1], "--client") == 0) return clientMain();
    if (argc != 1) {
        fprintf(stderr, "usage: bench_jqzw\n");
        return 2;
    }
    const std::string self = selfPath();
    if (self.empty() || !buildMapApart()) {
        fprintf(stderr, "bench_jqzw: the map could not be built\n");
        return 1;
    }
    auto start = Clock::now();
    if (!serve(self)) return 1;
    fprintf(stderr, "bench_jqzw: the clients ran for %.1f s\n", usSince(start) / 1e6);
    std::vector<Row> rows;
    int requests = 0;
    if (!readResults(&rows, &requests)) {
        fprintf(stderr, "bench_jqzw: the native client left no figures (see its messages above)\n");
        return 1;
    }
    summary(rows, requests);
    fflush(nullptr);
    // The map and the manager go with the process.
    _exit(0);
}
