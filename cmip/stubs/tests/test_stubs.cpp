// Every OSI and transport stub answers its fixed value whatever it is given,
// and xselect is select with a limit in seconds.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "qzcaddr.h"
#include "qzcstubs.h"
#include "qztest.h"

namespace {

// What a stub gives: a number, a pointer (null or not) or a text.
struct StubCase {
    // Shown in the failure messages, so that a failing row of the table names its stub.
    const char* name;
    // Each call is wrapped to give a long, so stubs with different signatures and result types fit
    // in one table and one loop can run them.
    std::function<long()> call;
    // For a stub that gives a pointer, 0 here means null, as ptr() turns the pointer into 0 or 1
    // first.
    long expected;
};

// Arguments no stub may read: null pointers, and a record whose octets must
// stay as they are.
char* const kNull = nullptr;
// Typed null pointers, so that a call passes an argument of the parameter's own type rather than a
// bare nullptr.
NSAPaddr* const kNoAddr = nullptr;

// Reduces a pointer to 0 for null and 1 for anything else, so it can be compared with the expected
// number of a row.
long ptr(const void* p) { return p ? 1 : 0; }

// Builds the rows that EveryStubGivesItsFixedValueAndLeavesErrnoAlone runs. A stub that returns
// void gets a lambda that calls it and then gives 0, so its row proves only that the call comes
// back and leaves errno as it was. The braces in long{...} accept an int result but would not
// compile for a pointer, which has to go through ptr().
std::vector<StubCase> numberStubs() {
    // The OSI macro makes a row from a stub's name and its value: the name becomes the text of the
    // row, and the stub is called with a number, a string and a null pointer. It serves only stubs
    // that accept those three arguments and give an integer; the others need a row written out.
    return {
        {"gtli_device_name", [] { return ptr(gtli_device_name(nullptr)); }, 0},
        {"gtli_create_bind_struct", [] { return ptr(gtli_create_bind_struct(3, nullptr)); }, 0},
        {"gtli_create_call_struct", [] { return ptr(gtli_create_call_struct(3, nullptr, 1)); }, 0},
        {"gtli_create_accept_struct", [] { return ptr(gtli_create_accept_struct(3, nullptr, 1)); }, 0},
        {"gtli_free_bind_struct", [] { gtli_free_bind_struct(nullptr); return 0L; }, 0},
        {"gtli_free_call_struct", [] { gtli_free_call_struct(nullptr); return 0L; }, 0},
        {"gtli_free_accept_struct", [] { gtli_free_accept_struct(nullptr); return 0L; }, 0},
        {"gtli_analyse_call_struct", [] { gtli_analyse_call_struct(nullptr, nullptr, nullptr); return 0L; }, 0},
        {"gtli_disc_reason_code", [] { return long{gtli_disc_reason_code(17)}; }, 0},
        {"gtli_string2nbuf", [] { return long{gtli_string2nbuf(kNull, kNull)}; }, -1},
        {"gtli_nbuf2string", [] { return long{gtli_nbuf2string(kNull, kNull, 10)}; }, -1},
        {"gtli_naddr2nbuf", [] { return long{gtli_naddr2nbuf(kNoAddr, kNull)}; }, -1},
        {"gtli_nbuf2naddr", [] { return long{gtli_nbuf2naddr(kNull, kNoAddr)}; }, -1},
        {"gtli_string2naddr", [] { return long{gtli_string2naddr(kNull, kNoAddr)}; }, -1},
        {"gtli_naddr2string", [] { return long{gtli_naddr2string(kNoAddr, kNull, 10)}; }, -1},
        {"gtli_nbufmatch", [] { return long{gtli_nbufmatch(kNull, kNull)}; }, 0},
        {"gtli_naddrmatch", [] { return long{gtli_naddrmatch(kNoAddr, kNoAddr)}; }, 0},
        {"gtli_nbufclassify", [] { return long{gtli_nbufclassify(kNull)}; }, -1},
        {"gtli_t_errno", [] { return long{gtli_t_errno()}; }, 0},
        {"gtli_t_accept", [] { return long{gtli_t_accept(3, 4, nullptr)}; }, -1},
        {"gtli_t_alloc", [] { return ptr(gtli_t_alloc(3, 1, 1)); }, 0},
        {"gtli_t_bind", [] { return long{gtli_t_bind(3, nullptr, nullptr)}; }, -1},
        {"gtli_t_close", [] { return long{gtli_t_close(3)}; }, -1},
        {"gtli_t_connect", [] { return long{gtli_t_connect(3, nullptr, nullptr)}; }, -1},
        {"gtli_t_free", [] { return long{gtli_t_free(kNull, 1)}; }, -1},
        {"gtli_t_getinfo", [] { return long{gtli_t_getinfo(3, nullptr)}; }, -1},
        {"gtli_t_listen", [] { return long{gtli_t_listen(3, nullptr)}; }, -1},
        {"gtli_t_look", [] { return long{gtli_t_look(3)}; }, -1},
        {"gtli_t_open", [] { return long{gtli_t_open(kNull, 0, nullptr)}; }, -1},
        {"gtli_t_rcv", [] { return long{gtli_t_rcv(3, kNull, 10, nullptr)}; }, -1},
        {"gtli_t_rcvconnect", [] { return long{gtli_t_rcvconnect(3, nullptr)}; }, -1},
        {"gtli_t_rcvdis", [] { return long{gtli_t_rcvdis(3, nullptr)}; }, -1},
        {"gtli_t_snd", [] { return long{gtli_t_snd(3, kNull, 10, 0)}; }, -1},
        {"gtli_t_snddis", [] { return long{gtli_t_snddis(3, nullptr)}; }, -1},
        {"gtli_t_sync", [] { return long{gtli_t_sync(3)}; }, -1},
#define OSI(name, value) {#name, [] { return long{name(1, "x", nullptr)}; }, value}
        OSI(AcAsynRetryRequest, -1), OSI(AcAsynAssocRequest, -1), OSI(AcUAbortRequest, -1), OSI(AcInit, -1),
        OSI(AcAssocResponse, -1), OSI(AcRelResponse, -1), OSI(AcRelRequest, -1), OSI(AcRelRetryRequest, -1),
        OSI(RoSetService, -1), OSI(RoWaitRequest_, -1), OSI(RoURejectRequest_, -1), OSI(RoPService, -1),
        OSI(RoErrorRequest_, -1), OSI(RoResultRequest_, -1), OSI(RoInvokeRequest_, -1), OSI(isodetailor, -1),
        OSI(receive_on_fd, -1), OSI(server_init, -1), OSI(server_shutdown, -1), OSI(ode2oid, -1),
        OSI(TGetReadMask, 0), OSI(decode_UNIV_EXTERNAL, 0), OSI(encode_UNIV_EXTERNAL, 0),
        OSI(free_UNIV_EXTERNAL, 0), OSI(str_open, 0), OSI(prim2num, 0), OSI(prim2oid, 0), OSI(num2prim, 0),
        OSI(obj2prim, 0), OSI(str2oid, 0), OSI(pe2ps_aux, 0), OSI(str_setup, 0), OSI(ps_alloc, 0),
        OSI(ps_free, 0), OSI(pe_alloc, 0), OSI(pe_free, 0), OSI(pe_error, 0), OSI(oid_cpy, 0), OSI(oid_free, 0),
        OSI(addr2ref, 0), OSI(oid_cmp, 0), OSI(seq_add, 0), OSI(testdebug, 0), OSI(prim2set, 0),
        OSI(bit2prim, 0), OSI(bit_off, 0), OSI(bit_test, 0), OSI(strb2bitstr, 0), OSI(int2strb, 0),
        OSI(strb2int, 0), OSI(bitstr2strb, 0), OSI(prim2bit, 0), OSI(makepechain, 0), OSI(str2prim, 0),
        OSI(pe_cmp, 0), OSI(pe_cpy, 0),
#undef OSI
        {"_str2aei", [] { return ptr(_str2aei("host", "PMD", 0, 0, 0, 0)); }, 0},
        {"aei2addr", [] { return ptr(aei2addr(nullptr)); }, 0},
        {"getlocalhost", [] { return ptr(getlocalhost()); }, 0},
        {"prim2str", [] { return ptr(prim2str(nullptr)); }, 0},
        {"_nostart", [] { _nostart(); return 0L; }, 0},
        {"gxti_string2nbuf", [] { return long{gxti_string2nbuf(kNull, kNull)}; }, -1},
        {"gxti_nbuf2string", [] { return long{gxti_nbuf2string(kNull, kNull, 10)}; }, -1},
        {"gxti_naddr2nbuf", [] { return long{gxti_naddr2nbuf(kNoAddr, kNull)}; }, -1},
        {"gxti_nbuf2naddr", [] { return long{gxti_nbuf2naddr(kNull, kNoAddr)}; }, -1},
        {"gxti_string2naddr", [] { return long{gxti_string2naddr(kNull, kNoAddr)}; }, -1},
        {"gxti_naddr2string", [] { return long{gxti_naddr2string(kNoAddr, kNull, 10)}; }, -1},
        {"gxti_nbufmatch", [] { return long{gxti_nbufmatch(kNull, kNull)}; }, 0},
        {"gxti_naddrmatch", [] { return long{gxti_naddrmatch(kNoAddr, kNoAddr)}; }, 0},
        {"gxti_nbufclassify", [] { return long{gxti_nbufclassify(kNull)}; }, -1},
        {"dn_free", [] { return long{dn_free(nullptr)}; }, 0},
    };
}

// Uses EXPECT throughout, so one wrong stub does not hide the rows after it.
TEST(OsiStubs, EveryStubGivesItsFixedValueAndLeavesErrnoAlone) {
    for (const StubCase& c : numberStubs()) {
        // Set again for each row, so that a stub which changes errno is reported under its own
        // name and not under the next one's. Any value that no call sets by itself would do.
        errno = 4711;
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(errno, 4711) << c.name << " set errno";
    }
}

// Compares whole strings, so the lone closing parenthesis in the reason text is part of what is
// expected. Codes 0 and -5 must give the same text, as the stub ignores its argument.
TEST(OsiStubs, FixedTexts) {
    const struct {
        const char* name;
        const char* got;
        const char* expected;
    } cases[] = {
        {"gtli_disc_reason_text(0)", gtli_disc_reason_text(0), "This is TLI-STUB)"},
        {"gtli_disc_reason_text(-5)", gtli_disc_reason_text(-5), "This is TLI-STUB)"},
        {"gtli_t_errstr", gtli_t_errstr(), "This is TLI-STUB code"},
        {"TErrString", TErrString(3), "ISODE-STUB"},
        {"sprintaei", sprintaei(nullptr), "ISODE-STUB"},
        {"_paddr2str", _paddr2str(nullptr, nullptr, 0), "ISODE-STUB"},
    };
    for (const auto& c : cases) {
        // Ends the test at a null text, before the comparison of contents.
        ASSERT_NE(c.got, nullptr) << c.name;
        EXPECT_STREQ(c.got, c.expected) << c.name;
    }
}

// Fills the output arguments with a known pattern first, so that a stub which wrote a result and
// still returned -1 would be noticed.
TEST(OsiStubs, ConversionsLeaveTheirArgumentsUnchanged) {
    // A writable array, since the conversions take a plain char pointer; it serves as input in two
    // calls and as output in the third.
    char text[] = "T10.0.0.1+102";
    char nbuf[32];
    std::memset(nbuf, 0x5A, sizeof nbuf);
    NSAPaddr naddr;
    std::memset(&naddr, 0xA5, sizeof naddr);
    NSAPaddr before = naddr;
    EXPECT_EQ(gtli_string2nbuf(text, nbuf), -1);
    EXPECT_EQ(gxti_string2naddr(text, &naddr), -1);
    // Here the roles are turned round: nbuf is the input and text the buffer that must not be
    // written.
    EXPECT_EQ(gxti_nbuf2string(nbuf, text, sizeof text), -1);
    EXPECT_STREQ(text, "T10.0.0.1+102");
    // 0x5A is 90, which a char holds as a positive number whether char is signed or not, so
    // comparing it with the int is sound.
    for (char c : nbuf) EXPECT_EQ(c, 0x5A);
    EXPECT_EQ(std::memcmp(&naddr, &before, sizeof naddr), 0);
}

// The local-address test finds no local host through the stubs.
TEST(OsiStubs, LocalAddressTestAlwaysUnknown) {
    // Even a loopback address gives -1, the same answer as a malformed text or a null pointer.
    EXPECT_EQ(islocalpaddr("0x01,0x02,0x03,T127.0.0.1+102"), -1);
    EXPECT_EQ(islocalpaddr("not an address"), -1);
    EXPECT_EQ(islocalpaddr(nullptr), -1);
}

// Gives each test a pipe of its own. The read end becomes ready only when the test writes a byte
// to the other end, so the test decides when xselect has something to report.
class Xselect : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
    void TearDown() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    // Builds a fresh set holding just the read end. select overwrites the set it is given with its
    // result, so a test needs a new one before each further call.
    fd_set readable() {
        fd_set s;
        FD_ZERO(&s);
        FD_SET(fds_[0], &s);
        return s;
    }
    // Index 0 is the read end, which is watched; index 1 is the write end.
    int fds_[2];
};

TEST_F(Xselect, ZeroSecondsPollsAndReturnsAtOnce) {
    fd_set r = readable();
    // The first argument is the highest descriptor plus one. Nothing has been written yet, so the
    // result is 0 and the bit is cleared from the set.
    EXPECT_EQ(xselect(fds_[0] + 1, &r, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(FD_ISSET(fds_[0], &r));
    ASSERT_EQ(write(fds_[1], "x", 1), 1);
    // The call above cleared the bit; without a new set the next call would watch nothing and
    // return 0 again.
    r = readable();
    EXPECT_EQ(xselect(fds_[0] + 1, &r, nullptr, nullptr, 0), 1);
    EXPECT_TRUE(FD_ISSET(fds_[0], &r));
}

// The state letter of a thread of this process in /proc ('S' while it sleeps).
char threadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may itself hold spaces or parentheses, so the last closing one is
    // looked for. In "123 (test) S 1" it is at index 9, and the state letter stands two places on,
    // at 11.
    size_t close = line.rfind(')');
    // Gives '?' when the line is empty or cut short, for instance if the thread's entry is not
    // there; the caller polls, so it simply looks again.
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

TEST_F(Xselect, MinusOneWaitsWithoutLimitUntilADescriptorIsReady) {
    // Stays 0 until the thread has stored its id, which tells the polling below that there is no
    // thread to look up yet.
    std::atomic<pid_t> waiter{0};
    // xselect gives -1, 0 or a count, so -2 can only mean that it has not returned.
    std::atomic<int> result{-2};
    std::thread t([&] {
        // The kernel's thread id is what names the directory under /proc/self/task; the id that
        // std::thread offers is not that number.
        waiter = static_cast<pid_t>(syscall(SYS_gettid));
        fd_set r = readable();
        result = xselect(fds_[0] + 1, &r, nullptr, nullptr, -1);
    });
    // The waiter is asleep in select before the descriptor becomes ready.
    bool asleep = qztest::eventually([&] { return waiter != 0 && threadState(waiter) == 'S'; }, 30000);
    EXPECT_EQ(result, -2) << "returned before anything was ready";
    ASSERT_EQ(write(fds_[1], "x", 1), 1);
    t.join();
    // Checked only after the join, so that a wait that timed out still lets the byte be written
    // and the thread finish.
    EXPECT_TRUE(asleep);
    EXPECT_EQ(result, 1);
}

// The limit of -2 and the count of -1 are passed on and refused by select itself, while a count
// above FD_SETSIZE is refused by xselect before select is called.
TEST_F(Xselect, RefusesWhatSelectCannotDo) {
    fd_set r = readable();
    // Cleared before each call, so that an EINVAL left by an earlier one cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(xselect(fds_[0] + 1, &r, nullptr, nullptr, -2), -1) << "a negative limit other than -1";
    EXPECT_EQ(errno, EINVAL);
    r = readable();
    fd_set before = r;
    errno = 0;
    // The smallest count that is refused: FD_SETSIZE itself still passes, so with glibc's 1024
    // this is 1025.
    EXPECT_EQ(xselect(FD_SETSIZE + 1, &r, nullptr, nullptr, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "the sets are not touched";
    errno = 0;
    // With a limit of 0 the call could not hang even if the negative count were accepted; it would
    // return 0 and fail the check.
    EXPECT_EQ(xselect(-1, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
