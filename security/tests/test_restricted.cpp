// Restricted applications: the start request and the signal request, against
// the scripted daemon.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientfixture.h"
#include "qztest.h"
#include "secpeer.h"
#include "zrstransport.h"

namespace {

using namespace secpeer;
using clientfx::aliceRecord;
using clientfx::requests;

// Checks how the client library starts and signals restricted programs, by comparing the returned
// status values and the exact requests that the scripted daemon received. A test starts a peer,
// puts a login record into sec_loginfo, makes the calls and reads the requests back with
// requests(). DISPLAY is fixed in SetUp because it travels as the seventh field of the start
// request. The first start also makes the connection that later signals need. The last test uses
// no fixture, so it runs without a peer.
class Restricted : public PeerTest {
protected:
    void SetUp() override {
        installAliceAndDaemon();
        setenv("DISPLAY", "station1:3.0", 1);
    }
    // A daemon that grants every start with process id 4242 and signals all.
    void startGranting() {
        Script s;
        s.answer = [](const Request& r, std::string* out, int*) {
            // The answer is the authorization, a blank and the process id. The length 7 is the six
            // characters of "1 4242" plus the terminating NUL, and the signal answer "0" is sent
            // with length 2 for the same reason.
            if (r.type == ZRS_MSG_SEC_RUN_RESTRICTED_APPL) *out = std::string("1 4242", 7);
            else if (r.type == ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL) *out = std::string("0", 2);
            else return false;
            return true;
        };
        startPeer(s);
    }
};

// The seven fields before the argument count. In the text that requests() returns, '|' stands
// where a field's NUL was, so text length and byte count agree.
const std::string kHead = "alice|users|root|station1|/usr/QZ/bin/zrtool|Tool window|station1:3.0|";

TEST_F(Restricted, RequestCarriesTheArgumentsAndTheAnswerIsRead) {
    startGranting();
    sec_loginfo = new ZRSLogInfo(aliceRecord());
    int status = -1, authorization = -1;
    pid_t pid = -1;
    zrs_runRestrictedAppl("/usr/QZ/bin/zrtool", "Tool window", &status, &authorization, &pid, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(authorization, 1);
    EXPECT_EQ(pid, 4242);
    EXPECT_EQ(isConnected, 1);
    // The arguments run up to the null pointer, which is not sent itself. The plain nullptr in the
    // call above ends the list at once.
    zrs_runRestrictedAppl("/usr/QZ/bin/zrtool", "Tool window", &status, &authorization, &pid, "-a",
                          "two words", "last", static_cast<const char*>(nullptr));
    EXPECT_EQ(status, 0);

    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_RUN_RESTRICTED_APPL);
    ASSERT_EQ(sent.size(), 2u) << qztest::readFile(kPeerLog);
    // No arguments: "000" and the closing empty field.
    EXPECT_EQ(sent[0], kHead + "000||");
    // The count has three digits and each argument its own terminator, so "two words" stays one
    // field.
    EXPECT_EQ(sent[1], kHead + "003|-a|two words|last||");
}

// A denial is a proper answer: "0 0" gives status 0 and shows only in the authorization. An answer
// that cannot be read gives 33 and leaves both outputs as the caller set them.
TEST_F(Restricted, DeniedOrUnreadableAnswers) {
    struct Case {
        std::string reply;
        int status, authorization, pid;
    } cases[] = {
        {std::string("0 0", 4), 0, 0, 0},
        {std::string("1 -1", 5), 0, 1, -1},
        {std::string("1", 2), 33, -7, -7},   // half an answer grants nothing
        {std::string("no", 3), 33, -7, -7},
    };
    size_t next = 0;
    Script s;
    // Replies go out in table order, one for each start request. The loop below must therefore
    // send exactly one request per case, or later cases would get the wrong reply.
    s.answer = [&cases, &next](const Request& r, std::string* out, int*) {
        if (r.type != ZRS_MSG_SEC_RUN_RESTRICTED_APPL) return false;
        *out = cases[next++].reply;
        return true;
    };
    peer_ = startDaemon(s);
    ASSERT_GT(peer_, 0);
    sec_loginfo = new ZRSLogInfo(aliceRecord());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // -7 occurs in no reply, so finding it afterwards shows that the output was not written.
        int status = -1, authorization = -7;
        pid_t pid = -7;
        zrs_runRestrictedAppl("/usr/QZ/bin/zrtool", "Tool", &status, &authorization, &pid, nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(authorization, c.authorization);
        EXPECT_EQ(pid, c.pid);
    }
}

// Each case breaks one thing in an otherwise good request and expects the status belonging to that
// field. The daemon's count of requests then shows that the refusals happened on the client's
// side.
TEST_F(Restricted, LimitsAreCheckedBeforeSending) {
    startGranting();
    const ZRSLogInfo good = aliceRecord();
    sec_loginfo = new ZRSLogInfo(good);
    int status = -1, authorization = 0;
    pid_t pid = 0;
    // The first start makes the context; nothing below may be sent.
    zrs_runRestrictedAppl("/usr/QZ/bin/zrtool", "Tool", &status, &authorization, &pid, nullptr);
    ASSERT_EQ(status, 0);

    const std::string long256(256, 'x'), long255(255, 'x');
    struct Case {
        const char* what;
        void (*spoil)(ZRSLogInfo&);
        std::string executable, title, display;
        int status;
    } cases[] = {
        {"login of 9", [](ZRSLogInfo& r) { memset(r.zrlogin, 'l', 9); }, "/bin/x", "T", "h:0", 30},
        {"group of 9", [](ZRSLogInfo& r) { memset(r.zrgroup, 'g', 9); }, "/bin/x", "T", "h:0", 28},
        {"client id of 9", [](ZRSLogInfo& r) { memset(r.client_id, 'c', 9); }, "/bin/x", "T", "h:0", 28},
        {"host of 256", [](ZRSLogInfo& r) { memset(r.client_host, 'h', 256); }, "/bin/x", "T", "h:0", 29},
        {"empty executable", [](ZRSLogInfo&) {}, "", "T", "h:0", 48},
        {"executable of 256", [](ZRSLogInfo&) {}, "/" + long255, "T", "h:0", 48},
        {"empty title", [](ZRSLogInfo&) {}, "/bin/x", "", "h:0", 48},
        {"title of 256", [](ZRSLogInfo&) {}, "/bin/x", long256, "h:0", 48},
        {"display too long", [](ZRSLogInfo&) {}, "/bin/x", "T", "h" + std::string(300, '0') + ":0", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *sec_loginfo = good;
        // The good record is put back before each spoiling, so faults do not add up and the status
        // can be traced to one field.
        c.spoil(*sec_loginfo);
        setenv("DISPLAY", c.display.c_str(), 1);
        status = -1;
        zrs_runRestrictedAppl(c.executable.c_str(), c.title.c_str(), &status, &authorization, &pid,
                              nullptr);
        EXPECT_EQ(status, c.status);
    }
    *sec_loginfo = good;
    // The last table case left an overlong DISPLAY, which gives 48 by itself and would hide
    // whether the empty argument is what gets refused.
    setenv("DISPLAY", "h:0", 1);
    // An empty argument would end the request early at the daemon.
    zrs_runRestrictedAppl("/bin/x", "T", &status, &authorization, &pid, "a", "",
                          static_cast<const char*>(nullptr));
    EXPECT_EQ(status, 48);
    // Arguments that do not fit the 1024-byte request are refused whole.
    const std::string big(300, 'a');
    // Four arguments of 300 characters with their NULs take 1204 bytes.
    zrs_runRestrictedAppl("/bin/x", "T", &status, &authorization, &pid, big.c_str(), big.c_str(),
                          big.c_str(), big.c_str(), static_cast<const char*>(nullptr));
    EXPECT_EQ(status, 33);
    EXPECT_EQ(requests(ZRS_MSG_SEC_RUN_RESTRICTED_APPL).size(), 1u);

    // The request may fill the 1024 bytes exactly: 43 bytes of fields
    // before the argument, the argument with its NUL, the closing NUL.
    const std::string fits(979, 'a'), over(980, 'a');
    zrs_runRestrictedAppl("/bin/x", "T", &status, &authorization, &pid, over.c_str(),
                          static_cast<const char*>(nullptr));
    EXPECT_EQ(status, 33);
    zrs_runRestrictedAppl("/bin/x", "T", &status, &authorization, &pid, fits.c_str(),
                          static_cast<const char*>(nullptr));
    EXPECT_EQ(status, 0);
    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_RUN_RESTRICTED_APPL);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].size(), 1024u);
}

TEST_F(Restricted, SignalsGoToTheGivenProcess) {
    startGranting();
    sec_loginfo = new ZRSLogInfo(aliceRecord());
    int status = -1, authorization = 0;
    pid_t pid = 0;
    // This start makes the connection over which the signals travel.
    zrs_runRestrictedAppl("/usr/QZ/bin/zrtool", "Tool", &status, &authorization, &pid, nullptr);
    ASSERT_EQ(status, 0);
    status = -1;
    zrs_killRestrictedAppl(pid, &status);
    EXPECT_EQ(status, 0);
    status = -1;
    zrs_signalRestrictedAppl(15, 4243, &status);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL);
    ASSERT_EQ(sent.size(), 2u) << qztest::readFile(kPeerLog);
    // The request names the process first and the signal second, the reverse of the parameters of
    // zrs_signalRestrictedAppl. zrs_killRestrictedAppl sends signal 9.
    EXPECT_EQ(sent[0], "4242 9|");
    EXPECT_EQ(sent[1], "4243 15|");
}

// Without a login record and with security off, the start ends with 36, leaves the authorization
// untouched and makes no connection.
TEST_F(Restricted, SecurityOffWithoutLoginSendsNothing) {
    peer_ = startLevelPeer(ZRS_SEC_OFF, 0);
    ASSERT_GT(peer_, 0);
    int status = -1, authorization = -7;
    pid_t pid = -7;
    zrs_runRestrictedAppl("/usr/QZ/bin/zrtool", "Tool", &status, &authorization, &pid, nullptr);
    EXPECT_EQ(status, 36);
    EXPECT_EQ(authorization, -7);
    EXPECT_EQ(isConnected, 0);
    // Later authorizations know that security is off.
    int authorized = 0;
    zrs_isClientAuthorized("zrtool", "x", &authorized, &status);
    EXPECT_EQ(authorized, 1);
    EXPECT_EQ(status, 0);
}

// A start fails with 6 because it cannot learn the security level, while a signal fails with 5
// because no connection exists yet. Status goes back to -1 between calls so that an old 5 cannot
// pass for a new one.
TEST(RestrictedWithoutDaemon, NoLevelGives6AndNoConnectionGives5) {
    sec_loginfo = new ZRSLogInfo(aliceRecord());
    int status = -1, authorization = 0;
    pid_t pid = 0;
    zrs_runRestrictedAppl("/usr/QZ/bin/zrtool", "Tool", &status, &authorization, &pid, nullptr);
    EXPECT_EQ(status, 6);
    status = -1;
    zrs_signalRestrictedAppl(15, 4242, &status);
    EXPECT_EQ(status, 5);
    status = -1;
    zrs_killRestrictedAppl(4242, &status);
    EXPECT_EQ(status, 5);
}

}  // namespace
