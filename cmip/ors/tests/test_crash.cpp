// The master killed outright in the middle of its work: at each write,
// pwrite, fsync and rename of a create, a delete, a wildcard delete, a
// collection and a hand-over (strace attached to the running daemon kills
// it at the n-th call), and by a plain SIGKILL. Started again it serves a
// whole database holding every change it confirmed and none it refused; a
// database that names the new master is never without the upload file that
// carries the old one's entries.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "qztest.h"

namespace {

using orstest::Answer;
using orstest::entriesOf;
using orstest::entryFields;
using orstest::Request;
using orstest::Value;

const char* kDb = "/usr/QZ/conf/qzors";
const char* kUpload = "/usr/QZ/conf/qzors.ul";
const std::string kSlaveInst = "1.3.6.1.4.1.59413.2.2.3.35=";
const char* kStrace = "/usr/bin/strace";

bool traced(pid_t pid) {
    std::string status = qztest::readFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("TracerPid:");
    return at != std::string::npos && std::atoi(status.c_str() + at + 10) != 0;
}

class Crash : public orstest::MasterTest {
protected:
    void SetUp() override {
        MasterTest::SetUp();
        if (HasFatalFailure()) return;
        startAll();
    }
    // The daemon started again after its death, serving.
    void restart() {
        qztest::waitExit(ors_, 20000);
        unlink("/usr/QZ/pids/QZORS_M.pid");
        ors_ = qztest::startProgram({qztest::binPath("regsvcd")});
        ASSERT_GT(ors_, 0);
        ASSERT_TRUE(qztest::eventually([&] { return get(nullptr).came; }, 30000)) << log();
    }
    Request entryRequest(int action, const std::string& instance, const std::string& identity, Value* keep) {
        *keep = orstest::nineTexts(entryFields(instance, "c.test"));
        Request r;
        r.action = action;
        r.info = keep;
        r.identity = identity;
        return r;
    }
    // The file is whole: its header read and agreeing with its lines.
    static void expectWhole(const char* path, const std::string& where) {
        QZsOrsFile f;
        ASSERT_EQ(0, QZsOrsRead(path, &f)) << where;
        EXPECT_TRUE(f.headerValid) << where;
        EXPECT_EQ(0, f.skipped) << where;
        ORSf db(path);
        std::string sum;
        ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
        EXPECT_EQ(sum, std::string(db.CsumFile().c_str())) << where;
    }
    // The database is whole and its live entries are exactly the model.
    void expectHolds(const std::set<std::string>& model, const std::string& where) {
        expectWhole(kDb, where);
        if (HasFatalFailure()) return;
        std::set<std::string> live;
        for (const auto& e : orstest::liveEntries()) live.insert(e.first);
        EXPECT_EQ(model, live) << where << "\n" << qztest::readFile(kDb);
    }
};

TEST_F(Crash, KilledAtEveryWriteSyncAndRenameOfItsChangesLosesNothingConfirmed) {
    ASSERT_EQ(0, access(kStrace, X_OK)) << qztest::needMessage("strace", "tools/setup-deps.sh installs it");
    const std::string id = "QZADDOBJ" + me_;
    std::set<std::string> model;  // the live instances it confirmed
    int serial = 0, kills = 0;
    Value keep;

    // What each kind of change needs before it: its target made.
    enum Op { Create, Delete, Wildcard, Collect };
    const std::map<Op, const char*> names = {
        {Create, "create"}, {Delete, "delete"}, {Wildcard, "wildcard delete"}, {Collect, "collection"}};
    for (Op op : {Create, Delete, Wildcard, Collect}) {
        for (const char* calls : {"write", "pwrite64", "fsync,fdatasync", "rename,renameat,renameat2"}) {
            for (int n = 1;; n++) {
                const std::string where = std::string(names.at(op)) + " killed at " + calls + " number " +
                                          std::to_string(n);
                SCOPED_TRACE(where);
                ASSERT_LT(n, 30) << "the injection never stops being reached";
                const std::string inst = "c=" + std::to_string(++serial);
                if (op != Create) {
                    ASSERT_EQ(-1, act(entryRequest(10, inst, id, &keep)).error) << log();
                    model.insert(inst);
                }
                if (op == Collect) {
                    ASSERT_EQ(-1, act(entryRequest(6, inst, id, &keep)).error);
                    model.erase(inst);
                }
                // A refused create each round: it must never appear.
                Answer refused = act(entryRequest(10, "never=1", "QZADDOBJfar.invalid", &keep));
                ASSERT_EQ(2, refused.error);

                pid_t tracer = qztest::startProgram({kStrace, "-qq", "-o", "/dev/null", "-p", std::to_string(ors_),
                                                     std::string("--inject=") + calls + ":signal=KILL:when=" +
                                                         std::to_string(n)});
                ASSERT_GT(tracer, 0);
                ASSERT_TRUE(qztest::eventually([&] { return traced(ors_); }, 20000));
                Request r;
                Value wild = orstest::sequence({orstest::text("AGENT"), orstest::text("c.test")});
                switch (op) {
                    case Create: r = entryRequest(10, inst, id, &keep); break;
                    case Delete: r = entryRequest(6, inst, id, &keep); break;
                    case Wildcard:
                        r.action = 3;
                        r.info = &wild;
                        r.identity = id;
                        break;
                    case Collect:
                        r.action = 2;
                        r.identity = "QZORSUTIL" + me_;
                        break;
                }
                Answer a = act(r);
                bool died = !a.came || a.error != -1;
                if (!died) {
                    switch (op) {
                        case Create: model.insert(inst); break;
                        case Delete: model.erase(inst); break;
                        case Wildcard: model.clear(); break;
                        case Collect: break;
                    }
                }
                died = qztest::waitExit(ors_, died ? 20000 : 0) != -1;
                // The tracer lets go of a living daemon, or ends with it.
                qztest::stopProgram(tracer, SIGTERM, 5000);
                ASSERT_TRUE(qztest::eventually([&] { return !traced(ors_) || !qztest::processAlive(ors_); }, 20000));
                if (died) {
                    kills++;
                    restart();
                    ASSERT_FALSE(HasFatalFailure());
                    // The change in flight was not confirmed: it may have
                    // been done or not, each entry whole either way (a
                    // wildcard delete may have removed some of its entries).
                    std::set<std::string> live;
                    for (const auto& e : orstest::liveEntries()) live.insert(e.first);
                    if (op == Create && live.count(inst)) model.insert(inst);
                    if (op == Delete && !live.count(inst)) model.erase(inst);
                    if (op == Wildcard) {
                        std::set<std::string> kept;
                        for (const std::string& m : model)
                            if (live.count(m)) kept.insert(m);
                        model = kept;
                    }
                }
                expectHolds(model, where);
                if (HasFailure()) return;
                if (!died) break;
            }
        }
    }
    // Every change writes its line and its header: each was reached.
    EXPECT_GE(kills, 8);
}

TEST_F(Crash, KilledAtEveryWriteSyncAndRenameOfAHandOverLeavesTheOldMastersEntriesSomewhere) {
    ASSERT_EQ(0, access(kStrace, X_OK)) << qztest::needMessage("strace", "tools/setup-deps.sh installs it");
    using Entries = std::vector<std::pair<std::string, std::string>>;
    int kills = 0, rounds = 0;
    for (const char* calls : {"write", "pwrite64", "fsync,fdatasync", "rename,renameat,renameat2"}) {
        for (int n = 1;; n++) {
            const std::string where = std::string("hand-over killed at ") + calls + " number " + std::to_string(n);
            SCOPED_TRACE(where);
            ASSERT_LT(n, 30) << "the injection never stops being reached";
            if (rounds++ > 0) {
                // Each round from a master that has handed nothing over.
                TearDown();
                SetUp();
                ASSERT_FALSE(HasFatalFailure());
            }
            unlink(kUpload);
            addHosts("127.0.0.2 alias.test\n");
            createOk(entryFields("h=1", "h.test"), "QZADDOBJ" + me_);
            createOk(entryFields(kSlaveInst + "alias.test", "alias.test", "QZORS_M", ORS_SLAVE_CLASS),
                     "SLAVEalias.test");
            ASSERT_FALSE(HasFatalFailure());

            pid_t tracer = qztest::startProgram({kStrace, "-qq", "-o", "/dev/null", "-p", std::to_string(ors_),
                                                 std::string("--inject=") + calls + ":signal=KILL:when=" +
                                                     std::to_string(n)});
            ASSERT_GT(tracer, 0);
            ASSERT_TRUE(qztest::eventually([&] { return traced(ors_); }, 20000));
            Value to = orstest::text("alias.test");
            Request r;
            r.action = 9;
            r.info = &to;
            r.identity = "QZORSUTIL" + me_;
            Answer a = act(r);
            const bool confirmed = a.came && a.error == -1;
            const bool died = qztest::waitExit(ors_, confirmed ? 0 : 20000) != -1;
            qztest::stopProgram(tracer, SIGTERM, 5000);
            ASSERT_TRUE(qztest::eventually([&] { return !traced(ors_) || !qztest::processAlive(ors_); }, 20000));

            std::string master = me_;
            for (const auto& e : entriesOf(kDb))
                if (e.first == "master") master = e.second;
            if (confirmed) {
                EXPECT_EQ("alias.test", master) << "a confirmed hand-over is in the database";
            }
            if (master == "alias.test") {
                // The old master's entries went aside first, whole; the
                // database is whole once its next owner's start has mended
                // what the kill left.
                ASSERT_EQ(0, access(kUpload, F_OK)) << "the database names the new master, no upload file";
                expectWhole(kUpload, where);
                EXPECT_LE(0, ORSfrw(kDb).Repair()) << where;
                expectWhole(kDb, where);
                Entries up = entriesOf(kUpload);
                EXPECT_NE(up.end(), std::find(up.begin(), up.end(), std::make_pair(std::string("h=1"),
                                                                                   std::string("h.test"))));
            } else if (died) {
                // Still master: it serves again, the hand-over undone or
                // never begun.
                kills++;
                restart();
                ASSERT_FALSE(HasFatalFailure());
                createOk(entryFields("after=1", "h.test"), "QZADDOBJ" + me_);
                expectWhole(kDb, where);
            }
            if (died && master == "alias.test") kills++;
            if (HasFailure()) return;
            if (!died) break;
        }
    }
    // The upload file's and the database's writes were each reached.
    EXPECT_GE(kills, 4);
}

TEST_F(Crash, SigkillBetweenConfirmedChangesLosesNone) {
    const std::string id = "QZADDOBJ" + me_;
    std::set<std::string> model;
    Value keep;
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 20; i++) {
            std::string inst = "k=" + std::to_string(round) + "." + std::to_string(i);
            ASSERT_EQ(-1, act(entryRequest(10, inst, id, &keep)).error);
            model.insert(inst);
        }
        std::string gone = "k=" + std::to_string(round) + ".3";
        ASSERT_EQ(-1, act(entryRequest(6, gone, id, &keep)).error);
        model.erase(gone);
        ASSERT_EQ(0, kill(ors_, SIGKILL));
        restart();
        ASSERT_FALSE(HasFatalFailure());
        expectHolds(model, "round " + std::to_string(round));
    }
}

}  // namespace
