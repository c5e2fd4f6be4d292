// A member of the station's group works on root's page queue while root's
// daemon delivers from it: zrepq lists and deletes the pages waiting, and a
// member that holds the queue's lock keeps root's tools waiting only so long.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "line_fixture.h"
#include "page_q.h"
#include "planted.h"
#include "qztest.h"
#include "squatter.h"

namespace {

class MemberQueue : public pagertest::LineFixture<::testing::Test> {
protected:
    void SetUp() override {
        // The group is there before the station's daemons start, as the
        // install leaves it.
        ASSERT_TRUE(qztest::overlayGroup("qz", qztest::kPlantingGroup));
        pagertest::LineFixture<::testing::Test>::SetUp();
    }
    void TearDown() override {
        if (daemon_ > 0) qztest::stopProgram(daemon_);
        pagertest::LineFixture<::testing::Test>::TearDown();
    }
    // zrepq as a member (nobody with the group alone); its output in out.
    int zrepqAsMember(const std::vector<std::string>& args, std::string* out) {
        const std::string file = dir_ + "/zrepq.out";
        unlink(file.c_str());
        chmod(dir_.c_str(), 0777);
        const int code = qztest::asMemberOf(qztest::kPlantingGroup, [&] {
            std::vector<std::string> argv = {qztest::binPath("zrepq")};
            argv.insert(argv.end(), args.begin(), args.end());
            const qztest::RunResult r = qztest::runProgram(argv, "", {}, 60000);
            qztest::writeFile(file, r.out + r.err);
            return r.exitCode() < 0 ? 100 : r.exitCode();
        });
        *out = qztest::readFile(file);
        return code;
    }
    pid_t daemon_ = -1;
};

// The daemon holds the first page (its carrier never answers the end of the
// call); the second waits. The member sees it, deletes
// it by its ID, and root's queue no longer has it.
TEST_F(MemberQueue, AMemberListsAndDeletesThePagesRootsDaemonHolds) {
    startPeer("{\"hold_end\": true}");
    pagertest::queue({{"1234@Metro", "1234", "1234", "Metro", "first"}, {"ann", "5551212", "", "", "second"}});
    daemon_ = startDaemon("100");
    ASSERT_GT(daemon_, 0);
    ASSERT_TRUE(qztest::eventually([&] { return transcript().find("block 1234 first") != std::string::npos; }, 120000))
        << transcript() << log();
    // Held where it waits for the carrier's word (it holds no lock of the
    // queue there): however slowly the member's runs go, the second page
    // is still waiting when they are done.
    ASSERT_EQ(0, kill(daemon_, SIGSTOP));

    std::string out;
    EXPECT_EQ(0, zrepqAsMember({}, &out)) << out;
    EXPECT_EQ(std::string::npos, out.find("Permission denied")) << out;
    EXPECT_EQ(0u, out.find("IpcKey: 0x")) << out;
    const size_t line = out.find("00002  3  ");
    ASSERT_NE(std::string::npos, line) << out;
    EXPECT_NE(std::string::npos, out.find(" tester            ann      second\n", line)) << out;
    EXPECT_NE(std::string::npos, out.find("\n1 Queue entries.\n")) << out;

    EXPECT_EQ(0, zrepqAsMember({"-d", "2"}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("Message with ID 2 deleted.")) << out;
    EXPECT_EQ(1, zrepqAsMember({"-d", "2"}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("ID 2 not in queue")) << out;

    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(0, page_q_is_creator(q)) << "the daemon's queue, not a new one";
    int left = 0;
    page_q_each(q, [&](const PAGE_Q_ENTRY&) { ++left; });
    EXPECT_EQ(0, left);
    page_q_detach(q);
    ASSERT_EQ(0, kill(daemon_, SIGCONT));
    // The daemon ends the call, finds nothing more, and ends.
    EXPECT_NE(-1, qztest::waitExit(daemon_, 120000)) << log();
    daemon_ = -1;
    EXPECT_EQ(std::string::npos, transcript().find("second")) << transcript();
}

// Without root's queue a member's zrepq makes none (only root makes the
// station's objects) and says the queue is empty.
TEST_F(MemberQueue, WithoutRootsQueueAMemberMakesNone) {
    std::string out;
    EXPECT_EQ(0, zrepqAsMember({}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("\n0 Queue entries.\n")) << out;
    EXPECT_EQ(1, zrepqAsMember({"-d", "1"}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("ID 1 not in queue")) << out;
    EXPECT_EQ(-1, qztest::recordedIpcId(PAGE_Q_RECORD ".shm")) << "a member recorded a queue";
}

// A member takes the queue's lock and keeps it (stopped, or just never
// giving it back): root's zrepq ends with an error within its bound rather
// than wait for ever, and the queue is root's as before once the member ends.
TEST_F(MemberQueue, AMemberHoldingTheLockStallsRootsToolOnlySoLong) {
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    ASSERT_NE(nullptr, q);
    PAGE_Q_PERSON who{};
    strcpy(who.person, "bob");
    const int id = page_q_enq(__LINE__, "test", q, &who, "held", 3, "tester", 0, 0);
    ASSERT_GT(id, 0);
    const int semid = page_q_semaphore_id(q);
    const pid_t holder = qztest::loopAsMember([] {
        static bool held = false;
        if (!held) {
            PAGE_Q* mine = page_q_create(PAGE_Q_RECORD);
            if (mine == nullptr) _exit(20);
            sembuf op{0, -1, SEM_UNDO};
            if (semop(page_q_semaphore_id(mine), &op, 1) != 0) _exit(21);
            held = true;
        }
        pause();
    });
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(qztest::eventually([&] { return semctl(semid, 0, GETVAL) == 0; }, 30000)) << "the member took no lock";

    // root's tool that attaches, and root's process already attached (as
    // the daemon is), each end with an error.
    const qztest::RunResult del = qztest::runProgram({qztest::binPath("zrepq"), "-d", std::to_string(id)}, "", {}, 60000);
    EXPECT_NE(-1, del.exitCode()) << "zrepq still waits on the member's lock";
    EXPECT_NE(0, del.exitCode()) << del.out << del.err;
    EXPECT_NE(std::string::npos, (del.out + del.err).find("Couldn't down PAGE_Q semaphore")) << del.out << del.err;
    fflush(nullptr);
    const pid_t attached = fork();
    ASSERT_GE(attached, 0);
    if (attached == 0) _exit(page_q_del(__LINE__, "test", q, id) == -1 ? 0 : 1);
    const int status = qztest::waitExit(attached, 60000);
    if (status == -1) qztest::stopProgram(attached, SIGKILL);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "an attached process still waits on the member's lock";

    qztest::stopProgram(holder, SIGKILL);
    const qztest::RunResult again = qztest::runProgram({qztest::binPath("zrepq"), "-d", std::to_string(id)});
    EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
    page_q_destroy(q);
}

}  // namespace
