// The request protocol: wire bytes, framing limits and bad frames, the timer
// list, the manager's semaphore set and the server endpoint, each against raw
// sockets standing in for the other end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qzownedipc.h"
#include "qzsproto.h"
#include "qztest.h"
#include "squatter.h"

namespace {

// The four bytes as they lie in memory, in the byte order of the host. On a little-endian machine
// u32(13) is 0d 00 00 00.
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string bytes(const char* p, size_t n) { return std::string(p, n); }

// ---- wire bytes ------------------------------------------------------------

struct WireCase {
    const char* label;
    // Chooses between the two layouts: a response carries the sender's pid after the code, so its
    // header is 12 bytes, against 8 for a request.
    bool response;
    uint32_t code;
    std::string text;
    std::string expectedText;  // what travels, without the NUL
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.label; }


class WireBytes : public ::testing::TestWithParam<WireCase> {};

// The expected bytes are put together by hand here, so that build() is checked against the layout
// and not against its own reading of it.
TEST_P(WireBytes, LayoutLengthCodePidTextNul) {
    const WireCase& c = GetParam();
    char buf[kProtoMaxMessage];
    // Filled with a value other than zero, so a closing NUL that build() failed to write would not
    // be there by chance.
    std::memset(buf, 0x5a, sizeof buf);
    // The length counts itself, the header and the closing NUL. The request "trapd" has 8 + 5 + 1
    // = 14 bytes, the response "x failed" 12 + 8 + 1 = 21.
    std::string expected = u32(static_cast<uint32_t>((c.response ? 12 : 8) + c.expectedText.size() + 1)) +
                           u32(c.code);
    uint32_t total;
    if (c.response) {
        Response r;
        // An empty text is passed as a null pointer here, and must still travel as a single NUL.
        r.build(buf, c.code, c.text.empty() ? nullptr : c.text.c_str());
        total = r.totallen;
        expected += u32(static_cast<uint32_t>(getpid()));
        EXPECT_EQ(static_cast<uint32_t>(getpid()), r.pid);
    } else {
        Request r;
        r.build(buf, c.code, c.text.c_str());
        total = r.totallen;
        // Unlike totallen this leaves out the NUL, and it is the length after cutting: 1015 for
        // the text of 1020.
        EXPECT_EQ(static_cast<int>(c.expectedText.size()), r.textlen);
    }
    expected += c.expectedText + std::string(1, '\0');
    // Ends the test on a wrong length, before that length is used to take bytes out of the buffer.
    ASSERT_EQ(expected.size(), total);
    EXPECT_EQ(expected, bytes(buf, total));
}

// Longer than either kind of message can hold. Of 1024 bytes a request has 1024 - 8 - 1 = 1015
// left for text and a response 1024 - 12 - 1 = 1011, so both must cut it.
const std::string k1020(1020, 'x');

INSTANTIATE_TEST_SUITE_P(
    Protocol, WireBytes,
    ::testing::Values(WireCase{"start_two_names", false, START, "trapd zrsecd", "trapd zrsecd"},
                      WireCase{"stop", false, STOP, "trapd", "trapd"},
                      WireCase{"status_empty", false, STATUS_REQUEST, "", ""},
                      WireCase{"pause_empty", false, PAUSE_REQUEST, "", ""},
                      WireCase{"resume_empty", false, RESUME_REQUEST, "", ""},
                      WireCase{"abort_empty", false, ABORT, "", ""},
                      WireCase{"exit_to_daemon", false, EXIT, "", ""},
                      WireCase{"request_cut_1015", false, START, k1020, k1020.substr(0, 1015)},
                      WireCase{"success_reply", true, SUCCESS, "trapd: started\n", "trapd: started\n"},
                      WireCase{"failure_reply", true, FAILURE, "x failed", "x failed"},
                      WireCase{"done_empty", true, DONE, "", ""},
                      WireCase{"error_reply", true, ERROR, "bad", "bad"},
                      WireCase{"pause_done", true, PAUSE_DONE, "", ""},
                      WireCase{"response_cut_1011", true, STATUS, k1020, k1020.substr(0, 1011)}),
    [](const ::testing::TestParamInfo<WireCase>& i) { return std::string(i.param.label); });

TEST(Protocol, CutMessagesFillExactly1024Bytes) {
    char buf[kProtoMaxMessage];
    Request q;
    q.build(buf, START, k1020.c_str());
    EXPECT_EQ(1024u, q.totallen);
    EXPECT_EQ('\0', buf[1023]);
    Response r;
    r.build(buf, STATUS, k1020.c_str());
    EXPECT_EQ(1024u, r.totallen);
    EXPECT_EQ('\0', buf[1023]);
}

TEST(Protocol, ParsedResponseWithOversizedLengthIsClampedAndEnds) {
    char buf[kProtoMaxMessage];
    // No NUL is in the buffer at first, so the text ends inside it only if the constructor puts
    // one there.
    std::memset(buf, 'y', sizeof buf);
    uint32_t len = 2000, code = FAILURE, pid = 4242;
    std::memcpy(buf, &len, 4);
    std::memcpy(buf + 4, &code, 4);
    std::memcpy(buf + 8, &pid, 4);
    Response r(buf);
    EXPECT_EQ(1024u, r.totallen);
    EXPECT_EQ(static_cast<uint32_t>(FAILURE), r.code);
    EXPECT_EQ(4242u, r.pid);
    EXPECT_EQ('\0', buf[1023]);
    // The text begins after the 12 header bytes and ends at the NUL in byte 1023, which leaves
    // 1011 bytes.
    EXPECT_EQ(1011u, std::strlen(r.text));

    // A null buffer is allowed and gives a response with nothing in it.
    Response none(nullptr);
    EXPECT_EQ(0u, none.totallen);
    EXPECT_EQ(0u, none.code);
    EXPECT_EQ(nullptr, none.text);
}

TEST(Protocol, CodeNames) {
    EXPECT_STREQ("NO_CODE", codename(0));
    EXPECT_STREQ("STATUS", codename(4));
    // Codes 4 and 10 share one name, so a code cannot be told from its name alone.
    EXPECT_STREQ("STATUS", codename(10));
    EXPECT_STREQ("ABORT", codename(11));
    EXPECT_STREQ("ERROR", codename(12));
    // The first number past the known codes; it and the largest possible value must both give "?"
    // without reading past the names.
    EXPECT_STREQ("?", codename(13));
    EXPECT_STREQ("?", codename(0xffffffffu));
}

// ---- reading frames --------------------------------------------------------

// A Client (the process's one IO) reading from one end of a socket pair.
class Frames : public ::testing::Test {
protected:
    void SetUp() override {
        // sv_[0] is the end recvmessage reads from, sv_[1] the peer that the test plays.
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv_));
        // A write to a connection the other end has closed then fails with EPIPE and does not kill
        // the test program.
        signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        // A test in which recvmessage closed this end sets it to -1, so it is not closed a second
        // time here, when the number might belong to another descriptor.
        if (sv_[0] >= 0) close(sv_[0]);
        close(sv_[1]);
    }
    void peerWrites(const std::string& b) {
        ASSERT_EQ(static_cast<ssize_t>(b.size()), write(sv_[1], b.data(), b.size()));
    }
    // After the reader closed its end, the peer sees the connection gone (reset,
    // when bytes it sent were left unread).
    // Bytes the peer sent that the reader has not read yet.
    int unreadBytes() {
        int n = -1;
        // A failed ioctl gives -1, which does not pass for "nothing left to read".
        return ioctl(sv_[0], FIONREAD, &n) == 0 ? n : -1;
    }
    bool readerClosed() {
        char c;
        ssize_t n = read(sv_[1], &c, 1);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    // Declared before io_, so it is constructed first and destroyed last.
    Clock clock_;
    Client io_;
    int sv_[2] = {-1, -1};
};

TEST_F(Frames, WholeMessageIsReadAfterPartialWrites) {
    char buf[kProtoMaxMessage];
    Response r;
    r.build(buf, SUCCESS, "abc");
    std::string all = bytes(buf, r.totallen);
    // The writer has to be a process of its own, because the parent is held in recvmessage until
    // the whole message is there.
    pid_t pid = fork();
    if (pid == 0) {
        // Byte by byte, each once the reader has taken the one before, so
        // that every read returns short.
        for (char c : all) {
            if (write(sv_[1], &c, 1) != 1) _exit(1);
            // The child's copy of sv_[0] refers to the same socket, so it sees the queue empty as
            // soon as the parent has taken the byte. The message is 12 + 3 + 1 = 16 bytes and thus
            // arrives in 16 pieces.
            if (!qztest::eventually([this] { return unreadBytes() == 0; }, 10000)) _exit(2);
        }
        // _exit keeps the child from returning into the test program and running its clean-up a
        // second time.
        _exit(0);
    }
    EXPECT_EQ(static_cast<int>(all.size()), io_.recvmessage(sv_[0]));
    EXPECT_EQ(all, bytes(io_.rbuf, all.size()));
    waitpid(pid, nullptr, 0);
}

struct BadFrame {
    const char* label;
    std::string bytes;
    int result;
    // Compared only when the result is negative, so the rows that expect 0 simply leave it at 0.
    int err;            // errno for -1
    bool closesReader;  // the reader closed the connection
};

void PrintTo(const BadFrame& c, std::ostream* os) { *os << c.label; }


// Frames is already a test class, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second base of type Test.
class BadFrames : public Frames, public ::testing::WithParamInterface<BadFrame> {};

TEST_P(BadFrames, AreRefusedWithoutOverrunningTheBuffer) {
    const BadFrame& c = GetParam();
    peerWrites(c.bytes);
    // Only the peer's writing half is closed. The reader sees the end of the data after the bytes
    // above, while the peer can still read to find out whether the connection was closed.
    shutdown(sv_[1], SHUT_WR);
    errno = 0;
    int n = io_.recvmessage(sv_[0]);
    EXPECT_EQ(c.result, n);
    if (c.result < 0) {
        EXPECT_EQ(c.err, errno);
    }
    if (c.closesReader) {
        EXPECT_TRUE(readerClosed());
        sv_[0] = -1;  // closed by the reader
    }
}

// A length of 2000 is more than the 1024-byte buffer, and 3 is less than the length field itself;
// both are refused and the connection is closed. Data that ends early is no such error:
// "eof_inside_body" announces 20 bytes and delivers 11, and the result is 0 with the connection
// left open.
INSTANTIATE_TEST_SUITE_P(
    Protocol, BadFrames,
    ::testing::Values(BadFrame{"length_2000", u32(2000) + std::string(2000, 'z'), -1, EMSGSIZE, true},
                      BadFrame{"length_3", u32(3) + "ab", -1, EMSGSIZE, true},
                      BadFrame{"eof_inside_length", std::string("\x0d\x00", 2), 0, 0, false},
                      BadFrame{"eof_inside_body", u32(20) + u32(1) + "abc", 0, 0, false},
                      BadFrame{"nothing_then_eof", "", 0, 0, false}),
    [](const ::testing::TestParamInfo<BadFrame>& i) { return std::string(i.param.label); });

TEST_F(Frames, BodyThatStallsLosesTheConnection) {
    // Length and code, then nothing: the 5 s body timer gives up on the peer.
    peerWrites(u32(40) + u32(SUCCESS));
    errno = 0;
    EXPECT_EQ(-1, io_.recvmessage(sv_[0]));
    EXPECT_EQ(ETIMEDOUT, errno);
    EXPECT_TRUE(readerClosed());
    sv_[0] = -1;
}

TEST_F(Frames, ClientGetmessageHandsOutAnExactCopy) {
    char buf[kProtoMaxMessage];
    Response r;
    r.build(buf, DONE, "bye\n");
    peerWrites(bytes(buf, r.totallen));
    // The client is given the socket directly, without connecting. It is taken away again at the
    // end, since the fixture closes it.
    io_.fd = sv_[0];
    char* got = nullptr;
    ASSERT_EQ(static_cast<int>(r.totallen), io_.getmessage(&got));
    ASSERT_NE(nullptr, got);
    Response back(got);
    EXPECT_EQ(static_cast<uint32_t>(DONE), back.code);
    EXPECT_STREQ("bye\n", back.text);
    // The copy belongs to the caller, who releases it with free once the parsed response is no
    // longer needed.
    free(got);
    io_.fd = -1;
}

// ---- clock -----------------------------------------------------------------

int noop(void*) { return 0; }

TEST(ProtocolClock, EqualExpiriesRunNewestFirstAndCancelUnlinks) {
    Clock c;
    Clock::Entry* a = c.settimer(100, noop, nullptr);
    Clock::Entry* b = c.settimer(100, noop, nullptr);
    Clock::Entry* early = c.settimer(50, noop, nullptr);
    ASSERT_TRUE(a && b && early);
    // The list is ordered by expiry, so the timer set last comes first because it runs out first.
    ASSERT_EQ(early, c.timers);
    // The clock may move on between the two calls, and then b rightly comes after a. Their order
    // is checked only when the expiry times are equal; the checks after canceltimer hold in both
    // cases.
    if (c.timers->next->time == b->time && b->time == a->time) {
        EXPECT_EQ(b, c.timers->next);
        EXPECT_EQ(a, c.timers->next->next);
    }
    c.canceltimer(b);
    EXPECT_EQ(a, c.timers->next);
    EXPECT_EQ(nullptr, a->next);
    c.stop();
    // A stopped clock takes no new timers and says so with a null pointer.
    EXPECT_EQ(nullptr, c.settimer(1, noop, nullptr));
}

TEST(ProtocolClock, SleepforWakesOnItsTimer) {
    Clock c;
    time_t before = time(nullptr);
    sleepfor(1);
    EXPECT_GE(time(nullptr), before + 1);
    // The timer of the sleep must not stay in the list after it has run.
    EXPECT_EQ(nullptr, c.timers);
}

// ---- semaphore set ---------------------------------------------------------

union SemArg {
    int val;
    semid_ds* buf;
    unsigned short* array;
};

// The set root's record names while it is there, or -1.
int setId() {
    const int id = qztest::recordedIpcId(QZS_PMD_SEM_RECORD);
    semid_ds ds{};
    SemArg a{};
    a.buf = &ds;
    // The record may name a set that has been removed, so the id counts only if IPC_STAT still
    // finds it.
    return id >= 0 && semctl(id, 0, IPC_STAT, a) == 0 ? id : -1;
}

qzipc::Expect managerSet() {
    qzipc::Expect e{qzipc::Kind::sem, 0644};
    e.size = QZS_PMD_NSEMS;
    return e;
}

TEST(ProtocolSemaphore, SemtestReadsTheRunningFlag) {
    int id = -1;
    EXPECT_EQ(0, semtest(&id));  // no set
    EXPECT_FALSE(manageralive());
    int set = qzipc::makeFresh(QZS_PMD_SEM_RECORD, managerSet());
    ASSERT_GE(set, 0);
    // Semaphore 0 is the running flag: 1 means free and 0 means held, so semtest answers 0 for the
    // first and 1 for the second.
    SemArg one{};
    one.val = 1;
    ASSERT_EQ(0, semctl(set, 0, SETVAL, one));
    EXPECT_EQ(0, semtest(&id));
    SemArg zero{};
    zero.val = 0;
    ASSERT_EQ(0, semctl(set, 0, SETVAL, zero));
    EXPECT_EQ(1, semtest(&id));
    EXPECT_EQ(set, id);
    // Removed so that the next test starts without a set.
    qzipc::removeOwned(QZS_PMD_SEM_RECORD, managerSet());
}

// A set another user makes, held as a running manager's would be, at the key
// the manager's set once had, or named by a record left from before a
// restart: the commands do not take it for a manager, and the manager makes
// its own, root's, records it, for a start, a stop and a start again.
TEST(ProtocolSemaphore, ASetAnotherUserMadeIsNotTheManagers) {
    constexpr key_t kOldKey = 0x013D8483;
    // Makes a set that looks held, with semaphore 0 at 0. IPC_EXCL makes the call fail if the key
    // is in use, so the set is certain to be a new one.
    auto held = [](key_t key) {
        int set = semget(key, QZS_PMD_NSEMS, IPC_CREAT | IPC_EXCL | 0666);
        SemArg zero{};
        zero.val = 0;
        return set >= 0 && semctl(set, 0, SETVAL, zero) == 0 ? set : -1;
    };
    struct Row {
        std::string what;
        // A function and not an id, because several rows use the same key: each set can be made
        // only after the set of the row before it is removed.
        std::function<int()> make;  // the foreign set's id, or -1
        bool recorded;
    };
    std::vector<Row> rows;
    for (const qztest::Squatter& s : qztest::squatters(4242))
        rows.push_back({std::string("at the old key, ") + s.what,
                        [&held, s] {
                            // s is captured by value, since the loop variable is gone when the row
                            // runs; held outlives the rows and can be captured by reference.
                            return qztest::squat(s, qztest::IpcKind::sem, 0, 0644, [&] { return held(kOldKey); })
                                       ? semget(kOldKey, 0, 0)
                                       : -1;
                        },
                        false});
    rows.push_back({"named by a stale record, nobody's",
                    [&held] { return qztest::madeAs({}, [&] { return held(IPC_PRIVATE); }); }, true});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int foreign = r.make();
        ASSERT_GE(foreign, 0);
        if (r.recorded) {
            key_t key = 0;
            long long ctime = 0;
            ASSERT_TRUE(qztest::ipcIdentity(foreign, qztest::IpcKind::sem, &key, &ctime));
            // The record gets the foreign set's real key and change time, so it describes that set
            // correctly and does not stand out by wrong values.
            qztest::writeIpcRecord(QZS_PMD_SEM_RECORD, 's', foreign, key, ctime);
        }
        int id = -1;
        EXPECT_EQ(0, semtest(&id));
        EXPECT_FALSE(manageralive());
        // The second round repeats the start after semremove() has taken away the first round's
        // set, while the foreign one is still there.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(0, semlock());
            const int set = setId();
            semid_ds ds{};
            SemArg a{};
            a.buf = &ds;
            ASSERT_EQ(0, semctl(set, 0, IPC_STAT, a));
            // The creator's id cannot be changed after the set is made, while the owner's can, so
            // both are checked.
            EXPECT_EQ(0u, ds.sem_perm.cuid);
            EXPECT_EQ(0u, ds.sem_perm.uid);
            EXPECT_EQ(0644u, ds.sem_perm.mode & 0777u);
            EXPECT_NE(foreign, set);
            EXPECT_EQ(1, semtest(&id));
            EXPECT_EQ(set, id);
            semremove();
            EXPECT_LT(setId(), 0);
        }
        // Frees the key for the next row, whose IPC_EXCL would fail otherwise.
        semctl(foreign, 0, IPC_RMID);
    }
}

TEST(ProtocolSemaphore, LockIsHeldByALiveManagerAndRenewedFromADeadOne) {
    // A child takes the flag as a manager would and stays alive.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t holder = fork();
    if (holder == 0) {
        // The answer is sent only after semlock() has returned, so the parent's checks do not run
        // before the flag is taken.
        char c = semlock() == 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        // The flag is held with an undo and comes back when the process ends, so the child has to
        // stay alive.
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    int id = -1;
    EXPECT_EQ(1, semtest(&id));
    EXPECT_TRUE(manageralive());
    EXPECT_EQ(1, semlock());

    // Killed: the undo gives the flag back but semaphore 1 stays taken, so the
    // next manager finds a dead holder and renews the set.
    kill(holder, SIGKILL);
    // After waitpid the child has ended completely and its undo has been applied.
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(manageralive());
    EXPECT_EQ(0, semlock());
    EXPECT_EQ(1, semtest(&id));
    // GETPID names the last process to operate on the flag, which shows that the lock is now this
    // one's.
    EXPECT_EQ(getpid(), semctl(id, 0, GETPID));
    EXPECT_EQ(0, semctl(id, 1, GETVAL));
    EXPECT_EQ(0, semrelease());
    // An orderly release sets semaphore 1 back to 1. A killed holder leaves it at 0 with the flag
    // free, and that difference is how the next manager recognises a dead one.
    EXPECT_EQ(1, semctl(id, 1, GETVAL));
    // semrelease() leaves the set in place, so it is removed here.
    semctl(setId(), 0, IPC_RMID);
    close(ready[0]);
    close(ready[1]);
}

// ---- server endpoint -------------------------------------------------------

int connectTo(const char* path) {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // The struct is zeroed and the last byte is never written, so the path ends with a NUL even
    // when it is cut.
    std::strncpy(sa.sun_path, path, sizeof sa.sun_path - 1);
    if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
        close(s);
        return -1;
    }
    return s;
}

// The text may be null, as for a START that names no daemon.
std::string requestBytes(uint32_t code, const char* text) {
    char buf[kProtoMaxMessage];
    Request r;
    r.build(buf, code, text);
    return bytes(buf, r.totallen);
}

// The real server endpoint runs in the test's own process, while plain sockets play the commands
// and the daemons. Nothing happens on the server's side unless the test calls nextmessage.
class Endpoint : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/sockets", 0755);
        signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(0, srv_.initialize());
    }
    // One call of nextmessage with a generous time-out.
    int next(int wantreqs, int* type, int* fd, std::string* body) {
        // Ten seconds, so a message that does not come fails the test and does not hang it.
        timeval tv{10, 0};
        char* buf = nullptr;
        int fatal = 0;
        int n = srv_.nextmessage(wantreqs, &tv, type, fd, &buf, &fatal);
        if (buf) {
            uint32_t len;
            // The first four bytes of a message are its total length. They are copied out because
            // a char buffer need not be aligned for a uint32_t.
            std::memcpy(&len, buf, 4);
            *body = bytes(buf, len);
            free(buf);
        }
        return n;
    }
    Clock clock_;
    Server srv_;
};

TEST_F(Endpoint, AcceptsAndHandsOutTheRequestInOneCall) {
    int cmd = connectTo(QZS_PMD_REQ_SOCKET);
    ASSERT_GE(cmd, 0);
    std::string req = requestBytes(STATUS_REQUEST, "trapd");
    // The request is already waiting when nextmessage is called, so that one call has to accept
    // the connection and read from it as well.
    ASSERT_EQ(static_cast<ssize_t>(req.size()), write(cmd, req.data(), req.size()));
    int type = -1, fd = -1;
    std::string body;
    EXPECT_EQ(1, next(1, &type, &fd, &body));
    EXPECT_EQ(MSG_REQUEST, type);
    EXPECT_EQ(srv_.requestconnection(), fd);
    EXPECT_EQ(req, body);

    // reporterror with flag 2 answers the command with an ERROR response.
    devnullfd = 0;
    // The error goes out through this global pointer. It is set for this call only, so that it
    // does not outlast the fixture's server.
    server = &srv_;
    reporterror(2, 4, 0, "bad %s\n", "thing");
    server = nullptr;
    devnullfd = -1;
    char in[kProtoMaxMessage] = {};
    ssize_t got = read(cmd, in, sizeof in);
    ASSERT_GT(got, 12);
    Response r(in);
    EXPECT_EQ(static_cast<uint32_t>(ERROR), r.code);
    EXPECT_STREQ("qzspmd: bad thing\n", r.text);

    close(cmd);
    // The closed connection is reported as a message of its own, and after it the server has no
    // request connection any more.
    EXPECT_EQ(1, next(1, &type, &fd, &body));
    EXPECT_EQ(MSG_EOF, type);
    EXPECT_EQ(-1, srv_.requestconnection());
}

TEST_F(Endpoint, SecondCommandWaitsWhileTheFirstIsServed) {
    int first = connectTo(QZS_PMD_REQ_SOCKET);
    std::string req = requestBytes(START, nullptr);
    ASSERT_EQ(static_cast<ssize_t>(req.size()), write(first, req.data(), req.size()));
    int type, fd;
    std::string body;
    ASSERT_EQ(1, next(1, &type, &fd, &body));
    // Kept because later calls write to fd again.
    int firstFd = fd;

    int second = connectTo(QZS_PMD_REQ_SOCKET);  // queues in the backlog
    ASSERT_GE(second, 0);
    std::string req2 = requestBytes(STOP, "x");
    ASSERT_EQ(static_cast<ssize_t>(req2.size()), write(second, req2.data(), req2.size()));
    timeval tv{0, 300000};
    char* buf = nullptr;
    int fatal = 0;
    // Within 0.3 s nothing may be handed out, although the second request has been written in
    // full.
    EXPECT_EQ(0, srv_.nextmessage(1, &tv, &type, &fd, &buf, &fatal));

    // Ending the first connection on the server's side makes room for the second, whose request
    // has been waiting in its socket.
    srv_.close(firstFd);
    ASSERT_EQ(1, next(1, &type, &fd, &body));
    EXPECT_EQ(MSG_REQUEST, type);
    EXPECT_EQ(req2, body);
    close(first);
    close(second);
}

TEST_F(Endpoint, DaemonReportsArriveAndARemovedSocketIsMadeAgain) {
    int daemon = connectTo(QZS_PMD_MGMT_SOCKET);
    ASSERT_GE(daemon, 0);
    char buf[kProtoMaxMessage];
    Response r;
    r.build(buf, SUCCESS, "up");
    ASSERT_EQ(static_cast<ssize_t>(r.totallen), write(daemon, buf, r.totallen));
    int type, fd;
    std::string body;
    // Requests are not wanted in this call, yet reports from daemons must still come through.
    ASSERT_EQ(1, next(0, &type, &fd, &body));
    EXPECT_EQ(MSG_RESPONSE, type);
    EXPECT_EQ(bytes(buf, r.totallen), body);

    unlink(QZS_PMD_MGMT_SOCKET);
    timeval tv{0, 100000};
    char* none = nullptr;
    int fatal = 0;
    // No message is due, hence the 0. The point of the call is that the server notices the missing
    // path and makes the socket again before it returns.
    EXPECT_EQ(0, srv_.nextmessage(0, &tv, &type, &fd, &none, &fatal));
    struct stat st;
    EXPECT_EQ(0, stat(QZS_PMD_MGMT_SOCKET, &st));
    int again = connectTo(QZS_PMD_MGMT_SOCKET);
    EXPECT_GE(again, 0);

    // A frame with a bad length ends that connection and is reported as a
    // failure of this one call only.
    std::string bad = u32(2000);
    // Only the length is sent. It is over the limit of 1024, so the server can refuse the frame
    // without waiting for a body.
    ASSERT_EQ(4, write(again, bad.data(), bad.size()));
    EXPECT_EQ(-1, next(0, &type, &fd, &body));
    char c;
    // The server has read all four bytes before closing, so the peer sees a plain end of data and
    // not a reset.
    EXPECT_EQ(0, read(again, &c, 1));
    close(again);
    close(daemon);
}

}  // namespace
