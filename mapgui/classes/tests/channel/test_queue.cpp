// The channel's message queue under our process id: made for the real user
// alone, refused when someone else could feed or read it, and removed at the
// end; each failure said on standard error.
#include "ChannelFixture.h"
#include "QueueExhaustion.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include "require.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const key_t kOurKey = static_cast<key_t>(getpid());
constexpr uid_t kOtherUser = 4321;

std::string creationMessage(int error) {
    return "Communicator: Couldn't create SERVER's XZR QUEUE, errno=" + std::to_string(error) + "\n";
}

bool queueExists(int id) {
    struct msqid_ds ds;
    return msgctl(id, IPC_STAT, &ds) == 0;
}

struct msqid_ds stat(int id) {
    struct msqid_ds ds;
    memset(&ds, 0, sizeof ds);
    EXPECT_EQ(0, msgctl(id, IPC_STAT, &ds)) << strerror(errno);
    return ds;
}

void put(int id, long type, const char* text) {
    struct {
        long type;
        char text[32];
    } m{};
    m.type = type;
    snprintf(m.text, sizeof m.text, "%s", text);
    ASSERT_EQ(0, msgsnd(id, &m, strlen(text) + 1, IPC_NOWAIT)) << strerror(errno);
}

// Runs f with the effective user switched to another one, as a program
// running with other rights does; false when this process may not switch.
template <class F>
bool asOtherUser(F f) {
    if (geteuid() != 0 || seteuid(kOtherUser) != 0) return false;
    f();
    EXPECT_EQ(0, seteuid(0));
    return true;
}

class QueueTest : public ChannelTest {};

TEST_F(QueueTest, OursAloneFromConstructionToDestruction) {
    Widget w = makeChannelWidget();
    CaptureStderr();
    auto* channel = new Communicator(w);
    int id = channel->queueId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(id, msgget(kOurKey, 0)) << "keyed by our process id";
    struct msqid_ds ds = stat(id);
    EXPECT_EQ(0600u, ds.msg_perm.mode & 0777u);
    EXPECT_EQ(getuid(), ds.msg_perm.uid);
    EXPECT_EQ(0u, ds.msg_qnum);
    delete channel;
    EXPECT_EQ("", GetCapturedStderr());
    EXPECT_FALSE(queueExists(id)) << "removed by the destructor";
    EXPECT_LT(msgget(kOurKey, 0), 0);
}

// A queue left behind under our key by an earlier process of ours is used,
// with what it still holds.
TEST_F(QueueTest, LeftoverQueueOfOursIsReused) {
    int old = msgget(kOurKey, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(old, 0);
    put(old, 77, "left");
    Widget w = makeChannelWidget();
    CaptureStderr();
    auto* channel = new Communicator(w);
    EXPECT_EQ("", GetCapturedStderr());
    EXPECT_EQ(old, channel->queueId());
    EXPECT_EQ(1u, stat(old).msg_qnum);
    delete channel;
    EXPECT_FALSE(queueExists(old));
}

// Queues under our key that another user owns or made, or that others may
// read or write (anyone can make a queue under a process id first): not
// used and left as they are; the channel makes its own without a key, the
// real user's alone, and removes it at its end.
TEST_F(QueueTest, QueueThatOthersCouldReachIsNotUsed) {
    struct Case {
        const char* what;
        unsigned mode;
        uid_t owner;
        bool madeByOther;
    };
    const Case cases[] = {
        {"owned by another user", 0600, kOtherUser, false},
        {"open to everyone", 0666, 0, false},
        {"writable by the group", 0620, 0, false},
        {"readable by others", 0604, 0, false},
        {"made by another user, given to us", 0600, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int id = -1;
        if (c.madeByOther) {
            bool switched = asOtherUser([&] { id = msgget(kOurKey, IPC_CREAT | IPC_EXCL | 0600); });
            QZTEST_REQUIRE(switched, "another user", "this process may not switch its effective user");
        } else {
            id = msgget(kOurKey, IPC_CREAT | IPC_EXCL | 0600);
        }
        ASSERT_GE(id, 0) << strerror(errno);
        struct msqid_ds ds = stat(id);
        ds.msg_perm.uid = c.owner == 0 ? getuid() : c.owner;
        ds.msg_perm.mode = c.mode;
        ASSERT_EQ(0, msgctl(id, IPC_SET, &ds)) << strerror(errno);
        put(id, 1, "planted");

        Widget w = makeChannelWidget();
        CaptureStderr();
        auto* channel = new Communicator(w);
        EXPECT_EQ("", GetCapturedStderr());
        const int ours = channel->queueId();
        ASSERT_GE(ours, 0);
        EXPECT_NE(id, ours);
        struct msqid_ds own = stat(ours);
        EXPECT_EQ(getuid(), own.msg_perm.uid);
        EXPECT_EQ(0600u, own.msg_perm.mode & 0777u);
        EXPECT_EQ(0u, own.msg_qnum) << "the planted message came into the channel's queue";
        CaptureStderr();
        delete channel;
        EXPECT_EQ("", GetCapturedStderr());
        EXPECT_FALSE(queueExists(ours));
        ASSERT_TRUE(queueExists(id)) << "someone else's queue is left alone";
        struct msqid_ds after = stat(id);
        EXPECT_EQ(c.mode, after.msg_perm.mode & 0777u);
        EXPECT_EQ(1u, after.msg_qnum);
        msgctl(id, IPC_RMID, nullptr);
        XtDestroyWidget(shell_);
        shell_ = nullptr;
    }
}

// While the program still runs with other rights, the queue it makes is
// the real user's.
TEST_F(QueueTest, MadeForTheRealUser) {
    Widget w = makeChannelWidget();
    Communicator* channel = nullptr;
    CaptureStderr();
    if (!asOtherUser([&] { channel = new Communicator(w); })) {
        GetCapturedStderr();
        QZTEST_REQUIRE(false, "another user", "this process may not switch its effective user");
    }
    EXPECT_EQ("", GetCapturedStderr());
    ASSERT_GE(channel->queueId(), 0);
    struct msqid_ds ds = stat(channel->queueId());
    EXPECT_EQ(getuid(), ds.msg_perm.uid);
    EXPECT_EQ(0600u, ds.msg_perm.mode & 0777u);
    int id = channel->queueId();
    delete channel;
    EXPECT_FALSE(queueExists(id));
}

// No queue can be made when the namespace's queues are used up: message 9,
// and the channel goes on without one.
TEST_F(QueueTest, CreationFailureIsReported) {
    auto used = std::make_unique<QueueExhaustion>();
    Widget w = makeChannelWidget();
    CaptureStderr();
    Communicator* channel = makeChannel(w);
    std::string said = GetCapturedStderr();
    int id = channel->queueId();
    used.reset();
    EXPECT_LT(id, 0);
    EXPECT_EQ(creationMessage(ENOSPC), said);
    EXPECT_LT(msgget(kOurKey, 0), 0);

    // Notices still arrive without a queue.
    const long words[5] = {0x400001, 9, 0, 0, 0};
    sendNotice(XtWindow(w), "Creation Notify", words);
    EXPECT_TRUE(drain(XtWindow(w)));
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(0x400001u, received[0].message.window);
    CaptureStderr();
    delete channel;
    EXPECT_EQ("", GetCapturedStderr());
}

TEST_F(QueueTest, RemovalFailureIsReported) {
    Widget w = makeChannelWidget();
    auto* channel = new Communicator(w);
    ASSERT_GE(channel->queueId(), 0);
    // Someone removed it behind the channel's back.
    ASSERT_EQ(0, msgctl(channel->queueId(), IPC_RMID, nullptr));
    CaptureStderr();
    delete channel;
    EXPECT_EQ("Communicator: Couldn't remove SERVER's XZR QUEUE, errno=" + std::to_string(EINVAL) + "\n",
              GetCapturedStderr());
}

}  // namespace
