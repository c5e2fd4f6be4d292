// qzevlogd as a program through the running pmd, for the daemon's tests: the
// test process is the manager that sends event reports to "ems_sieve_agent"
// and reads the log back with a scoped get on the event log object.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzcmapi.h"
#include "svc_fixture.h"

namespace qzevlogtest {

using svctest::Decode;
using svctest::kRoom;
using svctest::Received;
using svctest::Vector;

inline QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};
inline QZcOIdType kOther[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 6};
inline QZcOIdType kEventLog[] = {1, 2, 124, 360501, 3, 13};
inline QZcOIdType kSystem[] = {1, 3, 6, 1, 2, 1, 9, 3};

inline const char kDaemonLog[] = "/usr/QZ/log/qzevlogd.log";

inline int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

// What a logged event's argument shows of it: a text argument as its text,
// a trap's as "trap <specific number>", "(none)" otherwise.
inline std::string summary(const QZcValue& v) {
    if (v.t == QZC_VAL_OS && v.u.os.t == QZC_OS_STRING)
        return std::string(reinterpret_cast<const char*>(v.u.os.u.string.value),
                           static_cast<size_t>(v.u.os.u.string.length));
    if (v.t == QZC_VAL_REC && v.u.rec.n == 5) {
        const QZcValue& specific = static_cast<const QZcValue*>(v.u.rec.v)[1];
        if (specific.t == QZC_VAL_OS && specific.u.os.t == QZC_OS_NUMBER)
            return "trap " + std::to_string(specific.u.os.u.number);
    }
    return "(none)";
}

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
    // Starts the daemon (with settings in env) and waits until it is bound
    // (its n-th bind line) and, when traps is set, reads trapd's stream.
    void start(const std::vector<std::string>& args = {}, int binds = 1, const std::vector<std::string>& env = {},
               bool traps = false) {
        std::vector<std::string> argv = {qztest::binPath("qzevlogd")};
        argv.insert(argv.end(), args.begin(), args.end());
        daemon_ = qztest::startProgram(argv, env);
        ASSERT_GT(daemon_, 0);
        ASSERT_TRUE(qztest::eventually(
            [&] {
                const std::string l = qztest::readFile(kDaemonLog);
                return count(l, "Bound to the postmaster") >= binds &&
                       (!traps || count(l, "Reading trapd's stream") >= binds);
            },
            60000))
            << qztest::readFile(kDaemonLog) << log();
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
    // The events a scoped get (with filter, when given) is answered with, in
    // order, up to the last reply: each as summary() shows its argument.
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
                if (a->attributeId.u.globalForm.length == 6 && a->attributeId.u.globalForm.id[5] == 141)
                    arg = summary(a->attributeValue);
            }
            args.push_back(arg);
            if (args.size() > 20000) break;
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
    // The CMIS error an event report was answered with; 0 when it was taken,
    // -1 when no answer came.
    int answerError(int32_t id) {
        Received c = answer(QZC_FU_EVENT, id);
        if (c.rc <= 0) return -1;
        Decode d;
        Vector out;
        out.add(QZC_KW_ERROR, nullptr);
        EXPECT_GE(QZcEventCnf(c.msg.data(), &c.cntl, d.p(), kRoom, out.vv()), 0);
        auto* e = out.at<QZcErrors>(QZC_KW_ERROR);
        return e ? e->t : 0;
    }
    pid_t daemon_ = -1;
};

}  // namespace qzevlogtest
