// cmistest against a bare loop of the same primitives, with the same agent
// (a process of its own that answers every get with one attribute) in the
// same run through the running pmd:
//
//   ours:   cmistest -c N -t summary of one get operation; its rate is N
//           over the Total Time it writes for the gets.
//   anchor: this process sending the same N gets with QZcGetReq and taking
//           the N replies with QZcReceive (the length, then the message,
//           as a caller that cannot bound a message must) and QZcGetCnf,
//           with the tool's window of 1024 outstanding requests.
//
// Goal: cmistest's rate at least 0.9 of the bare loop's (the tool must not
// be what it measures). The two take turns in every round; the figures are
// medians of the rounds with their spread.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "svc_fixture.h"
#include "script_bytes.h"

namespace {

using scriptbytes::s16;
using scriptbytes::s32;

using Clock = std::chrono::steady_clock;
using svctest::Decode;
using svctest::kRoom;

int fail(const char* why) {
    std::fprintf(stderr, "bench_cmistest: %s\n", why);
    return 1;
}

QZcOIdType kClass[] = {1, 2, 124, 360501, 3, 13};
QZcOIdType kUp[] = {1, 3, 6, 1, 2, 1, 1, 3};

int answerGets(int32_t bind, QZcRcvHandle sd) {
    QZcAttribute up{};
    up.attributeId.t = QZC_GLOBAL_FORM;
    up.attributeId.u.globalForm = {8, kUp};
    up.attributeValue.t = QZC_VAL_OS;
    up.attributeValue.u.os.t = QZC_OS_TICKS;
    up.attributeValue.u.os.u.ticks = 4242;
    QZcAttrList list{};
    list.n = 1;
    list.v[0] = &up;
    Decode d;
    for (;;) {
        svctest::Received r = svctest::receive(sd, 1 << 16);
        if (r.rc <= 0) return 0;
        QZcObject* o = nullptr;
        svctest::Vector in;
        if (QZcGetInd(r.msg.data(), &r.cntl, d.p(), 1 << 14, &o, in.vv()) < 0) return 1;
        svctest::Vector rsp;
        rsp.add(26, o).add(6, &list);
        if (QZcGetRsp(bind, r.cntl.u.msg.req_id, rsp.vv()) != 0) return 2;
    }
}


// The total time of the gets in a summary file, in seconds.
double getTime(const std::string& summary) {
    size_t at = summary.rfind("Performance Summary for: Get Requests");
    if (at == std::string::npos) return -1;
    at = summary.find("Total Time:", at);
    if (at == std::string::npos) return -1;
    return std::atof(summary.c_str() + summary.find_first_of("0123456789", at));
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    if (!qztest::overlayGroup("qz", 4343) || !qztest::overlayFile("/etc/services", "pmd 17694/tcp\n"))
        return fail("cannot lay out the isolated station");
    unsetenv("PSOCKPATH");
    pid_t pmd = qztest::startProgram({qztest::binPath("pmd"), "-raw-request-port", "0", "-raw-trap-port", "0"});
    if (pmd <= 0 || !qztest::waitForUnixSocket("/usr/QZ/sockets/QZcPMDSocket", 20000)) return fail("pmd did not start");
    struct Stop {
        pid_t pid;
        ~Stop() { qztest::stopProgram(pid); }
    } stop{pmd};
    svctest::Agent agent = svctest::spawn("bench-agent", answerGets);
    if (agent.bind < 0) return fail("the agent cannot open");

    QZcRcvHandle sd = -1;
    int32_t bind = QZcOpen(nullptr, "bench-manager", nullptr, nullptr, &sd);
    if (bind < 0) return fail("the manager cannot open");

    const int n = qzbench::quick() ? 200 : 10000;
    // One get of the object {} of the event log's class, to the agent.
    std::string script = s16(104) + s16(205) + s16(6);
    for (QZcOIdType a : kClass) script += s32(static_cast<int>(a));
    script += s16(0) + s16(202) + s16(100);
    const std::string dir = qztest::makeTempDir("bench-cmistest");

    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {6, kClass};
    QZcObjectInstance oi{};
    oi.t = QZC_OI_DN;
    QZcObject base{&oc, &oi};
    QZcAddress to{};
    to.t = QZC_ADDR_LOCAL;
    to.u.laddr = agent.bind;

    qzbench::Figure ours, bare;
    bool ok = true;
    int round = 0;
    qzbench::inTurns(5, {
                            [&] {
                                const std::string summary = dir + "/summary" + std::to_string(round++);
                                qztest::RunResult r = qztest::runProgram(
                                    {qztest::binPath("cmistest"), "-c", std::to_string(n), "-t", summary, "-y", "-d",
                                     std::to_string(agent.bind)},
                                    script, {}, 600000);
                                double t = getTime(qztest::readFile(summary));
                                if (r.exitCode() != 0 || t <= 0) {
                                    std::fprintf(stderr, "cmistest: status %d, time %f: %s\n%s\n", r.exitCode(), t,
                                                 r.err.c_str(), r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0).c_str());
                                    ok = false;
                                    return;
                                }
                                ours.add(n / t);
                            },
                            [&] {
                                std::vector<unsigned char> msg(1 << 16);
                                std::vector<unsigned char> decode(2048);
                                auto t0 = Clock::now();
                                int received = 0;
                                auto take = [&] {
                                    // The length first, as every caller that cannot bound a
                                    // message takes it, then the message.
                                    QZcPDUCntl c{};
                                    int32_t want = QZcReceive(sd, 1, &c, 0, nullptr);
                                    if (want > static_cast<int32_t>(msg.size())) msg.resize(static_cast<size_t>(want));
                                    int32_t len = QZcReceive(sd, 0, &c, static_cast<int32_t>(msg.size()), msg.data());
                                    QZcOpParmsPair vv[] = {{25, nullptr}, {26, nullptr}, {6, nullptr}, {7, nullptr},
                                                           {8, nullptr}, {0, nullptr}};
                                    ok = len > 0 && QZcGetCnf(msg.data(), &c, decode.data(), 2048, vv) >= 0;
                                    if (!ok) std::fprintf(stderr, "bare loop: reply %d: %d\n", received, len);
                                    received++;
                                };
                                // The same window of outstanding requests as the tool's.
                                for (int i = 0; i < n && ok; i++) {
                                    if (i - received >= 1024) take();
                                    QZcOpParmsPair vv[] = {{22, reinterpret_cast<QZcOpVarType>(&to)}, {0, nullptr}};
                                    QZcRcvHandle h;
                                    int32_t st;
                                    ok = ok && QZcGetReq(bind, &base, vv, &h, &st) >= 0;
                                }
                                while (ok && received < n) take();
                                bare.add(n / std::chrono::duration<double>(Clock::now() - t0).count());
                            },
                        });
    if (!ok) return fail("an exchange failed during the measurements");
    std::printf("figure | gets per second by cmistest -c %d | %s\n", n, ours.text("%.0f", "/s").c_str());
    std::printf("figure | gets per second by the bare loop | %s\n", bare.text("%.0f", "/s").c_str());
    qzbench::warnIfUntrusted("cmistest", ours);
    qzbench::warnIfUntrusted("bare loop", bare);
    qzbench::goalLine({"cmistest -c N of one get vs a bare loop of the primitives", "/s", "%.0f", false, 0.9}, bare,
                      ours, ours.over(bare));
    return 0;
}
