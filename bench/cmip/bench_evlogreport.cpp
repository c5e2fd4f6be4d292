// evlogreport against a bare scoped-get client, both reading the same
// 100,000 events of qzevlogd's log through the running pmd in the same run:
//
//   ours:   evlogreport in a fresh directory, from its start to its end: the
//           get, the linked replies taken and printed, every event converted
//           and written into "ascii.log".
//   anchor: this process opening a session, sending the same scoped get and
//           taking every reply (the length, then the message) with
//           QZcReceive and QZcGetCnf, writing nothing.
//
// Goal: evlogreport at most 1.5 times the bare client's time. The two take
// turns in every round; the figures are medians of the rounds with their
// spread.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "eventlog.h"
#include "eventvalues.h"
#include "qzcmapi.h"
#include "svc_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

int fail(const char* why) {
    std::fprintf(stderr, "bench_evlogreport: %s\n", why);
    return 1;
}

// The lengths of these arrays are written by hand wherever they are used (6, 11, 8 and 8), so an
// arc added or removed here must be followed by the matching number there.
QZcOIdType kEventLog[] = {1, 2, 124, 360501, 3, 13};
QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};
QZcOIdType kSystem[] = {1, 3, 6, 1, 2, 1, 9, 3};
QZcOIdType kSysName[] = {1, 3, 6, 1, 2, 1, 1, 5};

// The log qzevlogd will find: n events of a station's sender, text and
// encoded arguments in turn.
bool writeLog(int n) {
    // mkdir makes one level at a time, so the parent comes first; a directory that already exists
    // is as good as a new one.
    if (mkdir("/usr/QZ/databases", 0770) != 0 && errno != EEXIST) return false;
    if (mkdir("/usr/QZ/databases/qzevlog", 0750) != 0 && errno != EEXIST) return false;
    qzevlog::EventLog log("/usr/QZ/databases/qzevlog/events", static_cast<size_t>(n));
    std::string why, note;
    if (!log.open(&why, &note)) return false;
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {8, kSystem};
    // The records take pointers to bytes that are not const, hence writable arrays instead of
    // literals. The lengths beside them leave out the terminator: 7 for "router1", 16 for
    // "interface 2 down".
    static char name[] = "router1";
    QZcRelativeDistinguishedName rdn{};
    rdn.n = 1;
    rdn.ava[0].attributeType = {8, kSysName};
    rdn.ava[0].attributeValue.t = QZC_VAL_OS;
    rdn.ava[0].attributeValue.u.os.t = QZC_OS_STRING;
    rdn.ava[0].attributeValue.u.os.u.string = {7, reinterpret_cast<uint8_t*>(name)};
    QZcObjectInstance oi{};
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 1;
    oi.u.dn.v[0] = &rdn;
    QZcObject object{&oc, &oi};
    QZcEventType type{};
    type.t = QZC_GLOBAL_FORM;
    type.u.globalForm = {11, kStatusChange};
    QZcGenTime when{46, 24, 18, 7, 3, 1992, 0, 0, 0, 1};
    unsigned char seven[] = {0x02, 0x01, 0x07};
    static char text[] = "interface 2 down";
    // Picked by i % 2 below: events 0, 2, 4 and so on carry the text, events 1, 3, 5 the encoded
    // argument.
    const QZcEventInfo infos[2] = {{0, 16, reinterpret_cast<uint8_t*>(text)}, {1, 3, seven}};
    for (int i = 0; i < n; i++) {
        // A new event in every pass, because append is given the last one by move. The time rises
        // by one per event, so no two events of the log are the same.
        qzevlog::LoggedEvent e;
        if (!qzevlog::eventFromReport(&object, &type, &when, &infos[i % 2], 1700000000 + i, &e, &why) ||
            !log.append(std::move(e), &why))
            return false;
    }
    // qzevlogd is a process of its own and cannot see what this one still holds in memory, so the
    // log counts as written only if the flush succeeds.
    return log.flush(&why);
}

}  // namespace

int main(int argc, char** argv) {
    // Everything below writes to fixed places such as /etc/services and /usr/QZ, so nothing may
    // come before this check.
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    const int n = qzbench::quick() ? 500 : 100000;
    if (!qztest::overlayGroup("qz", 4343) || !qztest::overlayFile("/etc/services", "pmd 17694/tcp\n"))
        return fail("cannot lay out the isolated station");
    // The entry names the class 1.2.124.360501.3.13, which is kEventLog in dotted form; the two
    // must change together.
    const std::string header = "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n";
    qztest::writeFile("/usr/QZ/conf/qzors", header + "0:00000001:1.2.124.360501.3.13:*:YNNNNNNNNNY:QZs_ACMOT:"
                                                      "QZs_CMOT_TCP:ems_sieve_agent::127.0.0.1:here:\n");
    // The log is complete and its writer destroyed before qzevlogd starts, so the two never have
    // it open at the same time.
    if (!writeLog(n)) return fail("cannot write the event log");
    // Programs started from here inherit the environment, and the wait below looks for pmd's
    // socket at one fixed path, so the variable has to go before the first start.
    unsetenv("PSOCKPATH");
    pid_t pmd = qztest::startProgram({qztest::binPath("pmd"), "-raw-request-port", "0", "-raw-trap-port", "0"});
    if (pmd <= 0 || !qztest::waitForUnixSocket("/usr/QZ/sockets/QZcPMDSocket", 20000)) return fail("pmd did not start");
    pid_t agent = qztest::startProgram({qztest::binPath("qzevlogd"), "-m", std::to_string(n)});
    // Stops its program on every return from here on. Destruction runs against the order of
    // declaration, so qzevlogd is stopped before the pmd it is bound to.
    struct Stop {
        pid_t pid;
        ~Stop() { qztest::stopProgram(pid); }
    } stopPmd{pmd}, stopAgent{agent};
    // pmd's socket says nothing about the agent, so its log is polled for the line that reports
    // the bind. A failed start is tested first and does not wait.
    if (agent <= 0 || !qztest::eventually(
                          [] {
                              return qztest::readFile("/usr/QZ/log/qzevlogd.log").find("Bound to the postmaster") !=
                                     std::string::npos;
                          },
                          60000))
        return fail("qzevlogd did not bind");

    QZcRcvHandle sd = -1;
    // Opened once, outside the timed part: each round of the bare client sends its get on this
    // same session, so its time covers the request and the replies only.
    int32_t bind = QZcOpen(nullptr, "bench-manager", nullptr, "QZCCMOT", &sd);
    if (bind < 0) return fail("the manager cannot open");
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {6, kEventLog};
    QZcObjectInstance oi{};
    oi.t = QZC_OI_NONSPECIFIC;
    QZcObject base{&oc, &oi};
    const std::string dir = qztest::makeTempDir("bench-evlogreport");

    qzbench::Figure ours, bare, ratio;
    bool ok = true;
    // Carries evlogreport's time over to the bare client's turn, where the ratio of the round is
    // formed; evlogreport must therefore stay first in the list.
    double lastOurs = 0;
    qzbench::inTurns(qzbench::rounds(5), {
                                             [&] {
                                                 // Without this the check after the run could find
                                                 // the file of an earlier round and take it for a new
                                                 // one.
                                                 unlink((dir + "/ascii.log").c_str());
                                                 auto t0 = Clock::now();
                                                 // evlogreport writes into its current directory, so
                                                 // a shell changes there first. dir arrives as $0 and
                                                 // the program as "$@", which spares any quoting;
                                                 // exec puts evlogreport in the shell's place, so the
                                                 // exit status is its own. The shell's short start is
                                                 // part of the time.
                                                 qztest::RunResult r = qztest::runProgram(
                                                     {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\" >/dev/null", dir,
                                                      qztest::binPath("evlogreport")},
                                                     "", {}, 600000);
                                                 lastOurs = std::chrono::duration<double>(Clock::now() - t0).count();
                                                 struct stat st {};
                                                 // A zero exit status alone does not prove that the
                                                 // events were written. At 200 bytes an event the
                                                 // file must reach 20,000,000 bytes for 100,000
                                                 // events, or 100,000 bytes in a quick run.
                                                 if (r.exitCode() != 0 || stat((dir + "/ascii.log").c_str(), &st) != 0 ||
                                                     st.st_size < static_cast<off_t>(n) * 200) {
                                                     std::fprintf(stderr, "evlogreport: status %d: %s\n", r.exitCode(),
                                                                  r.err.c_str());
                                                     ok = false;
                                                     return;
                                                 }
                                                 ours.add(lastOurs);
                                             },
                                             [&] {
                                                 // Both buffers are allocated before the clock
                                                 // starts; msg grows later only if a reply is longer
                                                 // than 65,536 bytes.
                                                 std::vector<unsigned char> msg(1 << 16), decode(12288);
                                                 auto t0 = Clock::now();
                                                 QZcScope scope{1, 1};
                                                 QZcOpParmsPair vv[] = {{QZC_KW_SCOPE, reinterpret_cast<QZcOpVarType>(&scope)},
                                                                        {0, nullptr}};
                                                 QZcRcvHandle h;
                                                 int32_t st;
                                                 if (QZcGetReq(bind, &base, vv, &h, &st) < 0) {
                                                     ok = false;
                                                     return;
                                                 }
                                                 int events = 0;
                                                 for (;;) {
                                                     QZcPDUCntl c{};
                                                     // This call has no buffer and only asks for the
                                                     // length. A failure here leaves msg as it is and
                                                     // shows in the len of the second call, which is the
                                                     // one tested.
                                                     int32_t want = QZcReceive(sd, 1, &c, 0, nullptr);
                                                     if (want > static_cast<int32_t>(msg.size())) msg.resize(static_cast<size_t>(want));
                                                     int32_t len = QZcReceive(sd, 0, &c, static_cast<int32_t>(msg.size()), msg.data());
                                                     // Built anew for every reply, so that each variable
                                                     // is null before decoding. The test of out[2]
                                                     // depends on it, and on keyword 6 staying third in
                                                     // the list.
                                                     QZcOpParmsPair out[] = {{25, nullptr}, {26, nullptr}, {6, nullptr},
                                                                             {7, nullptr}, {8, nullptr}, {0, nullptr}};
                                                     if (len <= 0 || QZcGetCnf(msg.data(), &c, decode.data(), 12288, out) < 0) {
                                                         ok = false;
                                                         return;
                                                     }
                                                     // The reply without an attribute list closes the
                                                     // answer and is not an event: 500 events arrive as
                                                     // 501 replies.
                                                     if (!out[2].variable) break;
                                                     events++;
                                                 }
                                                 // A get that ended early would look fast, so a round
                                                 // with the wrong count yields no figure.
                                                 if (events != n) {
                                                     std::fprintf(stderr, "bare client: %d events of %d\n", events, n);
                                                     ok = false;
                                                     return;
                                                 }
                                                 double t = std::chrono::duration<double>(Clock::now() - t0).count();
                                                 bare.add(t);
                                                 // Both times come from the same round, so a slow
                                                 // phase of the machine weighs on both. With 3 s for
                                                 // evlogreport and 2 s here the ratio is 1.5, just at
                                                 // the goal.
                                                 if (lastOurs > 0) ratio.add(lastOurs / t);
                                             },
                                         });
    // The rounds only ever clear ok, so a single failed run suppresses all the figures.
    if (!ok) return fail("a run failed during the measurements");
    std::printf("figure | evlogreport of %d logged events | %s\n", n, ours.text("%.2f", " s").c_str());
    std::printf("figure | a bare scoped-get client of the same events | %s\n", bare.text("%.2f", " s").c_str());
    qzbench::warnIfUntrusted("evlogreport", ours);
    qzbench::warnIfUntrusted("bare client", bare);
    qzbench::goalLine({"evlogreport of the event log vs a bare scoped-get client", " s", "%.2f", true, 1.5}, bare, ours,
                      ratio);
    return 0;
}
