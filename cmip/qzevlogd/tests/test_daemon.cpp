// qzevlogd as a program through the running pmd: event reports sent to
// "ems_sieve_agent" are logged and answered (confirmed ones only once they
// are on disk), a scoped get on the event log object is answered with one
// linked reply per event through its filter, the bound keeps the latest,
// and a daemon killed with SIGKILL and started again still has every event
// it confirmed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzcmapi.h"
#include "filter_values.h"
#include "qzevlog.h"
#include "svc_fixture.h"

namespace {

using svctest::Decode;
using svctest::kRoom;
using svctest::Received;
using svctest::Vector;

QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};
QZcOIdType kOther[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 6};
QZcOIdType kEventLog[] = {1, 2, 124, 360501, 3, 13};
QZcOIdType kSystem[] = {1, 3, 6, 1, 2, 1, 9, 3};

const char kDaemonLog[] = "/usr/QZ/log/qzevlogd.log";

class Qzevlogd : public svctest::Manager {
protected:
    void beforePmd() override {
        const std::string header = "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n";
        const std::string entry =
            "0:00000001:1.2.124.360501.3.13:*:YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:ems_sieve_agent::127.0.0.1:here:\n";
        qztest::writeFile("/usr/QZ/conf/qzors", header + entry);
    }
    void TearDown() override {
        if (daemon_ > 0) qztest::stopProgram(daemon_);
        svctest::Manager::TearDown();
    }
    // Starts the daemon and waits until it is bound (its n-th bind line).
    void start(const std::vector<std::string>& args = {}, int binds = 1) {
        std::vector<std::string> argv = {qztest::binPath("qzevlogd")};
        argv.insert(argv.end(), args.begin(), args.end());
        daemon_ = qztest::startProgram(argv);
        ASSERT_GT(daemon_, 0);
        ASSERT_TRUE(qztest::eventually([&] { return count(qztest::readFile(kDaemonLog), "Bound to the postmaster") >= binds; },
                                       60000))
            << qztest::readFile(kDaemonLog) << log();
    }
    static int count(const std::string& s, const std::string& what) {
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
        return n;
    }
    // One event report from the manager: its text argument, type and year.
    int32_t report(const std::string& text, QZcOIdType* type, int year, bool confirmed) {
        QZcObjectClass oc{};
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {8, kSystem};
        QZcObjectInstance oi{};
        oi.t = QZC_OI_NONSPECIFIC;
        std::string name = "router1";
        oi.u.nonSpecificForm = {7, reinterpret_cast<uint8_t*>(&name[0])};
        QZcObject object{&oc, &oi};
        QZcEventType t{};
        t.t = QZC_GLOBAL_FORM;
        t.u.globalForm = {11, type};
        // The argument travels encoded, as an OCTET STRING.
        std::string arg = text;
        QZcValue argument{};
        argument.t = QZC_VAL_OS;
        argument.u.os.t = QZC_OS_STRING;
        argument.u.os.u.string = {static_cast<int32_t>(arg.size()), reinterpret_cast<uint8_t*>(&arg[0])};
        std::vector<unsigned char> encoded(arg.size() + 16);
        int n = QZcEncode(&argument, encoded.data(), static_cast<int>(encoded.size()));
        EXPECT_GT(n, 0);
        QZcEventInfo info{1, n, encoded.data()};
        QZcGenTime when{46, 24, 18, 7, 3, static_cast<int16_t>(year), 0, 0, 0, 1};
        QZcOpParmsPair vv[] = {{QZC_KW_EVENT_INFO, reinterpret_cast<QZcOpVarType>(&info)},
                               {QZC_KW_EVENT_TIME, reinterpret_cast<QZcOpVarType>(&when)},
                               {0, nullptr}};
        char destination[] = "ems_sieve_agent";
        QZcRcvHandle h = -1;
        int32_t status = 0;
        int32_t id = QZcEventReq(manager_, &object, confirmed ? 1 : 0, &t, destination, vv, &h, &status);
        EXPECT_GE(id, 0) << status;
        return id;
    }
    // The arguments of the events a scoped get (with filter, when given) is
    // answered with, in order, up to the last reply.
    std::vector<std::string> get(QZcFilter* filter = nullptr) {
        QZcObjectClass oc{};
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {6, kEventLog};
        QZcObjectInstance oi{};
        oi.t = QZC_OI_NONSPECIFIC;
        QZcObject base{&oc, &oi};
        QZcScope scope{1, 1};
        QZcOpParmsPair vv[3] = {{QZC_KW_SCOPE, reinterpret_cast<QZcOpVarType>(&scope)}, {0, nullptr}, {0, nullptr}};
        if (filter) vv[1] = {QZC_KW_FILTER, reinterpret_cast<QZcOpVarType>(filter)};
        QZcRcvHandle h;
        int32_t status;
        int32_t id = QZcGetReq(manager_, &base, vv, &h, &status);
        EXPECT_GE(id, 0) << status;
        std::vector<std::string> args;
        for (;;) {
            Received c = answer(QZC_FU_GET, id);
            if (c.rc <= 0) break;
            Decode d;
            Vector out;
            out.add(QZC_KW_LINKED_ID, nullptr).add(QZC_KW_ATTR_LIST, nullptr);
            EXPECT_GE(QZcGetCnf(c.msg.data(), &c.cntl, d.p(), kRoom, out.vv()), 0);
            auto* list = out.at<QZcAttrList>(QZC_KW_ATTR_LIST);
            if (!list) break;
            std::string arg = "(none)";
            for (int i = 0; i < list->n; i++) {
                const QZcAttribute* a = list->v[i];
                if (a->attributeId.u.globalForm.length == 6 && a->attributeId.u.globalForm.id[5] == 141 &&
                    a->attributeValue.t == QZC_VAL_OS && a->attributeValue.u.os.t == QZC_OS_STRING)
                    arg.assign(reinterpret_cast<char*>(a->attributeValue.u.os.u.string.value),
                               static_cast<size_t>(a->attributeValue.u.os.u.string.length));
            }
            args.push_back(arg);
            if (args.size() > 1000) break;
        }
        return args;
    }
    // The next message for the manager, a confirmation of id; rc 0 when
    // none comes within a minute.
    Received answer(int fu, int id) {
        pollfd p{sd_, POLLIN, 0};
        if (poll(&p, 1, 60000) != 1) {
            ADD_FAILURE() << "no answer to request " << id << "\n" << qztest::readFile(kDaemonLog);
            return Received{};
        }
        return confirmation(fu, id);
    }
    pid_t daemon_ = -1;
};

TEST_F(Qzevlogd, ReportsAreLoggedAndAnsweredThroughTheFilter) {
    start();
    // The confirmations tell the reports are in; the unconfirmed one is
    // in once a get that comes after it sees it.
    int32_t a = report("first", kStatusChange, 1992, true);
    answer(QZC_FU_EVENT, a);
    report("second", kOther, 2003, false);
    int32_t c = report("third", kStatusChange, 2003, true);
    answer(QZC_FU_EVENT, c);
    EXPECT_EQ(get(), (std::vector<std::string>{"first", "second", "third"}));

    filtervalues::TypeSince f(kStatusChange, 11, 2000);
    QZcFilter notBoth = filtervalues::negation(&f.both);
    EXPECT_EQ(get(&f.isType), (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(get(&f.both), (std::vector<std::string>{"third"}));
    EXPECT_EQ(get(&notBoth), (std::vector<std::string>{"first", "second"}));
}

TEST_F(Qzevlogd, WhatItConfirmedOutlivesASigkill) {
    start();
    std::vector<std::string> want;
    for (int i = 0; i < 20; i++) {
        want.push_back("event " + std::to_string(i));
        answer(QZC_FU_EVENT, report(want.back(), kStatusChange, 2001, true));
    }
    ASSERT_EQ(kill(daemon_, SIGKILL), 0);
    qztest::waitExit(daemon_, 60000);
    daemon_ = -1;
    start({}, 2);
    EXPECT_EQ(get(), want);
    answer(QZC_FU_EVENT, report("after", kStatusChange, 2001, true));
    want.push_back("after");
    EXPECT_EQ(get(), want);
}

TEST_F(Qzevlogd, TheBoundKeepsTheLatestEvents) {
    start({"-m", "3"});
    for (const char* t : {"a", "b", "c", "d", "e"}) answer(QZC_FU_EVENT, report(t, kOther, 2001, true));
    EXPECT_EQ(get(), (std::vector<std::string>{"c", "d", "e"}));
}

TEST_F(Qzevlogd, AnArgumentTooLongToKeepIsRefusedAndTheOthersGoOn) {
    start();
    report(std::string(40000, 'x'), kOther, 2001, false);
    // Past what the daemon takes off the link at all: dropped whole, the
    // link kept.
    report(std::string(1500000, 'y'), kOther, 2001, false);
    answer(QZC_FU_EVENT, report("kept", kOther, 2001, true));
    EXPECT_EQ(get(), (std::vector<std::string>{"kept"}));
    const std::string said = qztest::readFile(kDaemonLog);
    EXPECT_NE(said.find("An event report is not logged: the event argument of 40004 bytes is too long"), std::string::npos)
        << said;
    EXPECT_NE(said.find("A message of 1500076 bytes is dropped"), std::string::npos) << said;
    EXPECT_EQ(said.find("The postmaster link is lost"), std::string::npos) << said;
}

TEST(QzevlogdAlone, ABadCommandLine) {
    const std::vector<std::vector<std::string>> cases = {{"-x"}, {"-m"}, {"-m", "0"}, {"-m", "12x"}, {"extra"}};
    for (const auto& args : cases) {
        std::vector<std::string> argv = {qztest::binPath("qzevlogd")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(r.exitCode(), 1) << args[0];
        EXPECT_NE(r.err.find("usage: qzevlogd [-m max-events]\n"), std::string::npos) << r.err;
    }
}

}  // namespace
