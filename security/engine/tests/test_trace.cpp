// Trace records, the shared trace information, and the semaphore and
// shared-memory layers under it. Each case runs in its own IPC namespace.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "enginetest.h"
#include "qzownedipc.h"
#include "qztest.h"
#include "squatter.h"
#include "zrgss/zelta_trace.h"
#include "require.h"

namespace {

// The number matters only in that overlayGroup, makeQueue and the checks on the objects' gid all
// use the same one, and that it differs from 65534, the group the outsider process changes to.
const gid_t kQzGid = 4242;

// SetUp runs again before each case, so a case may remove the key directory, as
// ActivePathAndNoCollector does, without harm to the next. The helpers reach the kernel's objects
// through root's records or by plain system calls, which lets a case check the engine's calls
// against something other than their own answers.
class TraceIpc : public ::testing::Test {
protected:
    void SetUp() override {
        // -p makes this succeed when the directory is already there. It has to exist before any
        // key is made, since ftok works from an existing path.
        ASSERT_EQ(system("mkdir -p " GXQ_TRACE_KEY_PATH), 0);
        // The station's group, as the install step creates it.
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        // SharedExclusiveLocks blocks on purpose and expects EAGAIN back. The limit keeps those
        // waits short.
        sem_set_wait_limit(200);
    }

    // The collector's queue: made and recorded by the test, as the
    // collector (root) would.
    int makeQueue(int mode = 0600) {
        // Only a mode other than the owner's own 0600 brings in the group, so makeQueue(0660) asks
        // for a queue that members of kQzGid may use, while the default queue names no group.
        qzipc::Expect e{qzipc::Kind::msg, static_cast<mode_t>(mode)};
        if (mode != 0600) e.group = kQzGid;
        return qzipc::takeOrMake(shex_record_name("msg", id(6)).c_str(), e);
    }

    // The object root's record of the engine's name and kind names while it
    // is there, or -1.
    int recorded(const char* kind, char c) {
        // A record can outlive its object, so the id it gives counts only if IPC_STAT still finds
        // the object. Any kind but "shm" is looked up as a semaphore set, so this does not serve
        // for "msg".
        const int h = qztest::recordedIpcId(shex_record_name(kind, id(c)).c_str());
        struct shmid_ds ds {};
        struct semid_ds sds {};
        if (h < 0) return -1;
        if (std::string(kind) == "shm") return shmctl(h, IPC_STAT, &ds) == 0 ? h : -1;
        return semctl(h, 0, IPC_STAT, &sds) == 0 ? h : -1;
    }

    // One record from the queue, as the 548 bytes that follow mtype.
    bool receive(int queue, std::string* body) {
        // msgrcv wants a long in front and a size that leaves it out. The text is larger than a
        // 548-byte record, so a record of the wrong length arrives whole and shows in the size
        // check instead of failing with E2BIG.
        struct {
            long mtype;
            char text[1024];
        } m;
        // Type 0 takes the oldest message whatever its type. With IPC_NOWAIT an empty queue fails
        // at once, which is how the cases show that nothing was sent.
        ssize_t n = msgrcv(queue, &m, sizeof m.text, 0, IPC_NOWAIT);
        if (n < 0) return false;
        EXPECT_EQ(m.mtype, 1);
        body->assign(m.text, static_cast<size_t>(n));
        return true;
    }

    // Offsets count from a record that begins with four bytes the body does not hold: offset 288
    // is read at body byte 284. The copy avoids an unaligned read. Nothing checks the range, so
    // the caller checks the body's size first.
    static int32_t word(const std::string& body, size_t recordOffset) {
        int32_t v;
        memcpy(&v, body.data() + recordOffset - 4, 4);
        return v;
    }
    // Same offsets as word(). Reading ends at the first null byte, at the latest the one that
    // std::string keeps after its last character.
    static std::string text(const std::string& body, size_t recordOffset) {
        return std::string(body.data() + recordOffset - 4);
    }

    // The character is used as a number: id(6) means the value 6, as in ftok(path, 6), and not the
    // digit '6'.
    SEMID_TYPE id(char c) { return SEMID_TYPE{GXQ_TRACE_KEY_PATH, c}; }
};

}  // namespace

TEST_F(TraceIpc, RecordLayoutAndShortenedArguments) {
    int q = makeQueue();
    ASSERT_GE(q, 0);
    std::string fifty(50, 'L');
    std::string before = fifty;
    // fifty is passed as a writable pointer, so shortening it in place would show in the
    // comparison with the copy taken before.
    TraceUtil(5, 42, "unitname", 2, 601, "n=%d s=%s short=%s %5.1f%%", 7, &fifty[0], "ok", 2.25);
    EXPECT_EQ(fifty, before);  // the caller's text is not changed

    std::string body;
    ASSERT_TRUE(receive(q, &body));
    // The text starts at body byte 288 and has 256 bytes, up to 544. The last four bytes make 548.
    ASSERT_EQ(body.size(), 548u);
    EXPECT_EQ(word(body, 4), 5);      // error record
    EXPECT_EQ(word(body, 8), 2);      // system error
    EXPECT_EQ(word(body, 12), 601);   // engine code
    EXPECT_EQ(word(body, 16), static_cast<int32_t>(getuid()));
    EXPECT_EQ(word(body, 24), static_cast<int32_t>(getpid()));
    // The clock is read once by the trace call and again here, so the two may differ by a few
    // seconds.
    EXPECT_NEAR(word(body, 28), time(nullptr), 5);
    EXPECT_EQ(text(body, 32), "unitname");
    EXPECT_EQ(word(body, 288), 42);
    // The fifty L's become forty and three dots, while "ok" stays as it is. 2.25 is exact in
    // binary and rounds to the even 2.2, and the width of 5 adds two blanks to the one in the
    // format.
    EXPECT_EQ(text(body, 292), "n=7 s=" + std::string(40, 'L') + "... short=ok   2.2%");
    EXPECT_EQ(body.substr(544), std::string(4, '\0'));

    // Only error kinds 5 and 1 trace; long texts are cut to the record.
    TraceUtil(3, 1, "unit", 0, 0, "nothing");
    // Each argument is exactly 40 characters, so none is shortened by itself. Together they make
    // 280, which the 256-byte field cuts to 255 and a terminator.
    TraceUtil(1, 1, "unit", 0, 0, "%s%s%s%s%s%s%s", std::string(40, 'a').c_str(),
              std::string(40, 'b').c_str(), std::string(40, 'c').c_str(),
              std::string(40, 'd').c_str(), std::string(40, 'e').c_str(),
              std::string(40, 'f').c_str(), std::string(40, 'g').c_str());
    // Had the call with kind 3 sent a record, it would arrive first, with a text of 7 characters,
    // and the length check would fail.
    ASSERT_TRUE(receive(q, &body));
    EXPECT_EQ(text(body, 292).size(), 255u);
    EXPECT_FALSE(receive(q, &body));

    // 44 bytes are just enough for the result: 40 characters, three dots and the terminator. The
    // initializer clears the array, so the 41 x's are terminated.
    char t41[44] = "";
    memset(t41, 'x', 41);
    trunc_chars(t41);
    EXPECT_EQ(std::string(t41), std::string(40, 'x') + "...");
}

TEST_F(TraceIpc, ActivePathAndNoCollector) {
    const char* path = nullptr;
    EXPECT_EQ(get_active_path(&path), 0);
    EXPECT_STREQ(path, GXQ_TRACE_KEY_PATH);
    // No queue was made in this case. A missing collector is no error to the caller, who gets 0.
    EXPECT_EQ(gxqtrerr(1, "unit", 0, 0, "no queue: %d", 1), 0);
    ASSERT_EQ(rmdir(GXQ_TRACE_KEY_PATH), 0);
    // The path is still handed back when its directory is gone. Only the return value tells the
    // two states apart.
    EXPECT_EQ(get_active_path(&path), GXQ_R_NO_PATH);
    EXPECT_STREQ(path, GXQ_TRACE_KEY_PATH);
    EXPECT_EQ(gxq_chktr(1), 1);
}

TEST_F(TraceIpc, TraceInformationRoundTrip) {
    TRACE_INFO_TYPE info;
    int reason = 0;
    // Before anything is set there is no information, and gxq_chktr answers 1, which means that
    // the level is off.
    EXPECT_EQ(tr_info_get(&info, &reason), TRINFO_NO_INFO);
    EXPECT_EQ(gxq_chktr(3), 1);

    TRACOPT_TYPE mask = 4;
    ASSERT_EQ(tr_info_set(&mask, 4096, "/var/trace", "engine.trc", &reason), TRINFO_SUCCESS);
    ASSERT_EQ(tr_info_get(&info, &reason), TRINFO_SUCCESS);
    EXPECT_EQ(info.tr_fsize, 4096);
    EXPECT_EQ(info.tr_opts, 4);
    EXPECT_STREQ(info.tr_pathnm, "/var/trace");
    EXPECT_STREQ(info.tr_filenm, "engine.trc");
    // The two strings belong to the caller, who frees them.
    free(info.tr_pathnm);
    free(info.tr_filenm);

    // Level n is bit n-1 of the mask. Mask 4 is binary 100, so level 3 is on; mask 3 is 011, so
    // level 3 is off and level 1 on; 16 is level 5 alone. Levels 0 and 6 lie outside the five bits
    // of 31 and stay off.
    const struct {
        TRACOPT_TYPE mask;
        int level;
        int off;
    } levels[] = {{4, 3, 0}, {3, 3, 1}, {3, 1, 0}, {31, 6, 1}, {31, 0, 1}, {16, 5, 0}};
    for (const auto& l : levels) {
        TRACOPT_TYPE m = l.mask;
        // Size 0 and null strings mean "leave as it is". The 4096 and the file name set above are
        // still found after this loop.
        ASSERT_EQ(tr_info_set(&m, 0, nullptr, nullptr, &reason), TRINFO_SUCCESS);
        EXPECT_EQ(gxq_chktr(l.level), l.off) << l.mask << " " << l.level;
    }

    // A longer directory replaces its segment; a shorter one reuses it; the
    // file size and the name stay as they were.
    const std::string longDir = "/a/much/longer/directory/for/the/trace/file";
    ASSERT_EQ(tr_info_set(nullptr, 0, longDir.c_str(), nullptr, &reason), TRINFO_SUCCESS);
    char* path = nullptr;
    char* dir = nullptr;
    int32_t fsize = 0;
    ASSERT_EQ(tr_info_get_finfo(&path, &fsize, &dir, &reason), TRINFO_SUCCESS);
    // The path comes back joined from directory, slash and file name, with the directory also
    // returned by itself. Both are freed here.
    EXPECT_EQ(std::string(path), longDir + "/engine.trc");
    EXPECT_EQ(fsize, 4096);
    free(path);
    free(dir);
    // The shorter text goes into a segment that held a longer one, so this also shows that no tail
    // of the old directory is left behind.
    ASSERT_EQ(tr_info_set(nullptr, 0, "/b", nullptr, &reason), TRINFO_SUCCESS);
    ASSERT_EQ(tr_info_get_finfo(&path, &fsize, &dir, &reason), TRINFO_SUCCESS);
    EXPECT_EQ(std::string(path), "/b/engine.trc");
    free(path);
    free(dir);

    pid_t pid = 0;
    // The pid is only stored and read back. 1234 need not be a running process.
    ASSERT_EQ(tr_info_set_daemon_pid(1234, &reason), TRINFO_SUCCESS);
    ASSERT_EQ(tr_info_get_daemon_pid(&pid, &reason), TRINFO_SUCCESS);
    EXPECT_EQ(pid, 1234);

    ASSERT_EQ(tr_info_delete(&reason), TRINFO_SUCCESS);
    EXPECT_EQ(tr_info_get(&info, &reason), TRINFO_NO_INFO);
    // The status alone could hide objects left in the kernel, so the segment and the semaphore set
    // are looked up as well.
    EXPECT_EQ(recorded("shm", '3'), -1);
    EXPECT_EQ(recorded("sem", '1'), -1);
}

TEST_F(TraceIpc, ObjectsBelongToTheStationGroupAndRefuseOthers) {
    TRACOPT_TYPE mask = 31;
    int reason = 0;
    ASSERT_EQ(tr_info_set(&mask, 1, "/d", "n", &reason), TRINFO_SUCCESS);

    struct semid_ds sds;
    int sem = recorded("sem", '1');
    ASSERT_GE(sem, 0);
    ASSERT_EQ(semctl(sem, 0, IPC_STAT, &sds), 0);
    // The mask keeps the permission bits only, as the kernel may keep status flags in the same
    // mode field of an IPC object.
    EXPECT_EQ(sds.sem_perm.mode & 0777, 0660u);
    EXPECT_EQ(sds.sem_perm.gid, kQzGid);
    for (char c : {'3', '4', '5'}) {
        struct shmid_ds ds;
        int shm = recorded("shm", c);
        ASSERT_GE(shm, 0) << c;
        ASSERT_EQ(shmctl(shm, IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.shm_perm.mode & 0777, 0660u) << c;
        EXPECT_EQ(ds.shm_perm.gid, kQzGid) << c;
    }

    // With 0660 the queue is open to the group, so the child below is kept out for not being a
    // member, and not because the queue is its owner's alone.
    int q = makeQueue(0660);
    ASSERT_GE(q, 0);
    // A process outside the group runs with tracing off, and says nothing.
    auto r = enginetest::inChild([] {
        // The order is fixed: once setuid has given up root, the process may no longer change its
        // groups.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            return std::string("skip");
        TRACE_INFO_TYPE info;
        int why = 0;
        std::string s = std::to_string(gxq_chktr(1)) + std::to_string(tr_info_get(&info, &why));
        // A mask of 0 would switch every level off if this call got through. The last check of the
        // case, that level 1 is still on, would then fail.
        TRACOPT_TYPE m = 0;
        s += std::to_string(tr_info_set(&m, 0, nullptr, nullptr, &why));
        gxqtrerr(1, "outsider", 0, 0, "should not arrive");
        return s;
    });
    QZTEST_REQUIRE(r.value != "skip", "an unprivileged user", "this process may not change to one");
    // One digit for each call: 1 from gxq_chktr, so tracing is off, then 4 from tr_info_get and 4
    // from tr_info_set.
    EXPECT_EQ(r.value, "144");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    std::string body;
    EXPECT_FALSE(receive(q, &body));
    EXPECT_EQ(gxq_chktr(1), 0);  // the information itself is untouched
}

// Objects another user makes where the engine's were once found (at their
// old keys) or that a record left from before a restart names: its trace
// records never go to a queue of theirs, an opener takes none of their
// objects, and root's maker makes and records its own.
TEST_F(TraceIpc, ObjectsAnotherUserMadeAreNotTheStations) {
    // ftok derives the key from the directory's inode, so these keys hold only as long as the
    // directory is not removed and made again.
    const key_t queueKey = ftok(GXQ_TRACE_KEY_PATH, 6);
    const key_t semKey = ftok(GXQ_TRACE_KEY_PATH, 'N');
    for (bool stale : {false, true}) {
        for (const qztest::Squatter& s : qztest::squatters(kQzGid)) {
            SCOPED_TRACE(std::string(stale ? "named by a stale record, " : "at the old key, ") + s.what);
            // An IPC_PRIVATE object cannot be found by any key, so in the stale rounds the record
            // is the only way to it. In the others the key is.
            const key_t qk = stale ? IPC_PRIVATE : queueKey;
            const key_t sk = stale ? IPC_PRIVATE : semKey;
            int q = -1, foreignSem = -1;
            if (stale) {
                // Mode 0666 lets everyone write, so permission bits would not stop a record from
                // landing here. IPC_EXCL makes sure the object is new.
                q = qztest::madeAs(s.groups, [&] { return msgget(qk, IPC_CREAT | IPC_EXCL | 0666); });
                foreignSem = qztest::madeAs(s.groups, [&] { return semget(sk, 4, IPC_CREAT | IPC_EXCL | 0666); });
                key_t k = 0;
                long long ctime = 0;
                // The record gets the object's real id, key and change time, so a comparison of
                // these alone would accept it. What still gives it away is whose object it is.
                ASSERT_TRUE(qztest::ipcIdentity(q, qztest::IpcKind::msg, &k, &ctime));
                qztest::writeIpcRecord(shex_record_name("msg", id(6)).c_str(), 'q', q, k, ctime);
                ASSERT_TRUE(qztest::ipcIdentity(foreignSem, qztest::IpcKind::sem, &k, &ctime));
                qztest::writeIpcRecord(shex_record_name("sem", id('N')).c_str(), 's', foreignSem, k, ctime);
            } else {
                ASSERT_TRUE(qztest::squat(s, qztest::IpcKind::msg, kQzGid, 0660,
                                          [&] { return msgget(qk, IPC_CREAT | IPC_EXCL | 0666); }));
                ASSERT_TRUE(qztest::squat(s, qztest::IpcKind::sem, kQzGid, 0660,
                                          [&] { return semget(sk, 4, IPC_CREAT | IPC_EXCL | 0666); }));
                // A size and flags of 0 only look up what squat left at the key and create
                // nothing.
                q = msgget(queueKey, 0);
                foreignSem = semget(semKey, 0, 0);
            }
            ASSERT_GE(q, 0);
            ASSERT_GE(foreignSem, 0);

            gxqtrerr(1, "root", 0, 0, "for the station's collector only");
            std::string body;
            EXPECT_FALSE(receive(q, &body));

            int h = -1, reason = 0;
            // A foreign set counts as no set at all, so the caller is told that it does not exist.
            EXPECT_EQ(sem_open_shex(id('N'), &h, NO_CLOSE, &reason), SHEX_NO_EXIST);
            ASSERT_EQ(sem_create_shex(id('N'), &h, &reason), SHEX_SUCCESS);
            EXPECT_NE(h, foreignSem);
            struct semid_ds sds;
            ASSERT_EQ(semctl(h, 0, IPC_STAT, &sds), 0);
            // cuid is the creator, which IPC_SET cannot change, unlike the owner's uid.
            EXPECT_EQ(sds.sem_perm.cuid, 0u);
            int h2 = -1;
            EXPECT_EQ(sem_open_shex(id('N'), &h2, NO_CLOSE, &reason), SHEX_SUCCESS);
            EXPECT_EQ(h2, h);
            EXPECT_EQ(semctl(foreignSem, 0, IPC_STAT, &sds), 0) << "root removed the other user's set";
            // The next round makes its objects at the same keys with IPC_EXCL, so these must be
            // gone. The plain semctl leaves root's record of h behind, and the next open and
            // create have to cope with a record of a dead set.
            semctl(h, 0, IPC_RMID);
            semctl(foreignSem, 0, IPC_RMID);
            msgctl(q, IPC_RMID, nullptr);
        }
    }
}

TEST_F(TraceIpc, SharedExclusiveLocks) {
    // Failures to find or make a set or segment are traced naming root's
    // record of it, which is how the object is known.
    const int q = makeQueue();
    ASSERT_GE(q, 0);
    std::string body;
    int h = -1, h2 = -1, reason = 0;
    ASSERT_EQ(sem_create_shex(id('L'), &h, &reason), SHEX_SUCCESS);
    // Success leaves no trace record, so each receive below picks up the one failure just before
    // it.
    EXPECT_FALSE(receive(q, &body));
    EXPECT_EQ(sem_create_shex(id('L'), &h2, &reason), SHEX_EXIST);
    EXPECT_EQ(reason, EEXIST);
    ASSERT_TRUE(receive(q, &body));
    EXPECT_EQ(text(body, 292), "name= " + shex_record_name("sem", id('L')));
    EXPECT_EQ(sem_open_shex(id('M'), &h2, CLOSE, &reason), SHEX_NO_EXIST);
    EXPECT_EQ(reason, ENOENT);
    ASSERT_TRUE(receive(q, &body));
    EXPECT_EQ(text(body, 292), "name= " + shex_record_name("sem", id('M')));
    void* none = nullptr;
    // This is the engine's own four-argument call, not the POSIX one. The address comes back
    // through the third argument.
    EXPECT_EQ(shm_open(id('M'), READ_ONLY, &none, &reason), SHM_NO_EXIST);
    ASSERT_TRUE(receive(q, &body));
    EXPECT_EQ(text(body, 292), "name= " + shex_record_name("shm", id('M')));
    // With the queue gone, the failures provoked from here on have nowhere to be traced.
    msgctl(q, IPC_RMID, nullptr);

    // Shared holders exclude an exclusive one, and every wait is bounded.
    ASSERT_EQ(sem_wait_sh(h, &reason), SHEX_SUCCESS);
    // Shared holds add up even within one process, so two releases are needed before the exclusive
    // wait can succeed.
    ASSERT_EQ(sem_wait_sh(h, &reason), SHEX_SUCCESS);
    EXPECT_EQ(sem_wait_ex(h, &reason), SHEX_FAILURE);
    EXPECT_EQ(reason, EAGAIN);
    ASSERT_EQ(sem_sig_sh(h, &reason), SHEX_SUCCESS);
    ASSERT_EQ(sem_sig_sh(h, &reason), SHEX_SUCCESS);
    ASSERT_EQ(sem_wait_ex(h, &reason), SHEX_SUCCESS);
    EXPECT_EQ(sem_wait_sh(h, &reason), SHEX_FAILURE);
    EXPECT_EQ(reason, EAGAIN);
    ASSERT_EQ(sem_sig_ex(h, &reason), SHEX_SUCCESS);
    EXPECT_EQ(sem_sig_ex(h, &reason), SHEX_FAILURE);  // nothing held

    // A hold of a process that dies is released for it.
    pid_t child = fork();
    // The child takes the lock and ends without releasing it. It opens with NO_CLOSE so that the
    // count of opens checked below stays as it was, and uses _exit so that the test framework's
    // exit handlers do not run twice.
    if (child == 0) {
        int hh = -1, rr = 0;
        sem_open_shex(SEMID_TYPE{GXQ_TRACE_KEY_PATH, 'L'}, &hh, NO_CLOSE, &rr);
        _exit(sem_wait_ex(hh, &rr));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Status 0 proves that the child did get the lock. Without this check, the parent's success
    // below could simply mean that it was never taken.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(sem_wait_ex(h, &reason), SHEX_SUCCESS);
    ASSERT_EQ(sem_sig_ex(h, &reason), SHEX_SUCCESS);

    // Counted opens: the set goes with the close of its last counted process;
    // an open with NO_CLOSE is not counted.
    ASSERT_EQ(sem_open_shex(id('L'), &h2, CLOSE, &reason), SHEX_SUCCESS);
    // Semaphore 2 of the set counts the opens: the create made it 1, this open 2. The two closes
    // below take it to 1 and then remove the set, after which GETVAL fails with -1.
    EXPECT_EQ(semctl(h, 2, GETVAL), 2);
    ASSERT_EQ(sem_open_shex(id('L'), &h2, NO_CLOSE, &reason), SHEX_SUCCESS);
    EXPECT_EQ(semctl(h, 2, GETVAL), 2);
    ASSERT_EQ(sem_close_shex(h, &reason), SHEX_SUCCESS);
    EXPECT_EQ(semctl(h, 2, GETVAL), 1);
    ASSERT_EQ(sem_close_shex(h, &reason), SHEX_SUCCESS);
    EXPECT_EQ(semctl(h, 2, GETVAL), -1);
    // h is now the id of a removed set. A wait reports that as SHEX_NO_EXIST, a removal as a plain
    // failure with its own reason.
    EXPECT_EQ(sem_wait_sh(h, &reason), SHEX_NO_EXIST);
    EXPECT_EQ(sem_rm_shex(h, &reason), SHEX_FAILURE);
    EXPECT_EQ(reason, GXQ_R_SHM_KEY);

    SEMID_TYPE noPath = {"/nonexistent/path", 'x'};
    EXPECT_EQ(sem_create_shex(noPath, &h, &reason), SHEX_FAILURE);
    EXPECT_EQ(reason, GXQ_R_SEM_KEY);
}

TEST_F(TraceIpc, SharedMemoryHandles) {
    void* a = nullptr;
    void* b = nullptr;
    int reason = 0;
    EXPECT_EQ(shm_open(id('S'), READ_WRITE, &a, &reason), SHM_NO_EXIST);
    EXPECT_EQ(reason, ENOENT);
    ASSERT_EQ(shm_create(id('S'), 64, 0660, &a, &reason), SHM_SUCCESS);
    EXPECT_EQ(shm_create(id('S'), 64, 0660, &b, &reason), SHM_EXISTS);
    EXPECT_EQ(reason, EEXIST);
    ASSERT_EQ(shm_create(id('T'), 16, 0660, &b, &reason), SHM_SUCCESS);
    strcpy(static_cast<char*>(a), "shared");

    void* c = nullptr;
    ASSERT_EQ(shm_open(id('S'), READ_ONLY, &c, &reason), SHM_SUCCESS);
    EXPECT_STREQ(static_cast<char*>(c), "shared");
    // Handles are listed in the order they were attached: a, b, c. a and c are two attachments of
    // the same segment, each with its own entry.
    EXPECT_EQ(shm_handle_list_first->mem_ptr, a);
    EXPECT_EQ(shm_handle_list_last->mem_ptr, c);

    // A read-only attachment cannot be written.
    pid_t child = fork();
    if (child == 0) {
        signal(SIGSEGV, SIG_DFL);  // not the sanitizer's report: the plain signal
        // volatile keeps the compiler from dropping the write. If it went through, the child would
        // exit normally and WIFSIGNALED would be false.
        static_cast<volatile char*>(c)[0] = 'X';
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);

    int local = 0;
    // Only addresses in the handle list can be closed. Any other is refused.
    EXPECT_EQ(shm_close(&local, &reason), SHM_BAD_MEM_ADDR);
    EXPECT_EQ(reason, GXQ_R_SHM_KEY);

    // Removing the tail makes its predecessor the tail; removing the head moves it.
    ASSERT_EQ(shm_close(c, &reason), SHM_SUCCESS);
    // c goes first, so the tail moves back to b. Removing a then moves the head to b, and removing
    // b leaves both ends null.
    EXPECT_EQ(shm_handle_list_last->mem_ptr, b);
    ASSERT_EQ(shm_remove(a, &reason), SHM_SUCCESS);
    EXPECT_EQ(shm_handle_list_first->mem_ptr, b);
    ASSERT_EQ(shm_remove(b, &reason), SHM_SUCCESS);
    EXPECT_EQ(shm_handle_list_first, nullptr);
    EXPECT_EQ(shm_handle_list_last, nullptr);
    EXPECT_EQ(shm_open(id('S'), READ_ONLY, &c, &reason), SHM_NO_EXIST);

    // The status depends on the errno and on the step that failed. An errno with no meaning of its
    // own for the step, such as EIO on removal, gives SHM_UNEXPECTED.
    EXPECT_EQ(shm_seterr(GET, EACCES), SHM_NO_ACCESS);
    EXPECT_EQ(shm_seterr(GET_CREATE, ENOSPC), SHM_LACK_OF_RSRC);
    EXPECT_EQ(shm_seterr(ATTACH, EMFILE), SHM_LACK_OF_RSRC);
    EXPECT_EQ(shm_seterr(CTL_REMOVE, EPERM), SHM_NO_ACCESS);
    EXPECT_EQ(shm_seterr(CTL_REMOVE, EIO), SHM_UNEXPECTED);
}
