// XX Map in the installed station: the station's daemons (dadi, xxmd,
// zrlockd among them) and its real map program on a private Xvfb, started
// by the scripts behind "make run". One root graph (row/column layout) of
// 2,000 vertices, joined in a ring by 2,000 arcs, is built through the graph
// API before the map opens; each round then starts the map program, whose
// map opens with the graph already there:
//   XX Map    from the map's open until the last of XX Map's symbols is on
//             the graph's submap (the resynchronisation: every symbol the
//             graph gives, vertex icons and whatever connections its arcs
//             become, counted once their number has settled); then 1,000
//             vertices set down through dadi, one graph API call each, until
//             the last of their symbols shows it
//   Anchor    a plain map application in the same map, in the same round:
//             as many icons and connections created one QZwCreateSymbols
//             each (icons first, each connection between two of them), then
//             the same 1,000 statuses set one QZwSetStatusOnSymbol each
// Both sides count symbols and statuses per second; the ratio is XX Map's
// rate over the plain application's, round by round (the goal: at least 1).
// The measuring is done by a map application the map program starts with
// the map (this program with --observer), which looks at the map through
// the map API every 50 ms; its figures go to a file this program prints
// from once every round has ended. While the plain application works the
// observer lists its submap as often, so the looks cost both sides alike,
// and both sides' times end at the look that shows the last symbol or
// status.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces, a
// fresh /usr/QZ and /tmp), so it never touches a station's maps, daemons or
// object database.
#include "../figures.h"
#include "../reexec_isolated.h"
#include "../xvfb.h"
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qzwapi.h"
#include "qzwdb.h"
#include "vado.h"

namespace {

const int kVertices = 2000;
const int kArcs = 2000;
const int kStatuses = 1000;
const int kRounds = 5;
const int kRoundSeconds = 900;     // the longest a round may take
const double kSettledSeconds = 2;  // no new symbol for this long: the graph is shown
const char* const kNet = "1.3.6.1.4.1.99.13.2";  // "IP Network"
const int kEthernet = 6;
const char* const kResults = "/tmp/bench_xxmap.results";
const char* const kErrors = "/tmp/bench_xxmap.errors";
const char* const kPrefix = "/usr/QZ";

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string vertex(int i) { return "v" + std::to_string(i); }

std::string selfPath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    return self;
}

int fails(const char* what) {
    if (FILE* f = fopen(kErrors, "a")) {
        fprintf(f, "%s\n", what);
        fclose(f);
    }
    fprintf(stderr, "bench_xxmap: %s\n", what);
    return 1;
}

// ---- the observer: a map application of the map program ---------------------------------

// XX Map's symbols on the submap: all of them, the icons, and the icons
// showing the status.
struct Counted {
    int all = -1, icons = 0, withStatus = 0;
};

Counted countOn(QZwMapInfo* map, QZwSubmapId submap, const char* app, int status) {
    Counted c;
    QZwSymbolList* l = QZwListSymbols(map, submap, 7, app);
    if (l == nullptr) return c;
    c.all = l->count;
    for (int i = 0; i < l->count; ++i) {
        if (l->symbols[i].symbol_variety != 1) continue;
        ++c.icons;
        if (l->symbols[i].symbol_status == status) ++c.withStatus;
    }
    QZwFreeSymbolList(l);
    return c;
}

// Between two looks: a listing of thousands of symbols is work for the map
// program too, which would slow what it measures if done too often.
const double kLookSeconds = 0.05;
void waitALittle() { usleep(static_cast<useconds_t>(kLookSeconds * 1e6)); }

// The observer's looks at the plain application's submap while it works: the
// map program lists the submap as often as it does while XX Map works, so
// the listing costs both sides alike, and a side's time ends at the look
// that shows its last symbol or status.
class Looks {
public:
    Looks(QZwMapInfo* map, QZwSubmapId submap) : map_(map), submap_(submap), last_(Clock::now()) {}
    void now() {
        countOn(map_, submap_, nullptr, 4);
        last_ = Clock::now();
    }
    void due() {
        if (secondsSince(last_) >= kLookSeconds) now();
    }
    // Looks until the listing shows that many symbols (or that many with
    // the status); false when it never does.
    bool until(int all, int withStatus) {
        const auto start = Clock::now();
        for (;;) {
            Counted c = countOn(map_, submap_, nullptr, 4);
            last_ = Clock::now();
            if (c.all >= all && c.withStatus >= withStatus) return true;
            if (secondsSince(start) > kRoundSeconds) return false;
            waitALittle();
        }
    }

private:
    QZwMapInfo* map_;
    QZwSubmapId submap_;
    Clock::time_point last_;
};

// The child submap of the bench graph's symbol on the root submap (labelled
// "Bench"; the station's open monitor keeps its applications' graph beside
// it), once it has one.
QZwSubmapId graphSubmap(QZwMapInfo* map, int waitSeconds) {
    const auto start = Clock::now();
    while (secondsSince(start) < waitSeconds) {
        QZwSubmapId found = 0;
        if (QZwSymbolList* l = QZwListSymbols(map, map->root_submap_id, 7, "XX Map")) {
            for (int i = 0; i < l->count && found == 0; ++i)
                if (l->symbols[i].symbol_label == nullptr || strcasecmp(l->symbols[i].symbol_label, "bench") != 0)
                    continue;
                else if (QZwObjectInfo* o = QZwGetObjectInfo(map, l->symbols[i].object.object_id)) {
                    found = o->child_submap_id;
                    QZwFreeObjectInfo(o);
                }
            QZwFreeSymbolList(l);
        }
        if (found != 0) return found;
        waitALittle();
    }
    return 0;
}

QZwObjectId objectNamed(const std::string& name) {
    QZwObjectId id = QZwDbSelectionNameToObjectId(name.c_str());
    return id != 0 ? id : QZwDbCreateObjectBySelectionName(name.c_str());
}

// The plain application's round: its own submap below an icon of the root
// submap, `symbols` symbols created one call each (half icons, then as many
// connections, each between two of them, or all icons when the graph gave
// no connection), then the statuses one call each; the two times in
// seconds. Its symbols go again afterwards, untimed.
bool plainRound(QZwMapInfo* map, int icons, int connections, double* symbolSeconds, double* statusSeconds) {
    std::vector<QZwObjectId> iconObjects, connObjects;
    for (int i = 0; i < icons; ++i) iconObjects.push_back(objectNamed("plain" + std::to_string(i)));
    for (int i = 0; i < connections; ++i) connObjects.push_back(objectNamed("plainc" + std::to_string(i)));
    const QZwObjectId top = objectNamed("plaintop");
    if (top == 0) return !fails("no object for the plain application");
    QZwSymbolId topIcon = QZwCreateSymbol(map, map->root_submap_id, top, "Network:Generic", "plain", 2, 1, nullptr, 0);
    if (topIcon == 0) return !fails(QZwErrorMsg(QZwError()));
    QZwSubmapId submap = QZwCreateSubmap(map, top, 1, 0, "plain", 2, 0);
    if (submap == 0) return !fails(QZwErrorMsg(QZwError()));

    std::vector<QZwSymbolId> made;
    std::vector<std::string> labels;
    for (int i = 0; i < icons; ++i) labels.push_back("p" + std::to_string(i));
    Looks looks(map, submap);
    const auto t0 = Clock::now();
    for (int i = 0; i < icons + connections; ++i) {
        looks.due();
        QZwSymbolCreateInfo d{};
        d.submap_name_style = QZwSubmapById;
        d.submap_un.submap_id = submap;
        d.object_name_style = QZwObjectById;
        d.status = 2;
        d.status_source = 3;  // the symbol's own
        if (i < icons) {
            d.obj_un.object_id = iconObjects[static_cast<size_t>(i)];
            d.label = const_cast<char*>(labels[static_cast<size_t>(i)].c_str());
            d.symbol_type = const_cast<char*>("Cards:Generic");
            d.symbol_variety = 1;
        } else {
            const int k = i - icons;
            d.obj_un.object_id = connObjects[static_cast<size_t>(k)];
            d.symbol_variety = 2;
            d.sc_var_un.endpoints.endpoint1_name_style = QZwEndpointById;
            d.sc_var_un.endpoints.un_endpoint1.symbol_id = made[static_cast<size_t>(k % icons)];
            d.sc_var_un.endpoints.endpoint2_name_style = QZwEndpointById;
            d.sc_var_un.endpoints.un_endpoint2.symbol_id = made[static_cast<size_t>((k + 1) % icons)];
        }
        QZwSymbolCreateList one{1, &d};
        QZwErrorList* answer = QZwCreateSymbols(map, &one);
        const bool ok = answer != nullptr && answer->result == 0 && answer->count == 1 && answer->errors[0].error == 0;
        if (ok) made.push_back(answer->errors[0].symbolId);
        if (!ok) {
            fails(answer == nullptr ? QZwErrorMsg(QZwError())
                                    : ("create error " + std::to_string(answer->count > 0 ? answer->errors[0].error : -1) +
                                       " at " + std::to_string(i)).c_str());
            if (answer != nullptr) QZwFreeErrorList(answer);
            return false;
        }
        QZwFreeErrorList(answer);
    }
    if (!looks.until(icons + connections, 0)) return !fails("the plain application's symbols never showed");
    *symbolSeconds = secondsSince(t0);
    const auto t1 = Clock::now();
    for (int i = 0; i < kStatuses; ++i) {
        looks.due();
        if (QZwSetStatusOnSymbol(map, made[static_cast<size_t>(i)], 4) != 0) return !fails(QZwErrorMsg(QZwError()));
    }
    if (!looks.until(0, kStatuses)) return !fails("the plain application's statuses never showed");
    *statusSeconds = secondsSince(t1);
    QZwDeleteSubmap(map, submap);
    QZwSymbolIdList gone{1, &topIcon};
    QZwDeleteSymbols(map, &gone);
    return true;
}

// XX Map's symbols of the root submap go, with the graph's submap and all
// it holds.
bool deleteShown(QZwMapInfo* map, QZwSubmapId submap) {
    if (QZwDeleteSubmap(map, submap) != 0) return false;
    QZwSymbolList* l = QZwListSymbols(map, map->root_submap_id, 7, "XX Map");
    if (l == nullptr) return false;
    std::vector<QZwSymbolId> ids;
    for (int i = 0; i < l->count; ++i) ids.push_back(l->symbols[i].symbol_id);
    QZwFreeSymbolList(l);
    QZwSymbolIdList gone{static_cast<int>(ids.size()), ids.data()};
    return ids.empty() || QZwDeleteSymbols(map, &gone) == 0;
}

int observerMain() {
    // Started with the map, as XX Map is: the map's open.
    const auto opened = Clock::now();
    if (QZwInit() != 0) return fails("QZwInit failed");
    QZwMapInfo* map = QZwGetMapInfo();
    if (map == nullptr) return fails("QZwGetMapInfo failed");
    const QZwSubmapId submap = graphSubmap(map, kRoundSeconds);
    if (submap == 0) return fails("XX Map showed no graph with a submap");
    // Shown: every vertex's icon there, and nothing new for a while.
    int last = -1;
    auto lastChange = Clock::now();
    Counted c;
    for (;;) {
        c = countOn(map, submap, "XX Map", 4);
        if (c.all != last) {
            last = c.all;
            lastChange = Clock::now();
        }
        if (c.icons >= kVertices &&
            std::chrono::duration<double>(Clock::now() - lastChange).count() >= kSettledSeconds)
            break;
        if (secondsSince(opened) > kRoundSeconds) return fails("XX Map never showed the whole graph");
        waitALittle();
    }
    const double shownSeconds = std::chrono::duration<double>(lastChange - opened).count();
    const int shownSymbols = c.all;

    if (vadoInit(nullptr, 0, 1) != 0) return fails("vadoInit failed");
    const auto t0 = Clock::now();
    for (int i = 0; i < kStatuses; ++i)
        if (vadoChangeVertexStatus(kEthernet, vertex(i).c_str(), STATUS_CRITICAL) != 0)
            return fails("a status change through dadi failed");
    while ((c = countOn(map, submap, "XX Map", 4)).withStatus < kStatuses) {
        if (secondsSince(t0) > kRoundSeconds) return fails("XX Map never showed every status");
        waitALittle();
    }
    const double statusSeconds = secondsSince(t0);
    vadoDone();

    const int icons = c.icons, connections = shownSymbols - c.icons;
    double plainSymbols = 0, plainStatus = 0;
    if (!plainRound(map, icons, connections, &plainSymbols, &plainStatus))
        return fails("the plain application's symbols or statuses failed");
    // The next round's map opens without them, so XX Map makes them again.
    if (!deleteShown(map, submap)) return fails("XX Map's symbols could not be deleted");
    std::ofstream out(kResults, std::ios::app);
    out << shownSymbols << ' ' << icons << ' ' << shownSeconds << ' ' << statusSeconds << ' ' << plainSymbols << ' '
        << plainStatus << '\n';
    out.flush();
    QZwDone();
    return out ? 0 : fails("cannot write the results");
}

// ---- the station ----------------------------------------------------------------------------

int run(const std::string& command, const std::string& display, std::string* output = nullptr) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>&1";
    FILE* p = popen(line.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[512];
    std::string all;
    while (fgets(buf, sizeof buf, p) != nullptr) all += buf;
    const int status = pclose(p);
    if (output != nullptr) *output = all;
    if (status != 0) fprintf(stderr, "bench_xxmap: %s:\n%s", command.c_str(), all.c_str());
    return status;
}

size_t resultLines() {
    std::ifstream in(kResults);
    size_t n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
}

// Processes running the installed program of that name.
std::vector<pid_t> running(const std::string& name) {
    std::vector<pid_t> out;
    const std::string wanted = std::string(kPrefix) + "/bin/" + name;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
            if (pid <= 0) continue;
            char exe[4096];
            const std::string link = "/proc/" + std::string(e->d_name) + "/exe";
            const ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
            if (n > 0 && std::string(exe, static_cast<size_t>(n)) == wanted) out.push_back(pid);
        }
        closedir(d);
    }
    return out;
}

bool endMapProgram() {
    for (pid_t p : running("qzw_binary")) kill(p, SIGTERM);
    const auto start = Clock::now();
    while (!running("qzw_binary").empty() || !running("xxmap").empty()) {
        if (secondsSince(start) > 60) return false;
        usleep(100000);
    }
    return true;
}

bool buildGraph() {
    if (vadoInit(nullptr, 0, 1) != 0) return false;
    vadoCreateRootGraph(const_cast<char*>(kNet), "bench", ROWCOL_LAYOUT, nullptr, nullptr, "Bench", nullptr);
    for (int i = 0; i < kVertices && vadoGetError() == 0; ++i)
        vadoCreateVertexInGraph(const_cast<char*>(kNet), "bench", kEthernet, vertex(i).c_str(), nullptr,
                                vertex(i).c_str(), nullptr, STATUS_NORMAL);
    vadoProtocolType ether;
    ether.graphProtocol = nullptr;
    ether.vertexProtocol = ETHERNET_CSMACD;
    for (int i = 0; i < kArcs && vadoGetError() == 0; ++i)
        vadoCreateArcInGraph(const_cast<char*>(kNet), "bench", ARC_VERTEX_VERTEX_NAME_BINDING, ether,
                             vertex(i % kVertices).c_str(), ether, vertex((i + 1) % kVertices).c_str(),
                             i / kVertices + 1, nullptr, nullptr, nullptr, STATUS_NORMAL);
    const bool ok = vadoGetError() == 0;
    if (!ok) fprintf(stderr, "bench_xxmap: the graph: %s\n", vadoGetErrorMsg(vadoGetError()));
    vadoDone();
    return ok;
}

bool resetStatuses() {
    if (vadoInit(nullptr, 0, 1) != 0) return false;
    bool ok = true;
    for (int i = 0; i < kStatuses && ok; ++i)
        ok = vadoChangeVertexStatus(kEthernet, vertex(i).c_str(), STATUS_NORMAL) == 0;
    vadoDone();
    return ok;
}

// Each round's times, as the observer wrote them.
struct Results {
    qzbench::Figure xxSymbols, xxStatus, plainSymbols, plainStatus, xxWhole, plainWhole;
    int symbols = 0, icons = 0;
    // The round's line, the `n`-th of the file (from 0).
    void add(size_t n) {
        std::ifstream in(kResults);
        std::string line;
        for (size_t i = 0; i <= n; ++i)
            if (!std::getline(in, line)) return;
        std::istringstream f(line);
        double shown = 0, status = 0, pSymbols = 0, pStatus = 0;
        f >> symbols >> icons >> shown >> status >> pSymbols >> pStatus;
        xxSymbols.add(shown);
        xxStatus.add(status);
        plainSymbols.add(pSymbols);
        plainStatus.add(pStatus);
        xxWhole.add(shown + status);
        plainWhole.add(pSymbols + pStatus);
    }
};

void summary(const Results& r) {
    const qzbench::Figure &xxSymbols = r.xxSymbols, &xxStatus = r.xxStatus, &plainSymbols = r.plainSymbols,
                          &plainStatus = r.plainStatus, &xxWhole = r.xxWhole, &plainWhole = r.plainWhole;
    const int symbols = r.symbols, icons = r.icons;
    printf("graph: %d vertices, %d arcs; XX Map showed %d symbols (%d icons, %d connections), set %d statuses\n",
           kVertices, kArcs, symbols, icons, symbols - icons, kStatuses);
    // Times: the ratio of the plain application's to XX Map's is XX Map's
    // rate over the plain application's.
    printf("symbols   anchor (plain, one call each): %s\n", plainSymbols.text("%.2f", " s").c_str());
    printf("symbols   XX Map (the map's open):       %s\n", xxSymbols.text("%.2f", " s").c_str());
    printf("symbols   ratio:                         %s\n", plainSymbols.over(xxSymbols).text("%.2f").c_str());
    printf("statuses  anchor (plain, one call each): %s\n", plainStatus.text("%.2f", " s").c_str());
    printf("statuses  XX Map (through dadi):         %s\n", xxStatus.text("%.2f", " s").c_str());
    printf("statuses  ratio:                         %s\n", plainStatus.over(xxStatus).text("%.2f").c_str());
    qzbench::warnIfUntrusted("symbols", plainSymbols.over(xxSymbols));
    qzbench::warnIfUntrusted("statuses", plainStatus.over(xxStatus));
    printf("anchor: the plain application, symbols and statuses: %s\n", plainWhole.text("%.2f", " s").c_str());
    printf("XX Map, symbols and statuses: %s\n", xxWhole.text("%.2f", " s").c_str());
    printf("ratio (XX Map's rate over the plain application's, goal at least 1): %s\n",
           plainWhole.over(xxWhole).text("%.2f").c_str());
    qzbench::warnIfUntrusted("ratio", plainWhole.over(xxWhole));
    qzbench::goalLine({"XX Map's rate / a plain map application's, symbols and statuses", " s", "%.2f", false, 1.0},
                      plainWhole, xxWhole, plainWhole.over(xxWhole));
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("LANG", "C", 1);
    if (argc == 2 && strcmp(argv[1], "--observer") == 0) return observerMain();
    if (argc != 1) {
        fprintf(stderr, "usage: bench_xxmap\n");
        return 2;
    }
    qzbench::ScratchXvfb xvfb;
    const std::string display = xvfb.start("1280x1024x24");
    if (display.empty()) return fails("no Xvfb");
    const std::string tools = std::string(QZ_SOURCE_DIR) + "/tools/";
    std::string out;
    if (run("sh " + tools + "install-station.sh " + QZ_BUILD_DIR + " " + kPrefix + " >/dev/null", display) != 0)
        return fails("the station could not be installed");
    // The measuring application starts with every map.
    std::ofstream reg(std::string(kPrefix) + "/registration/C/bench_xxmap");
    reg << "Application \"XX Map Bench\"\n{\n    Version \"1.0\";\n    Command -Initial -Shared \"" << selfPath()
        << " --observer\";\n}\n";
    reg.close();
    if (run(std::string(kPrefix) + "/bin/tracectl -st && " + kPrefix + "/bin/qzstart", display) != 0)
        return fails("the station's daemons did not start");
    auto t = Clock::now();
    if (!buildGraph()) return fails("the graph could not be built");
    fprintf(stderr, "bench_xxmap: graph built in %.1f s\n", secondsSince(t));
    unlink(kResults);
    // Up to kRounds rounds, fewer once three agree (bench/figures.h).
    Results results;
    qzbench::Rounds rounds(kRounds);
    for (int round = 0; rounds.next(); ++round) {
        if (round > 0 && !resetStatuses()) return fails("the statuses could not be set back");
        const size_t before = resultLines();
        t = Clock::now();
        if (run("sh " + tools + "run-map.sh " + kPrefix, display, &out) != 0) return fails("no map program");
        while (resultLines() == before) {
            if (secondsSince(t) > kRoundSeconds || !std::ifstream(kErrors).fail()) {
                endMapProgram();
                std::ifstream errors(kErrors), log(std::string(kPrefix) + "/log/qzw_run.log");
                std::stringstream said;
                said << errors.rdbuf() << "--- the map program's log\n" << log.rdbuf();
                fprintf(stderr, "%s", said.str().c_str());
                return fails("a round did not end");
            }
            usleep(100000);
        }
        fprintf(stderr, "bench_xxmap: round %d in %.1f s\n", round + 1, secondsSince(t));
        if (!endMapProgram()) return fails("the map program did not end");
        results.add(before);
    }
    summary(results);
    run(std::string(kPrefix) + "/bin/qzstop", display);
    return 0;
}
