// The hand-over of the master role behind pmd: who may ask, the upload file
// and the rewritten entries before the answer, the wait of the old master
// for its slave to take over (gets served, changes refused, the slave's
// removal of its own entry ending it), and the wait's end by time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr int kNewMaster = 9;
const char* kDb = "/usr/QZ/conf/qzors";
const char* kUpload = "/usr/QZ/conf/qzors.ul";
const std::string kSlaveInst = "1.3.6.1.4.1.59413.2.2.3.35=";

class HandOver : public orstest::MasterTest {
protected:
    void SetUp() override {
        MasterTest::SetUp();
        if (HasFatalFailure()) return;
        addHosts("127.0.0.2 alias.test\n");
        unlink(kUpload);
    }
    void start(const std::vector<std::string>& env = {}) {
        startAll({}, env);
        ASSERT_FALSE(HasFatalFailure());
        createOk(entryFields("h=1", "h.test"), "QZADDOBJ" + me_);
        createOk(entryFields(kSlaveInst + "alias.test", "alias.test", "QZORS_M", ORS_SLAVE_CLASS), "SLAVEalias.test");
    }
    Answer handOver(const std::string& to, const std::string& identity) {
        Value info = orstest::text(to);
        Request r;
        r.action = kNewMaster;
        r.info = &info;
        r.identity = identity;
        return act(r);
    }
};

TEST_F(HandOver, RefusedUnlessThisNodesToolAsksWithAName) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = qztest::readFile(kDb);
    Value aCounter = orstest::counterValue(1);
    struct Case {
        const char* what;
        std::string to;
        std::string identity;
        const Value* info;  // null: the name as a Text
        int error;
    } cases[] = {
        {"another node's tool", "alias.test", "QZORSUTILalias.test", nullptr, 2},
        {"a registrar", "alias.test", "QZADDOBJ" + me_, nullptr, 2},
        {"a Counter for the name", "", "QZORSUTIL" + me_, &aCounter, 15},
        {"an empty name", "", "QZORSUTIL" + me_, nullptr, 15},
        {"a name that cannot be a field", "a:b", "QZORSUTIL" + me_, nullptr, 15},
        {"this node itself: answered, nothing changes", me_, "QZORSUTIL" + me_, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value name = orstest::text(c.to);
        Request r;
        r.action = kNewMaster;
        r.info = c.info ? c.info : &name;
        r.identity = c.identity;
        Answer a = act(r);
        ASSERT_TRUE(a.came) << log();
        EXPECT_EQ(c.error, a.error);
    }
    EXPECT_EQ(before, qztest::readFile(kDb));
    EXPECT_NE(0, access(kUpload, F_OK));
    EXPECT_EQ(std::string::npos, log().find("INFO 28:")) << "still master";
}

TEST_F(HandOver, ToASlaveWritesTheUploadThenWaitsForItsSlaveEntryToGo) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    Answer a = handOver("alias.test", "QZORSUTIL" + me_);
    ASSERT_TRUE(a.came) << log();
    ASSERT_EQ(-1, a.error) << log();
    // Before the answer: the upload file whole, the entries rewritten.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((Entries{{"h=1", "h.test"}, {"slave", "alias.test"}, {"slave", me_}}), entriesOf(kUpload));
    struct stat st {};
    ASSERT_EQ(0, stat(kUpload, &st));
    EXPECT_EQ(0640u, st.st_mode & 0777) << "it holds the agents' passwords";
    EXPECT_EQ((Entries{{"h=1", "h.test"}, {"slave", "alias.test"}, {"master", "alias.test"}, {"slave", me_}}),
              entriesOf(kDb));
    // The old master waits: gets are served, changes refused.
    Answer g = get(nullptr);
    ASSERT_TRUE(g.came);
    EXPECT_EQ(-1, g.error);
    Value info = orstest::nineTexts(entryFields("h=2", "h.test"));
    Request c;
    c.info = &info;
    c.identity = "QZADDOBJ" + me_;
    EXPECT_EQ(104, act(c).error);
    Value del = orstest::nineTexts(entryFields("h=1", "h.test"));
    Request d;
    d.action = 6;
    d.info = &del;
    d.identity = "QZADDOBJ" + me_;
    EXPECT_EQ(104, act(d).error);
    EXPECT_EQ(104, handOver("alias.test", "QZORSUTIL" + me_).error);
    EXPECT_EQ(std::string::npos, log().find("INFO 28:"));
    // The new master takes over: its slave entry here goes, and this node
    // leaves master mode for slave mode.
    Value own = orstest::nineTexts(entryFields(kSlaveInst + "alias.test", "alias.test", "QZORS_M", ORS_SLAVE_CLASS));
    Request gone;
    gone.action = 6;
    gone.info = &own;
    gone.identity = "SLAVEalias.test";
    EXPECT_EQ(-1, act(gone).error);
    EXPECT_TRUE(qztest::eventually([&] { return log().find("INFO 33:") != std::string::npos; }, 30000)) << log();
    EXPECT_NE(std::string::npos, log().find("INFO 28: REGSVCD leaving master mode."));
    EXPECT_NE(std::string::npos, log().find("INFO 25: Changing ORS master node to be alias.test."));
}

TEST_F(HandOver, TheWaitEndsByTimeAndANodeThatIsNoSlaveIsLeftAtOnce) {
    struct Case {
        const char* what;
        std::string to;
    } cases[] = {
        {"a slave that never takes over", "alias.test"},
        {"a node that is no slave", "elsewhere.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start({"QZORS_HANDOVER_WAIT=1"});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(-1, handOver(c.to, "QZORSUTIL" + me_).error) << log();
        EXPECT_TRUE(qztest::eventually([&] { return log().find("INFO 33:") != std::string::npos; }, 30000))
            << log();
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
    }
}

// A hand-over that cannot write its upload file changes nothing: the answer
// is 104, the database stays as it was, and the node stays master.
TEST_F(HandOver, AFailureBeforeTheAnswerPutsEverythingBack) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = qztest::readFile(kDb);
    // A directory where the upload file goes: the rename onto it fails.
    ASSERT_EQ(0, mkdir(kUpload, 0700));
    Answer a = handOver("alias.test", "QZORSUTIL" + me_);
    ASSERT_TRUE(a.came) << log();
    EXPECT_EQ(104, a.error);
    EXPECT_EQ(before, qztest::readFile(kDb));
    rmdir(kUpload);
    // Still master: it takes a change.
    createOk(entryFields("after=1", "h.test"), "QZADDOBJ" + me_);
    EXPECT_EQ(std::string::npos, log().find("INFO 28:"));
}

}  // namespace
