// The event-management client routines: hexadecimal text, trimming,
// descriptor masks and the wait on them, the CMIS error records, the error
// reporter in the quiet and the interactive run modes, and the trace and
// log records read back from the trace facility's ports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qzeclient.h"

namespace {

// Gives two upper-case digits per byte, so expected strings must be upper case too: bytes 0A 1B
// become "0A1B". A count of 0 gives an empty string.
std::string hex(const unsigned char* b, int n) {
    std::string s;
    char t[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(t, sizeof t, "%02X", b[i]);
        s += t;
    }
    return s;
}

TEST(EmsText, HexToBytes) {
    struct Case {
        const char* text;
        int result;
        const char* bytes;
    };
    // The result counts the bytes left after leading zero bytes are dropped, so "00FF" gives 1 and
    // "0000" gives 0. An odd number of digits is filled on the left: "ABC" becomes 0A BC. A
    // character that is no digit, or a blank between digits, gives -1.
    const Case cases[] = {
        {"  0x0A1B \t", 2, "0A1B"}, {"00FF", 1, "FF"},  {"ABC", 2, "0ABC"},   {"12G4", -1, ""},
        {"0000", 0, ""},            {"0xX", 0, ""},     {" \t\f", 0, ""},     {"0XabCd", 2, "ABCD"},
        {"7", 1, "07"},             {"1 2", -1, ""},
    };
    for (const Case& c : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.text);
        unsigned char bytes[32] = {0};
        int n = ems_hex_to_bytes(text, bytes);
        EXPECT_EQ(n, c.result) << '"' << c.text << '"';
        // For 0 and -1 there are no bytes to compare, and the last column of the table is not
        // looked at.
        if (n > 0) {
            EXPECT_EQ(hex(bytes, n), c.bytes) << '"' << c.text << '"';
        }
    }
}

TEST(EmsText, BytesToHexAndItsLimits) {
    // One byte more than the longest length accepted, 4096. The text below has room for all 4097,
    // so a conversion that ignored the limit would fail the check instead of writing past the end.
    std::vector<unsigned char> bytes(4097, 0xA5);
    bytes[0] = 0x0F;
    std::vector<char> text(2 * 4097 + 1);
    // The routine writes lower-case digits, unlike hex() above.
    EXPECT_STREQ(ems_bytes_to_hex(text.data(), 2, bytes.data()), "0fa5");
    // A refused call returns a message in place of the digits, never a null pointer. Length 0, a
    // length above 4096 and null bytes are treated alike.
    EXPECT_STREQ(ems_bytes_to_hex(text.data(), 0, bytes.data()), "byte string error");
    EXPECT_STREQ(ems_bytes_to_hex(text.data(), 4097, bytes.data()), "byte string error");
    EXPECT_STREQ(ems_bytes_to_hex(text.data(), 3, nullptr), "byte string error");
    // The longest length accepted: 4096 bytes make 8192 digits, and strlen also shows that the
    // text is terminated there.
    ems_bytes_to_hex(text.data(), 4096, bytes.data());
    EXPECT_EQ(std::strlen(text.data()), 8192u);
}

TEST(EmsText, Trim) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"", ""},          {" \t \t", ""},       {"\f a b \t", "a b"},
                          {"abc", "abc"},    {"  x", "x"},         {"x\t\t", "x"}};
    for (const Case& c : cases) {
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.in);
        // The text is trimmed in place and the result is the start of the same array, so leading
        // blanks have to be removed by moving the text forward. Blanks between words stay: "\f a b
        // \t" becomes "a b".
        EXPECT_EQ(ems_trim(text), text);
        EXPECT_STREQ(text, c.out) << '"' << c.in << '"';
    }
}

TEST(EmsMask, DescriptorsBeyondAnyFixedSet) {
    ems_fdmask m{};
    // Neighbours such as 31 and 32, 63 and 64, 1023 and 1024 show a bit put into the wrong word.
    // From 1024 on the numbers are beyond what an fd_set holds on Linux.
    const int fds[] = {0, 31, 32, 59, 60, 63, 64, 1023, 1024, 5000};
    for (int fd : fds) EXPECT_EQ(ems_fd_bit(EMS_FD_SET, &m, fd), 0);
    // Tested only after all of them are set, so that a later set which lost earlier bits would be
    // noticed.
    for (int fd : fds) EXPECT_EQ(ems_fd_bit(EMS_FD_TEST, &m, fd), 1) << fd;
    // Neighbours of set bits, numbers past the highest one set and even -1 read as not set; none
    // of them is an error.
    for (int fd : {1, 30, 33, 61, 65, 1022, 4999, 5001, 100000, -1}) EXPECT_EQ(ems_fd_bit(EMS_FD_TEST, &m, fd), 0) << fd;
    EXPECT_EQ(ems_fd_bit(EMS_FD_CLEAR, &m, 60), 0);
    // Clearing a number that was never set succeeds and changes nothing.
    EXPECT_EQ(ems_fd_bit(EMS_FD_CLEAR, &m, 99999), 0);
    EXPECT_EQ(ems_fd_bit(EMS_FD_TEST, &m, 60), 0);
    EXPECT_EQ(ems_fd_bit(EMS_FD_TEST, &m, 59), 1);
    ems_fd_free(&m);
    // A freed mask can still be asked and reads as empty.
    EXPECT_EQ(ems_fd_bit(EMS_FD_TEST, &m, 0), 0);
}

// Two pipes whose read ends sit at high descriptor numbers.
struct HighPipes {
    // The high number lies beyond the 1024 descriptors of an fd_set. dup2 can give it only if the
    // process may open more than 1500 files.
    int low = 70, high = 1500;
    // The entries stay -1 when pipe() fails. The second is filled last, so w[1] >= 0 tells a test
    // that both pipes were made.
    int w[2] = {-1, -1};
    HighPipes() {
        for (int i = 0; i < 2; ++i) {
            int p[2];
            if (pipe(p) != 0) return;
            // Moves the read end to its fixed number; the number pipe() chose is closed next,
            // which leaves one read descriptor per pipe.
            dup2(p[0], i ? high : low);
            close(p[0]);
            w[i] = p[1];
        }
    }
    ~HighPipes() {
        close(low);
        close(high);
        close(w[0]);
        close(w[1]);
    }
};

TEST(EmsMask, WaitSeesHighDescriptorsLowestFirst) {
    HighPipes p;
    ASSERT_GE(p.w[1], 0);
    ems_fdmask m{};
    ems_fd_bit(EMS_FD_SET, &m, p.low);
    ems_fd_bit(EMS_FD_SET, &m, p.high);
    ASSERT_EQ(write(p.w[1], "x", 1), 1);
    // A value that no descriptor has, so any store by the wait can be seen.
    int ready = -7;
    EXPECT_EQ(ems_wait_input(&m, &ready, 5), 0);
    EXPECT_EQ(ready, p.high);
    // The "x" was never read, so both pipes now have input and the lower descriptor, 70, must be
    // the one reported.
    ASSERT_EQ(write(p.w[0], "y", 1), 1);
    EXPECT_EQ(ems_wait_input(&m, &ready, 5), 0);
    EXPECT_EQ(ready, p.low);
    ems_fd_free(&m);
}

// Does nothing, but has to be installed: by default SIGALRM would end the test process instead of
// interrupting the wait.
void onAlarm(int) {}

TEST(EmsMask, TimeOutLeavesReadyAndASignalEndsAnEndlessWait) {
    HighPipes p;
    ASSERT_GE(p.w[1], 0);
    ems_fdmask m{};
    ems_fd_bit(EMS_FD_SET, &m, p.high);
    int ready = -7;
    // A time-out returns 0 just as input does. The caller can tell them apart only by the ready
    // descriptor, which keeps the value it had before.
    EXPECT_EQ(ems_wait_input(&m, &ready, 1), 0);
    EXPECT_EQ(ready, -7);
    // Without limit the wait ends only by the signal.
    struct sigaction sa{};
    sa.sa_handler = onAlarm;
    sigaction(SIGALRM, &sa, nullptr);
    itimerval t{};
    // A single alarm after 0.1 seconds; the interval stays zero, so it does not repeat.
    t.it_value.tv_usec = 100000;
    setitimer(ITIMER_REAL, &t, nullptr);
    // A limit of 0 means no limit. The signal ends the wait with 250, again without touching the
    // ready descriptor.
    EXPECT_EQ(ems_wait_input(&m, &ready, 0), 250);
    EXPECT_EQ(ready, -7);
    // A descriptor that is not open is an error, not a silent wait.
    close(p.high);
    EXPECT_EQ(ems_wait_input(&m, &ready, 1), EBADF);
    ems_fd_free(&m);
}

TEST(EmsIds, SameIdAndOid) {
    // The third identifier is the beginning of the first, so only the lengths tell those two
    // apart. The second differs in its last arc alone.
    QZcOIdType a[] = {1, 3, 6, 1}, b[] = {1, 3, 6, 2}, c[] = {1, 3, 6};
    EXPECT_EQ(ems_same_oid(a, 4, a, 4), 1);
    EXPECT_EQ(ems_same_oid(a, 4, b, 4), 0);
    EXPECT_EQ(ems_same_oid(a, 3, c, 3), 1);
    EXPECT_EQ(ems_same_oid(a, 4, c, 3), 0);
    QZcObjectClass g1{}, g2{}, l1{}, l2{};
    g1.t = g2.t = QZC_GLOBAL_FORM;
    g1.u.globalForm = {4, a};
    g2.u.globalForm = {4, b};
    l1.t = l2.t = QZC_LOCAL_FORM;
    l1.u.localForm = l2.u.localForm = 4;
    EXPECT_EQ(ems_same_id(&g1, &g1), 1);
    EXPECT_EQ(ems_same_id(&g1, &g2), 0);
    EXPECT_EQ(ems_same_id(&l1, &l2), 1);
    // The length in g1 and the local number in l1 are both 4, so a comparison that left out the
    // form could take them for equal.
    EXPECT_EQ(ems_same_id(&g1, &l1), 0);
    l2.u.localForm = 5;
    EXPECT_EQ(ems_same_id(&l1, &l2), 0);
}

TEST(EmsErrors, MadeFromReasons) {
    QZcOIdType arcs[] = {1, 2, 124, 360501, 3, 13};
    QZcObjectClass global{}, local{};
    global.t = QZC_GLOBAL_FORM;
    global.u.globalForm = {6, arcs};
    local.t = QZC_LOCAL_FORM;
    QZcObjectInstance oi{};
    // The second object has a local class and no instance, which leads to the other branch of each
    // processing failure check below.
    QZcObject withGlobal{&global, &oi}, withLocal{&local, nullptr};
    QZcAttribute attr{};
    QZcObjectInstance ref{};
    struct Case {
        int reason, t;
        QZcObject* object;
        // The address expected in the error's union. The error must point at the caller's own
        // structure, not at a copy.
        const void* detail;
    };
    // Each of these reasons becomes the error kind of the same number, and the kind decides the
    // detail: the class for 0, the instance for 1, 11 and 17, the attribute for 5 and 6, the
    // reference instance for 12, the whole object for 19, and nothing for 2 and 103.
    const Case cases[] = {
        {0, 0, &withGlobal, &global}, {1, 1, &withGlobal, &oi},       {11, 11, &withGlobal, &oi},
        {17, 17, &withGlobal, &oi},   {2, 2, &withGlobal, nullptr},   {103, 103, &withGlobal, nullptr},
        {5, 5, &withGlobal, &attr},   {6, 6, &withGlobal, &attr},     {12, 12, &withGlobal, &ref},
        {19, 19, &withGlobal, &withGlobal},
    };
    for (const Case& c : cases) {
        QZcErrors* e = ems_make_error(c.reason, c.object, &attr, &ref);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->t, c.t) << c.reason;
        // Only the address matters here, so the union is read through one member whatever the kind
        // is.
        EXPECT_EQ(static_cast<const void*>(e->u.noSuchObjectClass), c.detail) << c.reason;
        // The details are variables of this test, so freeing the error must leave them alone. It
        // also sets the caller's pointer to null.
        ems_free_error(&e);
        EXPECT_EQ(e, nullptr);
    }
    // Any other reason is a processing failure with an encoded NULL.
    for (QZcObject* o : {&withGlobal, &withLocal}) {
        QZcErrors* e = ems_make_error(3, o, nullptr, nullptr);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->t, 10);
        QZcProcessingFailure* pf = e->u.processingFailure;
        // The form of the managed object follows the instance: 2 when there is one, 0 when there
        // is none.
        EXPECT_EQ(pf->m, o->oi ? 2 : 0);
        EXPECT_EQ(pf->moc, o->oc);
        ASSERT_NE(pf->errorInfo, nullptr);
        EXPECT_EQ(pf->errorInfo->encoded, 1);
        ASSERT_EQ(pf->errorInfo->len, 2);
        EXPECT_EQ(hex(pf->errorInfo->ptr, 2), "0500");
        std::vector<QZcOIdType> id(pf->errorId.id, pf->errorId.id + pf->errorId.length);
        // The error identifier is taken from a global class. A local class has no arcs to give, so
        // a fixed identifier takes their place.
        std::vector<QZcOIdType> want = o == &withGlobal ? std::vector<QZcOIdType>(arcs, arcs + 6)
                                                         : std::vector<QZcOIdType>{1, 3, 6, 1, 4, 1, 59413};
        EXPECT_EQ(id, want);
        ems_free_error(&e);
    }
}

// Standard output of fn.
template <class Fn>
std::string stdoutOf(Fn fn) {
    // Text still buffered from before belongs to the real output; without this flush it would end
    // up in the file.
    std::fflush(stdout);
    char name[] = "/tmp/emsoutXXXXXX";
    int fd = mkstemp(name);
    int saved = dup(1);
    // Redirects the descriptor itself, so output that bypasses stdio is caught as well.
    dup2(fd, 1);
    fn();
    // What fn printed must reach the file before descriptor 1 is put back.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    char buf[4096];
    // Descriptor 1 was a duplicate of this one and shared its offset, which now stands behind the
    // text written.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd);
    unlink(name);
    return out;
}

// The log and trace records of the client's subsystem, from ports of their own.
class Recorded : public ::testing::Test {
protected:
    void SetUp() override {
        // No catalogue: every text is its built-in form.
        setenv("NLSPATH", "/nonexistent/%N", 1);
    }
    void onLog(set_of_32 classes) { ASSERT_GE(ntltest::facilityWithPort(true, QZE_SUBSYSTEM, classes), 0); }
    void onTrace(set_of_32 kinds) { ASSERT_GE(ntltest::facilityWithPort(false, QZE_SUBSYSTEM, kinds), 0); }
    // Reading takes the records away: the report test compares the records of one case at a time
    // and relies on finding none from the case before.
    static std::vector<std::string> data(bool log) {
        std::vector<std::string> out;
        for (const std::string& r : ntltest::drain(QZE_SUBSYSTEM, log)) out.push_back(ntltest::dataOf(r));
        return out;
    }
    static std::vector<std::string> logs() { return data(true); }
    static std::vector<std::string> traces() { return data(false); }
    // Reads 4 bytes in the machine's own order. Past the end it gives 0, so where 0 is the
    // expected value the size has to be checked as well.
    static uint32_t word(const std::string& d, size_t at) {
        uint32_t v = 0;
        if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
        return v;
    }
};

TEST_F(Recorded, ReportsPrintedInModeFiftyAndLoggedInEveryMode) {
    onLog(4);
    struct Case {
        int number, kind, status;
        const char* printed;
        std::vector<uint32_t> logged;  // message numbers of the log records
    };
    const std::string enoent = strerrordesc_np(ENOENT);
    // The kind and status select the second record: kind 3 gives 301 for -1122 but 302 for 7, kind
    // 1 gives 300 and kind 7 gives 305. Kind 6 prints 304 but logs the status itself, 213. Kind 0
    // with status 0 logs the message alone.
    const Case cases[] = {
        {200, 3, -1122,
         "Cannot open connection with Communications Services.  (QZe 200)\n\tCommunications Services error = "
         "-1122  (QZe301)\n\n\t",
         {200, 301}},
        {303, 3, 7, "QZcReceive() returned the following subsystem error  (QZe 303)\n\tQZcReceive() returned error 7 for "
                    "subsystem 3  (QZe302)\n\n\t",
         {303, 302}},
        {203, 1, ENOENT, "Cannot read Communications Services message.  (QZe 203)\n\terrno = 2  (QZe300)\n\n\t", {203, 300}},
        {211, 6, 213, "Communications Services cannot send event request.  (QZe 211)\n\tEvent Management Services error "
                      "= 213  (QZe304)\n\t\n\n",
         {211, 213}},
        {204, 7, 0, "", {204, 305}},
        {213, 0, 0, "A connection with the QZc API has been terminated.  (QZe 213)\n\t\n\t\n\n", {213}},
    };
    for (int mode : {0, 50}) {
        for (const Case& c : cases) {
            // A value unrelated to the reports, to show that reporting an error leaves the
            // caller's errno as it was.
            errno = EAGAIN;
            int rc = 0;
            std::string out = stdoutOf([&] { rc = ems_error(mode, 1, c.number, c.kind, c.status, ems_builtin_text(c.number)); });
            EXPECT_EQ(rc, c.number);
            EXPECT_EQ(errno, EAGAIN);
            if (mode == 0) {
                EXPECT_EQ(out, "") << c.number;
            } else {
                // Only the beginning is compared, because the texts that close a report may come
                // from the system or the subsystem. For message 204 the beginning is empty and its
                // text is checked after the loop.
                EXPECT_EQ(out.compare(0, std::strlen(c.printed), c.printed), 0) << out;
                EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
            }
            std::vector<uint32_t> numbers;
            for (const std::string& d : logs()) {
                EXPECT_EQ(word(d, 0), 0xFF4E0000u);
                EXPECT_EQ(word(d, 4), 1u);
                numbers.push_back(word(d, 8));
            }
            EXPECT_EQ(numbers, c.logged) << "mode " << mode << " message " << c.number;
        }
    }
    // The subsystem's and the system's own texts close the detailed reports.
    std::string out = stdoutOf([] { ems_error(50, 1, 203, 1, ENOENT, "x"); });
    EXPECT_NE(out.find("(QZe300)\n\n\t" + enoent + "\n\n"), std::string::npos) << out;
    out = stdoutOf([] { ems_error(50, 1, 204, 7, 0, "x"); });
    EXPECT_NE(out.find("SQL returned the following error  (QZe305)\n\n\tSQL was not compiled into this module\n\n"),
              std::string::npos)
        << out;
    // Mode 30 prints as well. The closing text is fetched from QZcStrErr, so the test does not
    // depend on its wording.
    out = stdoutOf([] { ems_error(30, 1, 303, 0, -1115, "x"); });
    EXPECT_NE(out.find(std::string("\n\t") + QZcStrErr(0, -1115) + "\n\n"), std::string::npos) << out;
}

TEST_F(Recorded, LogRecordBuffersAndTheLogInstance) {
    onLog(4);
    QZLogParm p[] = {{QZE_PARM_TEXT, "abc"}};
    // Zero means that no instance has been given yet. The first record stores a number here, and
    // passing it on puts the second record under the same one.
    uint16_t instance = 0;
    QZLog(4, QZE_SUBSYSTEM, 1, 301, 1, p, &instance);
    EXPECT_NE(instance, 0);
    uint16_t first = instance;
    int n = 17;
    QZLogParm q[] = {{QZE_PARM_INT, &n}, {QZE_PARM_TEXT, nullptr}};
    QZLog(4, QZE_SUBSYSTEM, 1, 300, 2, q, &instance);
    EXPECT_EQ(instance, first);
    std::vector<std::string> raw = ntltest::drain(QZE_SUBSYSTEM, true);
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(ntltest::headerOf(raw[0]).log_instance, first);
    EXPECT_EQ(ntltest::headerOf(raw[1]).log_instance, first);
    // 4 4 4 4, then type, length 4 and "abc\0" padded to 8.
    std::string d = ntltest::dataOf(raw[0]);
    // 16 bytes of head, 8 for type and length, 8 for the padded text.
    ASSERT_EQ(d.size(), 32u);
    EXPECT_EQ(word(d, 8), 301u);
    EXPECT_EQ(word(d, 12), 1u);
    EXPECT_EQ(word(d, 16), 102u);
    EXPECT_EQ(word(d, 20), 4u);
    EXPECT_EQ(std::string(d.data() + 24, 4), std::string("abc\0", 4));
    // An integer, and an empty text with length 0 and no bytes.
    d = ntltest::dataOf(raw[1]);
    // The integer takes 8 bytes for type and length and 4 padded to 8, so the next parameter
    // starts at 32. The null text is just its type and length.
    ASSERT_EQ(d.size(), 16u + 16u + 8u);
    EXPECT_EQ(word(d, 16), 101u);
    EXPECT_EQ(word(d, 20), 4u);
    EXPECT_EQ(word(d, 24), 17u);
    EXPECT_EQ(word(d, 32), 102u);
    EXPECT_EQ(word(d, 36), 0u);
}

TEST_F(Recorded, TraceHeaderWholeNamesAndParameters) {
    // The high bit lets the enter and leave records through, the lowest one the QZTrace call of
    // kind 1.
    onTrace(0x8000001);
    const std::string longName(200, 'n');
    ems_trace_enter("QZeCnvAddr()");
    ems_trace_leave(longName.c_str());
    int room = 343;
    QZcAddress addr{};
    addr.t = QZC_ADDR_LOCAL;
    addr.u.laddr = 9;
    QZTraceParm p[] = {{2007, QZE_PARM_INT, &room}, {2004, QZE_PARM_ADDRESS, &addr}, {2006, QZE_PARM_ATTRIBUTE, nullptr}};
    QZTrace(1, QZE_SUBSYSTEM, 1, 2000, "QZeCnvAddr()", 3, p);
    std::vector<std::string> t = traces();
    ASSERT_EQ(t.size(), 3u);
    // 16 bytes, 13 of the name, 3 of padding, the count and 0.
    ASSERT_EQ(t[0].size(), 40u);
    EXPECT_EQ(word(t[0], 0), 0xFF4E0000u);
    EXPECT_EQ(word(t[0], 8), 2009u);
    EXPECT_EQ(std::string(t[0].data() + 16), "QZeCnvAddr()");
    EXPECT_EQ(word(t[0], 32), 0u);
    // 200 letters and the terminator make 201 bytes, padded to 208.
    ASSERT_EQ(t[1].size(), 16u + 208u + 8u);
    EXPECT_EQ(word(t[1], 8), 2010u);
    EXPECT_EQ(std::string(t[1].data() + 16), longName);
    // The header, then id, type, L, 0 and the bytes padded to 8 for each.
    const std::string& d = t[2];
    ASSERT_GE(d.size(), 40u + 24u);
    EXPECT_EQ(word(d, 32), 3u);
    EXPECT_EQ(word(d, 40), 2007u);
    EXPECT_EQ(word(d, 44), 101u);
    EXPECT_EQ(word(d, 48), 4u);
    EXPECT_EQ(word(d, 56), 343u);
    // The first parameter starts at 40 and takes 16 bytes of head and 4 bytes padded to 8, so the
    // second starts at 64.
    size_t at = 64;
    EXPECT_EQ(word(d, at), 2004u);
    EXPECT_EQ(word(d, at + 4), 203u);
    uint32_t len = word(d, at + 8);
    // SEQUENCE { INTEGER 4, INTEGER 9 }
    ASSERT_EQ(len, 8u);
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(d.data() + at + 16), 8), "3006020104020109");
    at += 16 + 8;
    EXPECT_EQ(word(d, at), 2006u);
    EXPECT_EQ(word(d, at + 8), 0u);
    // A null parameter still has its 16-byte head, with length 0 and no bytes after it.
    EXPECT_EQ(d.size(), at + 16);
}

TEST_F(Recorded, NothingWrittenWhenOffOrWhileTheCallerFlagIsSet) {
    // Procedure trace on; the logging kind and every log class off.
    onTrace(0x8000000);
    QZLogParm p[] = {{QZE_PARM_TEXT, "abc"}};
    uint16_t instance = 0;
    QZLog(4, QZE_SUBSYSTEM, 1, 200, 1, p, &instance);
    // With the log class off nothing is written and no instance is given out.
    EXPECT_EQ(instance, 0);
    QZTrace(1, QZE_SUBSYSTEM, 1, 2000, "QZeCnvAddr()", 0, nullptr);
    // While this is set even the procedure trace, which is on, writes nothing. It is global, so it
    // must go back to 0 before the last call and for the tests that follow.
    qzed_trace_caller = 1;
    ems_trace_enter("f");
    ems_error(0, 1, 200, 0, 0, "x");
    qzed_trace_caller = 0;
    ems_trace_enter("g");
    // Only the last record is there.
    std::vector<std::string> t = traces();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(std::string(t[0].data() + 16), "g");
}

}  // namespace
