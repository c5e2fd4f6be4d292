// Round trips of the map API from an application to the map program's
// application manager, beside raw message-channel round trips of the same
// bytes in the same run:
//   QZwGetMapInfo     a request without parameters, the open map's record back
//   QZwGetSymbolInfo  the map record and a symbol id, the symbol's record (its
//                     object's fields included) back
//   QZwCreateSymbols  1,000 icon descriptions on one submap, 1,000 answers
//                     back; each round's icons are deleted again, untimed
// The server is the application manager with its real dispatcher and request
// handlers over a map opened through the model (real object and map
// databases). The application is this program again, started by the manager
// as a command (the session's port, key and pid in its environment, as every
// started application gets them) and linked with the real libqzw; it times
// its own calls and writes its figures to a file that this program prints
// once it has ended.
//   Anchor  the application exchanges a request and a reply of exactly the
//           call's wire bytes with the server process over a second loopback
//           TCP connection, framed as the manager's connections are
//           (_MsgChannel on the accepted socket, TCP_NODELAY) and served by
//           the same toolkit loop: the first message of each type that the
//           application sends there is kept as that type's reply, every
//           later one is answered with it. So both sides cross the same two
//           processes and the same loop, and what the ratio shows is the
//           manager's dispatch and work, the records' encoding and the client
//           library's bookkeeping
// A second anchor for QZwCreateSymbols: plain gdbm storing the records that
// the request wrote (read from the map's record files before and after the
// warm-up request: every record new or changed) in one batch, each file
// opened with gdbm's defaults (mapped), its records stored and the file
// closed, on a copy of the file as it was before the request; and, as the
// request also raises two counters (objects shown, objects managed) of each
// of its 1,000 objects in the object database, plain SQLite (as packaged)
// raising the same rows on a copy of that database as it was before the
// request, one prepared upsert a row and a transaction a counter field, each
// statement checked to change its row. The two parts of a round are added;
// a round of them follows each create round.
// Beside them, what the object database's part of the request costs alone:
// the application raises the two counters of the request's objects as the
// request does, each in its transaction, and lowers them again untimed; a
// round of it follows each anchor round, and its figure, beside the plain
// SQLite part, follows the goal line.
// The byte counts of both are read from the kernel's TCP counters of the two
// connections and must agree, or the run fails. Rounds alternate between the
// two sides, the order swapped each round, after a warm-up round of each; the
// median round of each side is printed, and as the ratio the median of each
// round's ratio to its own anchor round (the two ran back to back, so a load
// that comes and goes on a shared machine weighs on both alike).
//
// The program re-runs itself inside tools/qz-isolate (private mount
// namespace, a fresh /usr/QZ and /tmp), so it never touches a station's maps
// or object database. The map's windows are not needed: nothing is shown.
#include "../figures.h"
#include "map_fixture.h"
#include "../reexec_isolated.h"
#include <gdbm.h>
#include <sqlite3.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "layout/MapDb.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "objdb_setup.h"
#include "qzwapi.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/XTimer.h"
#include "widgets/Dialogs.h"

namespace {

using namespace mapfixture;

const char* const kResultsFile = "/tmp/bench_mapapi.results";
// Short rounds of the small requests, so that a round and its anchor round
// meet the same load of a shared machine.
const int kSmallRounds = 31;
const int kSmallCalls = 100;        // calls of one round of the two small requests
const int kCreateRounds = 15;
const int kCreateAnchorCalls = 20;  // exchanges of one anchor round of the create request
const int kServeSeconds = 600;      // the longest the application may take
const char* const kAnchorPortVariable = "BENCH_MAPAPI_ANCHOR_PORT";  // network order, as QZwSessionLoc

// ---- the server ---------------------------------------------------------------------------

void serveTimeout(XtPointer flag, XtIntervalId*) { *static_cast<bool*>(flag) = true; }

// The anchor's end in the server process: one connection, the replies kept
// by request type.
struct AnchorEnd {
    int listenFd = -1;
    XtInputId listenInput = 0, input = 0;
    _MsgChannel* channel = nullptr;
    std::map<int, std::unique_ptr<_APiMsg>> replies;
} g_anchor;
const size_t kAnchorTypes = 3;

void closeAnchor() {
    AnchorEnd& a = g_anchor;
    if (a.input) XtRemoveInput(a.input);
    a.input = 0;
    delete a.channel;
    a.channel = nullptr;
}

void anchorInput(XtPointer, int*, XtInputId*) {
    AnchorEnd& a = g_anchor;
    // The replies arrive back to back; a request only after its answer.
    do {
        std::unique_ptr<_APiMsg> m(new _APiMsg);
        if (m->receive(a.channel) != 0) return closeAnchor();
        std::unique_ptr<_APiMsg>& reply = a.replies[m->id()];
        if (!reply)
            reply = std::move(m);
        else if (reply->send(a.channel) < 0)
            return closeAnchor();
    } while (a.replies.size() < kAnchorTypes && a.channel->isDataAvailable());
}

void anchorAccept(XtPointer, int*, XtInputId*) {
    AnchorEnd& a = g_anchor;
    int fd = accept4(a.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0 || a.channel != nullptr) {
        if (fd >= 0) close(fd);
        return;
    }
    XtRemoveInput(a.listenInput);
    a.listenInput = 0;
    close(a.listenFd);
    a.listenFd = -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    a.channel = new _MsgChannel(new _phoneline(fd));
    a.input = XtAppAddInput(app_c, a.channel->id(), reinterpret_cast<XtPointer>(XtInputReadMask), anchorInput,
                            nullptr);
}

// Listens on loopback for the anchor's connection and names the port in
// the environment the application inherits.
bool listenForAnchor() {
    AnchorEnd& a = g_anchor;
    a.listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (a.listenFd < 0 || bind(a.listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        listen(a.listenFd, 1) != 0 || getsockname(a.listenFd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return false;
    a.listenInput = XtAppAddInput(app_c, a.listenFd, reinterpret_cast<XtPointer>(XtInputReadMask), anchorAccept,
                                  nullptr);
    return setenv(kAnchorPortVariable, std::to_string(static_cast<int>(sa.sin_port)).c_str(), 1) == 0;
}

// The map program's part: the toolkit's loop without a display, the map
// open and current, the application manager; it starts the application and
// serves its connection until the application has ended. False with a
// message when a step fails.
bool serve(const std::string& self) {
    AppManager* manager = mapfixture::openServedMap();
    if (manager == nullptr) return false;
    auto* command = new Command;
    command->appName = strdup("bench_mapapi");
    command->commandLine = strdup(("'" + self + "' --client").c_str());
    unlink(kResultsFile);
    if (!listenForAnchor()) {
        fprintf(stderr, "bench_mapapi: cannot listen for the anchor's connection\n");
        return false;
    }
    CmdInstance* started = manager->startCommand(command, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (started == nullptr || manager->listener == nullptr) {
        fprintf(stderr, "bench_mapapi: the application could not be started\n");
        return false;
    }
    pid_t client = static_cast<pid_t>(started->pid);
    bool timedOut = false;
    XtIntervalId limit = XtAppAddTimeOut(app_c, kServeSeconds * 1000ul, serveTimeout, &timedOut);
    while (command->isRunning() && !timedOut) XtAppProcessEvent(app_c, XtIMAll);
    if (!timedOut) XtRemoveTimeOut(limit);
    if (timedOut) {
        fprintf(stderr, "bench_mapapi: the application did not end within %d s\n", kServeSeconds);
        kill(client, SIGKILL);
        return false;
    }
    return true;
}

// ---- the application ------------------------------------------------------------------------

// Bytes a TCP connection has had acknowledged and has received so far.
struct TcpBytes {
    uint64_t sent = 0, received = 0;
};

bool tcpBytes(int fd, TcpBytes* b) {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return false;
    b->sent = info.tcpi_bytes_acked;
    b->received = info.tcpi_bytes_received;
    return true;
}

// The request and reply bytes of one exchange on the connection; false
// when the counters cannot be read or the exchange fails. The reply's arrival
// acknowledges the whole request, so both counts are complete.
bool exchangeBytes(int fd, const std::function<bool()>& exchange, uint64_t* request, uint64_t* reply) {
    TcpBytes before, after;
    if (!tcpBytes(fd, &before) || !exchange() || !tcpBytes(fd, &after)) return false;
    *request = after.sent - before.sent;
    *reply = after.received - before.received;
    return true;
}

// One of the three: microseconds a call of each round, and the wire bytes.
struct Row {
    std::string name;
    int rounds = 0;
    int calls = 0, anchorCalls = 0;  // a round's
    uint64_t request = 0, reply = 0, anchorRequest = 0, anchorReply = 0;
    std::vector<double> ours, anchor;
};

// A warm-up round of each side, then the rounds, the two sides taking turns
// (the order swapped each round) so that a busy machine slows neither more
// than the other. A round's figure is its time over its calls.
bool runRounds(Row& row, const std::function<bool(double*)>& ours, const std::function<bool()>& anchorExchange) {
    auto anchorRound = [&](double* us) {
        auto t0 = Clock::now();
        for (int i = 0; i < row.anchorCalls; ++i)
            if (!anchorExchange()) return false;
        *us = usSince(t0) / row.anchorCalls;
        return true;
    };
    return takeTurns(1, row.rounds, ours, anchorRound, &row.ours, &row.anchor);
}

// The same small call `calls` times; false at the first failure.
std::function<bool(double*)> repeated(int calls, const std::function<bool()>& call) {
    return [calls, call](double* us) {
        auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i)
            if (!call()) return false;
        *us = usSince(t0) / calls;
        return true;
    };
}

// ---- plain gdbm, the records of a create request ---------------------------------------------

const char* const kRecordFiles[] = {"syminfo", "objinfo", "submapinfo"};
const char* const kGdbmDir = "/tmp/bench_mapapi.gdbm";

using Records = std::map<std::string, std::string>;

// Every record of a map's record file, read with plain gdbm.
bool readRecords(const std::string& pag, Records* out) {
    out->clear();
    GDBM_FILE db = gdbm_open(pag.c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr);
    if (db == nullptr) return false;
    for (datum k = gdbm_firstkey(db); k.dptr != nullptr;) {
        datum v = gdbm_fetch(db, k);
        if (v.dptr != nullptr) (*out)[std::string(k.dptr, k.dsize)] = std::string(v.dptr, v.dsize);
        free(v.dptr);
        datum next = gdbm_nextkey(db, k);
        free(k.dptr);
        k = next;
    }
    gdbm_close(db);
    return true;
}

std::string recordFile(const char* name) {
    const char* dir = mapDbPath(kMapName, nullptr, nullptr);  // the map database's own buffer
    return dir != nullptr ? std::string(dir) + "/" + name + ".pag" : "";
}

// What a create request writes, file by file, and the files as they were
// before it, copied aside.
struct RequestRecords {
    std::vector<std::vector<std::pair<std::string, std::string>>> written;
    size_t count = 0;
};

bool snapshotBefore(std::vector<Records>* before) {
    std::error_code ec;
    std::filesystem::create_directories(kGdbmDir, ec);
    before->assign(std::size(kRecordFiles), Records());
    for (size_t f = 0; f < std::size(kRecordFiles); ++f) {
        std::string pag = recordFile(kRecordFiles[f]);
        if (pag.empty() || !readRecords(pag, &(*before)[f])) return false;
        std::filesystem::copy_file(pag, std::string(kGdbmDir) + "/" + kRecordFiles[f] + ".before",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    return true;
}

bool writtenSince(const std::vector<Records>& before, RequestRecords* req) {
    req->written.assign(std::size(kRecordFiles), {});
    req->count = 0;
    for (size_t f = 0; f < std::size(kRecordFiles); ++f) {
        Records after;
        if (!readRecords(recordFile(kRecordFiles[f]), &after)) return false;
        for (const auto& [k, v] : after) {
            auto was = before[f].find(k);
            if (was == before[f].end() || was->second != v) {
                req->written[f].push_back({k, v});
                ++req->count;
            }
        }
    }
    return req->count > 0;
}

// One round of the anchor: microseconds to store the request's records in
// one batch per file, plain gdbm on a copy of the file as it was before.
bool gdbmRound(const RequestRecords& req, double* us) {
    std::error_code ec;
    std::vector<std::string> paths;
    for (size_t f = 0; f < std::size(kRecordFiles); ++f) {
        std::string path = std::string(kGdbmDir) + "/" + kRecordFiles[f] + ".pag";
        std::filesystem::copy_file(std::string(kGdbmDir) + "/" + kRecordFiles[f] + ".before", path,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
        paths.push_back(path);
    }
    auto t0 = Clock::now();
    for (size_t f = 0; f < paths.size(); ++f) {
        if (req.written[f].empty()) continue;
        GDBM_FILE db = gdbm_open(paths[f].c_str(), 0, GDBM_WRITER | GDBM_NOLOCK, 0, nullptr);
        if (db == nullptr) return false;
        for (const auto& [k, v] : req.written[f]) {
            datum key{const_cast<char*>(k.data()), static_cast<int>(k.size())};
            datum value{const_cast<char*>(v.data()), static_cast<int>(v.size())};
            if (gdbm_store(db, key, value, GDBM_REPLACE) != 0) {
                gdbm_close(db);
                return false;
            }
        }
        gdbm_close(db);
    }
    *us = usSince(t0);
    return true;
}

// The map's two counter fields of every object.
const char* const kCounterFields[] = {"QZW Maps Exists", "QZW Maps Managed"};

// ---- plain SQLite, the counters of a create request -------------------------------------------

const char* const kObjectsBefore = "/tmp/bench_mapapi.gdbm/objects.before";
const char* const kObjectsCopy = "/tmp/bench_mapapi.gdbm/objects.db";

// The object database as it was before the request, copied aside whole
// through SQLite's backup (what its log holds included), in the log mode
// the database keeps in its file.
bool snapshotObjects() {
    std::string live = std::string("/usr/QZ/databases/") + QZwDbGetDefDbName() + "/objects.db";
    std::error_code ec;
    std::filesystem::remove(kObjectsBefore, ec);
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    bool ok = sqlite3_open_v2(live.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open(kObjectsBefore, &to) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        ok = b != nullptr && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    }
    ok = ok && sqlite3_exec(to, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(from);
    sqlite3_close(to);
    return ok;
}

// One round of the anchor's second part: microseconds for plain SQLite, as
// packaged, on a copy of the object database as it was before the request,
// to raise the two counters of each of the request's objects (one upsert a
// row, prepared, a transaction a field, as the request changes them). Each
// statement must change its one row.
bool sqliteCountersRound(const std::vector<QZwObjectId>& objects, double* us) {
    QZwFieldId fields[std::size(kCounterFields)];
    for (size_t i = 0; i < std::size(kCounterFields); ++i)
        if ((fields[i] = QZwDbFieldNameToFieldId(kCounterFields[i])) == 0) return false;
    std::error_code ec;
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(std::string(kObjectsCopy) + tail, ec);
    std::filesystem::copy_file(kObjectsBefore, kObjectsCopy, ec);
    if (ec) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(kObjectsCopy, &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    auto t0 = Clock::now();
    sqlite3_stmt* up = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "INSERT INTO vals(object_id, field_id, seq, ival) VALUES(?1, ?2, 0, 1)"
                                 " ON CONFLICT(object_id, field_id, seq) DO UPDATE SET ival = ival + 1",
                                 -1, &up, nullptr) == SQLITE_OK;
    for (QZwFieldId f : fields) {
        ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (size_t i = 0; ok && i < objects.size(); ++i) {
            sqlite3_bind_int64(up, 1, static_cast<sqlite3_int64>(objects[i]));
            sqlite3_bind_int64(up, 2, static_cast<sqlite3_int64>(f));
            ok = sqlite3_step(up) == SQLITE_DONE && sqlite3_changes(db) == 1;
            sqlite3_reset(up);
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_finalize(up);
    *us = usSince(t0);
    sqlite3_close(db);
    return ok;
}

// One round of the object database's part: microseconds to raise both
// counters of the objects, each field in one call as the request does; they
// are lowered again afterwards, untimed.
bool countersRound(std::vector<QZwObjectId>& objects, double* us) {
    QZwObjectIdList list{static_cast<int>(objects.size()), objects.data()};
    QZwFieldId fields[std::size(kCounterFields)];
    for (size_t i = 0; i < std::size(kCounterFields); ++i)
        if ((fields[i] = QZwDbFieldNameToFieldId(kCounterFields[i])) == 0) return false;
    auto t0 = Clock::now();
    for (QZwFieldId f : fields)
        if (QZwDbIncFieldValue(&list, f) != 0) return false;
    *us = usSince(t0);
    for (QZwFieldId f : fields) {
        QZwObjectIdList* reached = QZwDbDecFieldValue(&list, f, 0);
        if (reached == nullptr) return false;
        QZwDbFreeObjectIdList(reached);
    }
    return true;
}

std::vector<double> g_gdbmRounds;  // the gdbm anchor's rounds, in the application
size_t g_gdbmRecords = 0;
std::vector<double> g_counterRounds;  // the object database's part, in the application
std::vector<double> g_sqliteRounds;   // the SQLite anchor's rounds, in the application

bool writeResults(const std::vector<Row>& rows) {
    std::ofstream out(kResultsFile);
    for (const Row& r : rows) {
        out << "row " << r.name << ' ' << r.rounds << ' ' << r.calls << ' ' << r.anchorCalls << ' ' << r.request << ' ' << r.reply
            << ' ' << r.anchorRequest << ' ' << r.anchorReply << '\n';
        out << "ours";
        for (double v : r.ours) out << ' ' << v;
        out << "\nanchor";
        for (double v : r.anchor) out << ' ' << v;
        out << '\n';
    }
    out << "gdbm " << g_gdbmRecords;
    for (double v : g_gdbmRounds) out << ' ' << v;
    out << "\ncounters";
    for (double v : g_counterRounds) out << ' ' << v;
    out << "\nsqlite";
    for (double v : g_sqliteRounds) out << ' ' << v;
    out << "\nend\n";
    return static_cast<bool>(out.flush());
}

int clientFails(const char* what) {
    fprintf(stderr, "bench_mapapi (application): %s (error %d)\n", what, _QZwError);
    return 1;
}

// The application's part, started by the application manager.
int clientMain() {
    if (QZwInit() != 0) return clientFails("QZwInit failed");
    if (QZwDbInit() != 0) return clientFails("QZwDbInit failed");
    MapIds ids;
    if (!readIds(&ids)) return clientFails("cannot read the map's ids");
    QZwMapInfo* map = QZwGetMapInfo();
    if (map == nullptr) return clientFails("QZwGetMapInfo failed");
    QZwSymbolInfo* symbol = QZwGetSymbolInfo(map, ids.symbol);
    if (symbol == nullptr || symbol->symbol_id != ids.symbol) return clientFails("QZwGetSymbolInfo failed");

    std::vector<std::string> labels;
    std::vector<QZwSymbolCreateInfo> descriptions = iconDescriptions(ids, &labels);
    QZwSymbolCreateList creates{kIcons, descriptions.data()};
    // One create request; its answer, checked whole, or null.
    auto createOnce = [&]() -> QZwErrorList* {
        QZwErrorList* answer = QZwCreateSymbols(map, &creates);
        bool whole = answer != nullptr && answer->result == 0 && answer->count == kIcons;
        for (int i = 0; whole && i < answer->count; ++i) whole = answer->errors[i].error == 0;
        if (!whole) QZwFreeErrorList(answer);
        return whole ? answer : nullptr;
    };
    // The icons of an answer deleted again; the answer is kept for the
    // anchor's reply.
    QZwErrorList* lastAnswer = nullptr;
    auto deleteMade = [&](QZwErrorList* answer) {
        std::vector<QZwSymbolId> made;
        for (int i = 0; i < answer->count; ++i) made.push_back(answer->errors[i].symbolId);
        QZwFreeErrorList(lastAnswer);
        lastAnswer = answer;
        QZwSymbolIdList gone{static_cast<int>(made.size()), made.data()};
        return QZwDeleteSymbols(map, &gone) == 0;
    };
    // A round of creates: the call timed, the check and the deletion not.
    // After each timed create round, a round of the gdbm anchor (so the two
    // take turns as the raw exchange and the calls do).
    RequestRecords requestRecords;
    bool timing = false;
    auto createRound = [&](double* us) {
        auto t0 = Clock::now();
        QZwErrorList* answer = createOnce();
        double t = usSince(t0);
        if (answer == nullptr || !deleteMade(answer)) return false;
        *us = t;
        double g = 0;
        if (timing && gdbmRound(requestRecords, &g)) g_gdbmRounds.push_back(g);
        if (timing && sqliteCountersRound(ids.objects, &g)) g_sqliteRounds.push_back(g);
        if (timing && countersRound(ids.objects, &g)) g_counterRounds.push_back(g);
        return true;
    };
    // The warm-up request, with the records it writes read from the files.
    std::vector<Records> before;
    if (!snapshotBefore(&before)) return clientFails("cannot read the map's record files");
    if (!snapshotObjects()) return clientFails("cannot copy the object database aside");
    QZwErrorList* firstAnswer = createOnce();
    if (firstAnswer == nullptr) return clientFails("QZwCreateSymbols of 1,000 icons failed");
    if (!writtenSince(before, &requestRecords)) return clientFails("cannot read what QZwCreateSymbols wrote");
    g_gdbmRecords = requestRecords.count;
    if (!deleteMade(firstAnswer)) return clientFails("QZwDeleteSymbols of 1,000 icons failed");

    // The anchor's messages: the requests as the library builds them, the
    // replies as the manager sends them.
    _APiMsg mapRequest(230), mapReply(230), symbolRequest(310), symbolReply(310), createRequest(70),
        createReply(70);
    bool built = mapReply.setParameter(0, dynamicParm) == 0 && mapReply.setParameter(map, dynamicParm) == 0 &&
                 symbolRequest.setParameter(map, dynamicParm) == 0 &&
                 symbolRequest.setParameter(static_cast<unsigned long>(ids.symbol), dynamicParm) == 0 &&
                 symbolReply.setParameter(0, dynamicParm) == 0 &&
                 symbolReply.setParameter(symbol, dynamicParm) == 0 &&
                 createRequest.setParameter(map, dynamicParm) == 0 &&
                 createRequest.setParameter(&creates, dynamicParm) == 0 &&
                 createReply.setParameter(0, dynamicParm) == 0 &&
                 createReply.setParameter(lastAnswer, dynamicParm) == 0;
    if (!built) return clientFails("cannot build the anchor's messages");
    const char* port = getenv(kAnchorPortVariable);
    _MsgChannel anchor;
    if (port == nullptr || anchor.call("127.0.0.1", atoi(port)) == 0)
        return clientFails("cannot connect to the anchor's end");
    // The replies go first: the server answers each later request of their
    // types with them.
    if (mapReply.send(&anchor) < 0 || symbolReply.send(&anchor) < 0 || createReply.send(&anchor) < 0)
        return clientFails("cannot hand the anchor its replies");
    _APiMsg answer;
    auto anchorOf = [&](_APiMsg& request) {
        return [&anchor, &request, &answer] { return request.send(&anchor) >= 0 && answer.receive(&anchor) == 0; };
    };

    std::vector<Row> rows(3);
    rows[0].name = "QZwGetMapInfo";
    rows[1].name = "QZwGetSymbolInfo";
    rows[2].name = "QZwCreateSymbols";
    rows[0].rounds = rows[1].rounds = qzbench::rounds(kSmallRounds);
    rows[0].calls = rows[1].calls = rows[0].anchorCalls = rows[1].anchorCalls = kSmallCalls;
    rows[2].rounds = qzbench::rounds(kCreateRounds);
    rows[2].calls = 1;
    rows[2].anchorCalls = kCreateAnchorCalls;
    auto getMap = [] {
        QZwMapInfo* m = QZwGetMapInfo();
        QZwFreeMapInfo(m);
        return m != nullptr;
    };
    auto getSymbol = [&] {
        QZwSymbolInfo* s = QZwGetSymbolInfo(map, ids.symbol);
        QZwFreeSymbolInfo(s);
        return s != nullptr;
    };
    std::function<bool()> anchors[3] = {anchorOf(mapRequest), anchorOf(symbolRequest), anchorOf(createRequest)};
    std::function<bool(double*)> calls[3] = {repeated(kSmallCalls, getMap), repeated(kSmallCalls, getSymbol),
                                             createRound};

    // The wire bytes of one call and of one anchor exchange.
    QZwErrorList* counted = nullptr;
    std::function<bool()> once[3] = {getMap, getSymbol, [&] { return (counted = createOnce()) != nullptr; }};
    for (int k = 0; k < 3; ++k) {
        Row& r = rows[k];
        if (!exchangeBytes(QZwFileDescriptor(), once[k], &r.request, &r.reply) ||
            (k == 2 && !deleteMade(counted)) ||
            !exchangeBytes(anchor.id(), anchors[k], &r.anchorRequest, &r.anchorReply)) {
            return clientFails(("cannot count the bytes of " + r.name).c_str());
        }
        if (r.request != r.anchorRequest || r.reply != r.anchorReply) {
            fprintf(stderr,
                    "bench_mapapi (application): %s sent %llu and received %llu bytes, the anchor %llu and %llu\n",
                    r.name.c_str(), static_cast<unsigned long long>(r.request),
                    static_cast<unsigned long long>(r.reply), static_cast<unsigned long long>(r.anchorRequest),
                    static_cast<unsigned long long>(r.anchorReply));
            return 1;
        }
    }
    for (int k = 0; k < 3; ++k) {
        timing = k == 2;
        if (!runRounds(rows[k], calls[k], anchors[k]))
            return clientFails((rows[k].name + " failed in a round").c_str());
    }
    // The first followed the warm-up round.
    if (g_gdbmRounds.size() != static_cast<size_t>(rows[2].rounds) + 1)
        return clientFails("a round of plain gdbm failed");
    g_gdbmRounds.erase(g_gdbmRounds.begin());
    if (g_counterRounds.size() != static_cast<size_t>(rows[2].rounds) + 1)
        return clientFails("a round of the object database's counters failed");
    g_counterRounds.erase(g_counterRounds.begin());
    if (g_sqliteRounds.size() != static_cast<size_t>(rows[2].rounds) + 1)
        return clientFails("a round of plain SQLite failed");
    g_sqliteRounds.erase(g_sqliteRounds.begin());
    anchor.shutdown();
    QZwFreeErrorList(lastAnswer);
    QZwFreeSymbolInfo(symbol);
    QZwFreeMapInfo(map);
    QZwDone();
    return writeResults(rows) ? 0 : clientFails("cannot write the figures");
}

// ---- the summary ------------------------------------------------------------------------------

bool readResults(std::vector<Row>* rows) {
    std::ifstream in(kResultsFile);
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "row") {
            Row r;
            words >> r.name >> r.rounds >> r.calls >> r.anchorCalls >> r.request >> r.reply >> r.anchorRequest >> r.anchorReply;
            if (!words) return false;
            rows->push_back(r);
        } else if ((what == "ours" || what == "anchor") && !rows->empty()) {
            std::vector<double>& v = what == "ours" ? rows->back().ours : rows->back().anchor;
            for (double x; words >> x;) v.push_back(x);
        } else if (what == "gdbm") {
            words >> g_gdbmRecords;
            for (double x; words >> x;) g_gdbmRounds.push_back(x);
        } else if (what == "counters") {
            for (double x; words >> x;) g_counterRounds.push_back(x);
        } else if (what == "sqlite") {
            for (double x; words >> x;) g_sqliteRounds.push_back(x);
        } else if (what == "end") {
            ended = true;
        } else {
            return false;
        }
    }
    if (!ended || rows->size() != 3 || g_gdbmRounds.size() != (*rows)[2].ours.size() ||
        g_counterRounds.size() != g_gdbmRounds.size() || g_sqliteRounds.size() != g_gdbmRounds.size())
        return false;
    for (const Row& r : *rows)
        if (r.rounds <= 0 || r.ours.size() != static_cast<size_t>(r.rounds) ||
            r.anchor.size() != static_cast<size_t>(r.rounds))
            return false;
    return true;
}

std::string rounds(const std::vector<double>& v) {
    std::string out;
    char buf[32];
    for (double x : v) {
        snprintf(buf, sizeof buf, " %.1f", x);
        out += buf;
    }
    return out;
}

void summary(const std::vector<Row>& rows) {
    printf("\nMap API round trips of an application (libqzw, a process of its own) to the application manager "
           "serving an open map, beside raw message-channel round trips of the same bytes over loopback TCP to "
           "the same server loop; microseconds a call, the median round; the ratio is the median of each "
           "round's ratio to its own anchor round.\n");
    for (const Row& r : rows) {
        std::string what = r.name == "QZwCreateSymbols" ? r.name + " of 1,000 icons" : r.name;
        printf("\n%s: request %llu bytes, reply %llu bytes (the anchor's the same); %d rounds of %d call%s and "
               "%d anchor exchanges\n",
               what.c_str(), static_cast<unsigned long long>(r.request), static_cast<unsigned long long>(r.reply),
               r.rounds, r.calls, r.calls == 1 ? "" : "s", r.anchorCalls);
        printf("rounds (us): anchor%s; ours%s\n", rounds(r.anchor).c_str(), rounds(r.ours).c_str());
        qzbench::Figure anchor, ours;
        for (double v : r.anchor) anchor.add(v);
        for (double v : r.ours) ours.add(v);
        qzbench::Figure ratio = ours.over(anchor);
        printf("anchor  raw channel round trip: %s\n", anchor.text("%.1f", " us").c_str());
        printf("ours    %-23s %s\n", (r.name + ":").c_str(), ours.text("%.1f", " us").c_str());
        printf("ratio   ours / anchor:          %s\n", ratio.text("%.2f").c_str());
        qzbench::warnIfUntrusted((r.name + " anchor").c_str(), anchor);
        qzbench::warnIfUntrusted(r.name.c_str(), ours);
        qzbench::warnIfUntrusted((r.name + " ratio").c_str(), ratio);
        if (r.name != "QZwCreateSymbols") continue;
        // The plain libraries doing the request's writes: gdbm its records,
        // SQLite its counters, the two parts of each round added.
        qzbench::Figure gdbm, sqlite, counters;
        for (size_t i = 0; i < g_gdbmRounds.size(); ++i) {
            gdbm.add(g_gdbmRounds[i]);
            sqlite.add(g_sqliteRounds[i]);
            counters.add(g_counterRounds[i]);
        }
        qzbench::Figure plain = gdbm.plus(sqlite);
        qzbench::Figure over = ours.over(plain), share = counters.over(sqlite);
        printf("rounds (us): plain gdbm%s\n", rounds(g_gdbmRounds).c_str());
        printf("rounds (us): plain SQLite%s\n", rounds(g_sqliteRounds).c_str());
        printf("anchor  plain gdbm, the request's %zu records stored in one batch per file: %s\n", g_gdbmRecords,
               gdbm.text("%.1f", " us").c_str());
        printf("anchor  plain SQLite, the two counters of its 1,000 objects raised on a copy of the object "
               "database: %s\n",
               sqlite.text("%.1f", " us").c_str());
        printf("anchor  the two together:       %s\n", plain.text("%.1f", " us").c_str());
        printf("ratio   ours / plain gdbm and SQLite: %s\n", over.text("%.2f").c_str());
        qzbench::warnIfUntrusted("plain gdbm and SQLite anchor", plain);
        qzbench::warnIfUntrusted("QZwCreateSymbols / plain gdbm and SQLite", over);
        printf("rounds (us): object database's counters%s\n", rounds(g_counterRounds).c_str());
        printf("of which the object database's two counters of the request's 1,000 objects, alone: %s, %s of "
               "plain SQLite's time\n",
               counters.text("%.1f", " us").c_str(), share.text("%.2fx").c_str());
        // The goals' lines last, for the run's table; the object database's
        // part of the request beside its plain SQLite part follows its goal.
        qzbench::goalLine({"QZwCreateSymbols of 1,000 icons / plain gdbm in one batch and SQLite its counters", " us",
                           "%.0f", true, 2.0},
                          plain, ours, over);
        qzbench::figureLine("of it, the object database's two counters of the 1,000 objects / plain SQLite", " us",
                            "%.0f", sqlite, counters, share);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("LANG", "C", 1);
    if (argc == 2 && strcmp(argv[1], "--client") == 0) return clientMain();
    if (argc != 1) {
        fprintf(stderr, "usage: bench_mapapi\n");
        return 2;
    }
    std::string self = selfPath();
    auto start = Clock::now();
    if (self.empty() || !buildMapApart()) {
        fprintf(stderr, "bench_mapapi: the map could not be built\n");
        return 1;
    }
    fprintf(stderr, "bench_mapapi: map built in %.1f s\n", usSince(start) / 1e6);
    start = Clock::now();
    if (!serve(self)) return 1;
    fprintf(stderr, "bench_mapapi: the application ran for %.1f s\n", usSince(start) / 1e6);
    std::vector<Row> rows;
    if (!readResults(&rows)) {
        fprintf(stderr, "bench_mapapi: the application left no figures (see its messages above)\n");
        return 1;
    }
    summary(rows);
    fflush(nullptr);
    // The map and the manager go with the process.
    _exit(0);
}
