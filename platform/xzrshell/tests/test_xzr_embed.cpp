// The application's side of the embedding channel: the resource list goes
// only to a queue of this user's own, closed to others, at the key the map
// program hands over (its process id, which anyone can make a queue under
// first), or the queue it names by id when another user held that key.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "xzr_embed.h"

namespace {

// A queue made at key by nobody with the mode (0 when it could be made).
int nobodysQueue(key_t key, int mode) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        _exit(msgget(key, IPC_CREAT | IPC_EXCL | mode) < 0 ? 2 : 0);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool queueHoldsAMessage(int id) {
    struct msqid_ds ds {};
    return msgctl(id, IPC_STAT, &ds) == 0 && ds.msg_qnum > 0;
}

}  // namespace

TEST(XzrEmbedQueue, TheResourcesGoOnlyToAQueueOfThisUsersOwn) {
    struct Case {
        const char* what;
        bool nobodys;
        int mode;
        int result;  // of xzrSendResources
    } cases[] = {
        {"nobody's, open to all", true, 0666, EACCES},
        {"this user's, open to others", false, 0622, EACCES},
        {"this user's, its own alone", false, 0600, 0},
    };
    key_t key = 0x7a000001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++key;
        if (c.nobodys)
            ASSERT_EQ(0, nobodysQueue(key, c.mode));
        else
            ASSERT_GE(msgget(key, IPC_CREAT | IPC_EXCL | c.mode), 0);
        const int id = msgget(key, 0);
        ASSERT_GE(id, 0);
        setenv("EuiPid", std::to_string(key).c_str(), 1);
        XzrQueueEntry entry{};
        EXPECT_EQ(c.result, xzrSendResources(getpid(), 1, {entry}));
        EXPECT_EQ(c.result == 0, queueHoldsAMessage(id));
        msgctl(id, IPC_RMID, nullptr);
    }
    unsetenv("EuiPid");
}

// Another user held the map's key, so the map named its own queue by id: the
// resources go there, never to the queue at the key, and a queue named that
// is not this user's own alone is refused as at the key.
TEST(XzrEmbedQueue, AQueueTheMapNamesByIdTakesTheResources) {
    const key_t key = 0x7a100001;
    ASSERT_EQ(0, nobodysQueue(key, 0666));
    const int theirs = msgget(key, 0);
    ASSERT_GE(theirs, 0);
    setenv("EuiPid", std::to_string(key).c_str(), 1);
    struct Case {
        const char* what;
        int mode;
        int result;
    } cases[] = {
        {"this user's, its own alone", 0600, 0},
        {"this user's, open to others", 0622, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int ours = msgget(IPC_PRIVATE, IPC_CREAT | c.mode);
        ASSERT_GE(ours, 0);
        setenv("EuiQueue", std::to_string(ours).c_str(), 1);
        XzrQueueEntry entry{};
        EXPECT_EQ(c.result, xzrSendResources(getpid(), 1, {entry}));
        EXPECT_EQ(c.result == 0, queueHoldsAMessage(ours));
        EXPECT_FALSE(queueHoldsAMessage(theirs));
        msgctl(ours, IPC_RMID, nullptr);
    }
    setenv("EuiQueue", "12x", 1);
    XzrQueueEntry entry{};
    EXPECT_EQ(EINVAL, xzrSendResources(getpid(), 1, {entry}));
    unsetenv("EuiQueue");
    unsetenv("EuiPid");
    msgctl(theirs, IPC_RMID, nullptr);
}
