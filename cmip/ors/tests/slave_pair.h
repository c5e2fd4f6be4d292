// Two stations for the slave's tests: a master on the test's own station
// (real, or the test itself bound as "QZORS_M") and a real slave regsvcd on a
// second one, with its own host name, /usr/QZ and pmd reaching this one's.
#pragma once

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "pmd_fixture.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qztest.h"
#include "require.h"
#include "station.h"

namespace slavepair {

using orstest::Answer;
using orstest::entryFields;
using orstest::Request;
using orstest::Value;

inline constexpr uint16_t kPmdPort = 17694;  // the fixture's services file
inline constexpr const char* kLog = "/usr/QZ/log/regsvcd.log";
inline constexpr const char* kDb = "/usr/QZ/conf/qzors";
inline const std::string kSlave = "slave.test";
inline const std::string kSlaveInst = "1.3.6.1.4.1.59413.2.2.3.35=";

using orstest::liveLinesOf;

inline std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l;
    return s;
}

class SlaveMode : public orstest::MasterTest {
protected:
    void TearDown() override {
        for (pid_t p : {slaveOrs_, slavePmd_})
            if (p > 0) qztest::stopProgram(p);
        slaveOrs_ = slavePmd_ = -1;
        MasterTest::TearDown();
    }

    // The master here, knowing the station as slave.test; the station's
    // pmd; and the station's database naming this node as master.
    // masterEnv: more settings of the master here.
    void startPair(const qztest::Station& station, const std::vector<std::string>& slaveEnv = {},
                   const std::vector<std::string>& masterEnv = {}) {
        startPairWith(station, [] {}, slaveEnv, masterEnv);
    }
    // beforeSlave runs once the master serves, before the slave starts.
    void startPairWith(const qztest::Station& station, const std::function<void()>& beforeSlave,
                       const std::vector<std::string>& slaveEnv = {}, const std::vector<std::string>& masterEnv = {}) {
        station_ = &station;
        qztest::writeFile("/usr/QZ/conf/pmd.clients", station.address() + "\n", 0644);
        knowSlave(station);
        std::vector<std::string> env = {"QZORS_RESYNC_SETTLE=1"};
        env.insert(env.end(), masterEnv.begin(), masterEnv.end());
        startAll({}, env);
        if (HasFatalFailure()) return;
        beforeSlave();
        if (HasFatalFailure()) return;
        startSlave(station, slaveEnv);
    }

    // This station's hosts file as the process found it, and the station as
    // slave.test: a name has one address, not those of earlier tests'
    // stations.
    static void knowSlave(const qztest::Station& station) {
        static const std::string original = qztest::readFile("/etc/hosts");
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", station.address() + " " + kSlave + "\n" + original));
    }

    // pmd here with the test itself bound as "QZORS_M": a scripted master.
    void bindAsMaster(const qztest::Station& station) {
        char host[256] = {};
        ASSERT_EQ(0, gethostname(host, sizeof host - 1));
        me_ = host;
        station_ = &station;
        qztest::writeFile("/usr/QZ/conf/pmd.clients", station.address() + "\n", 0644);
        knowSlave(station);
        pmdtest::startPmd({"-raw-request-port", "17191", "-raw-trap-port", "17192"}, {}, &pmd_);
        ASSERT_FALSE(HasFatalFailure());
        bind_ = QZcOpen(nullptr, "QZORS_M", nullptr, "QZCARPAANY", &sd_);
        ASSERT_GT(bind_, 0) << pmdtest::pmdLog();
    }

    // The station's pmd, its database naming this node as master, and the
    // slave's regsvcd.
    // firstLine: the one line of the station's database; empty: the master
    // entry naming this node.
    void startSlave(const qztest::Station& station, const std::vector<std::string>& slaveEnv,
                    const std::string& firstLine = "") {
        station_ = &station;
        inet_pton(AF_INET, station.address().c_str(), &slaveIp_);
        station.writeFile("/etc/hosts", station.address() + " " + kSlave + "\n" + station.localAddress() + " " + me_ +
                                            "\n127.0.0.1 localhost\n");
        station.writeFile("/usr/QZ/conf/pmd.clients", station.localAddress() + "\n", 0644);
        slavePmd_ = station.start({qztest::binPath("pmd"), "-raw-request-port", "0", "-raw-trap-port", "0"});
        ASSERT_GT(slavePmd_, 0);
        ASSERT_TRUE(qztest::waitForTcpAddress(station.address(), kPmdPort, 20000)) << slaveLogs();
        {
            ORSfrw db(station.path(kDb).c_str());
            ASSERT_TRUE(db.IsOpen());
            ASSERT_GE(db.AddLine(firstLine.empty() ? masterLine(me_) : firstLine, true), 0);
        }
        std::vector<std::string> env = {"QZORS_RESYNC_SETTLE=1", "QZORS_SLAVE_WAKE=1", "QZORS_UPLOAD_RETRY=1"};
        env.insert(env.end(), slaveEnv.begin(), slaveEnv.end());
        slaveOrs_ = station.start({qztest::binPath("regsvcd")}, env);
        ASSERT_GT(slaveOrs_, 0);
        ASSERT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 33:") != std::string::npos; }, 30000))
            << slaveLogs();
    }

    static std::string stamp() {
        char b[16];
        std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(std::time(nullptr)));
        return b;
    }
    // The master entry as master mode writes it.
    static std::string masterLine(const std::string& node) {
        return "0:" + stamp() + ":" + ORS_MASTER_CLASS + ":*:YYYYYYYYNNY:QZs_ACMOT:QZs_CMOT_TCP:QZORS_M::" + node + ":" +
               node + ":\n";
    }

    std::string slaveLog() const { return station_->readFile(kLog); }
    std::string slaveLogs() const {
        return "master:\n" + log() + "\nslave:\n" + (station_ ? slaveLog() : "") + "\npmd here:\n" +
               pmdtest::pmdLog() + "\npmd there:\n" + (station_ ? station_->readFile("/usr/QZ/log/pmd.log") : "");
    }
    // The slave's copy holds exactly the master's live lines.
    bool inStep() const {
        return liveLinesOf(qztest::readFile(kDb)) == liveLinesOf(station_->readFile(kDb));
    }
    void expectInStep(const char* what) {
        EXPECT_TRUE(qztest::eventually([&] { return inStep(); }, 60000))
            << what << "\nmaster's:\n"
            << joined(liveLinesOf(qztest::readFile(kDb))) << "slave's:\n"
            << joined(liveLinesOf(station_->readFile(kDb))) << slaveLogs();
    }

    // The slave has uploaded its own entry, and its copy holds an entry
    // added since.
    void slaveFollowsWith(const std::string& instance) {
        ASSERT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 44:") != std::string::npos; }, 60000))
            << slaveLogs();
        createOk(entryFields(instance, me_), "QZADDOBJ" + me_);
        expectInStep("before the hand-over");
        ASSERT_FALSE(HasFailure());
    }
    // The administration tool here hands the master role to the slave.
    void handOverToSlave() {
        Value to = orstest::text(kSlave);
        Request h;
        h.action = 9;
        h.info = &to;
        h.identity = "QZORSUTIL" + me_;
        ASSERT_EQ(-1, act(h).error) << log();
    }
    // The new master's database holds the old master's slave entry.
    void expectOldMasterFollows() {
        EXPECT_TRUE(qztest::eventually(
            [&] {
                auto all = orstest::entriesOf(station_->path(kDb));
                return std::find(all.begin(), all.end(), std::make_pair(std::string("slave"), me_)) != all.end();
            },
            60000))
            << slaveLogs();
    }

    // A request from a client on the station itself to its own slave.
    int fromStation(const std::function<int()>& body) {
        QZcClose(bind_);
        bind_ = -1;
        int rc = qztest::inChild([&] {
            if (!station_->join()) return 250;
            bind_ = QZcOpen(nullptr, "slave-tester", nullptr, nullptr, &sd_);
            if (bind_ <= 0) return 251;
            return body();
        });
        bind_ = QZcOpen(nullptr, "orstester", nullptr, nullptr, &sd_);
        return rc;
    }
    // The same run by an operator of the slave's station: a member of group
    // qz that is no administrator (nobody with qz as its one group; the
    // group file, made before the station, must make nobody a member).
    int fromStationAsOperator(const std::function<int()>& body) {
        return fromStation([&] {
            QZcClose(bind_);
            bind_ = -1;
            const gid_t qz[] = {static_cast<gid_t>(pmdtest::kQzGid)};
            if (setgroups(1, qz) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                return 252;
            bind_ = QZcOpen(nullptr, "op1-tool", nullptr, nullptr, &sd_);
            if (bind_ <= 0) return 253;
            return body();
        });
    }
    // The CMIS error (0 none, 200 no answer).
    int errorOf(const Request& r) {
        Answer a = act(r);
        return !a.came ? 200 : a.error < 0 ? 0 : a.error;
    }
    // An action on the slave's object.
    Request toSlave(int action, const std::string& identity, const Value* info, bool remote) {
        Request r;
        r.action = action;
        r.identity = identity;
        r.info = info;
        r.slaveObject = true;
        r.toIp = remote ? slaveIp_ : 0;
        return r;
    }
    // An NE event's information for one line of the file's form.
    static Value neEvent(const std::string& checksum, const std::string& line) {
        return orstest::sequence({orstest::text(checksum), orstest::sequence({orstest::text(line)})});
    }
    static std::string lineOf(const std::vector<std::string>& fields) {
        QZsOrsEntry e;
        std::string* f[9] = {&e.objectClass, &e.objectInstance, &e.operations, &e.stack,   &e.qos,
                             &e.agent,       &e.password,       &e.targetHost, &e.hostName};
        for (int i = 0; i < 9; i++) *f[i] = fields[static_cast<size_t>(i)];
        std::string line;
        int err = 0;
        EXPECT_TRUE(ORSfrw::FormatLine('0', stamp(), e, &line, &err));
        return line;
    }

    const qztest::Station* station_ = nullptr;
    pid_t slavePmd_ = -1, slaveOrs_ = -1;
    uint32_t slaveIp_ = 0;
};

}  // namespace slavepair

#define NEED_STATION(var, index)                                                            \
    std::string why;                                                                        \
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);        \
    qztest::Station var(index, kSlave);                                                     \
    QZTEST_REQUIRE(var.ok(), "a second station", var.error())
