// The modem routines on a pseudo-terminal in this process: the test holds
// the far end, writes what the modem answers before the call and reads
// what the routines sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nl_modem.h"
#include "qztest.h"

namespace {

// Time-outs that end the negative cases quickly; the answers wait in the
// line before each call, so the positive ones never need the time.
const int kLong = 100;  // seconds: one at this scale
const int kShort = 1;

std::string modemFile(const char* echo, const char* response) {
    return std::string("Name: test\nInit: ATZ\nCommand mode: +++\nTerminator: \\r\nDial: ATDT\nPause: W\n"
                       "Hash: H\nStar: S\nCommand mode char: ;\nHangup: ATH0\nResponse: ") +
           response + "\nConnect: CONNECT\nEcho: " + echo + "\n";
}

class Modem : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("ZRPAGER_TIME_SCALE", "1", 1); }
    void SetUp() override {
        char name[64];
        int slave = -1;
        ASSERT_EQ(0, openpty(&master_, &slave, name, nullptr, nullptr));
        close(slave);
        device_ = name + 5;  // under /dev
        dir_ = qztest::makeTempDir("modem");
        useModemFile("N", "OK");
        ASSERT_EQ(0, modem_open(device_.c_str(), "9600")) << name;
    }
    void TearDown() override {
        modem_close(__FILE__, __LINE__, "test");
        if (master_ >= 0) close(master_);
    }
    void useModemFile(const char* echo, const char* response) {
        qztest::writeFile(dir_ + "/m", modemFile(echo, response));
        ASSERT_EQ(0, modem_read((dir_ + "/m").c_str()));
    }
    void answer(const std::string& bytes) {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master_, bytes.data(), bytes.size()));
    }
    // What the routines sent so far.
    std::string sent() {
        std::string all;
        char buf[512];
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
        return all;
    }
    void drain() {
        char buf[512];
        while (modem_input(__FILE__, __LINE__, "test", buf, 511, "\\n", kShort) > 0) {
        }
    }
    int master_ = -1;
    std::string dir_, device_;
};

// Every occurrence of the text is found, also where a partial match began
// a byte earlier.
TEST_F(Modem, WaitForFindsTheTextWhereverItBegins) {
    struct Case {
        const char* input;
        const char* text;
        int result;
    } cases[] = {
        {"OOK", "OK", 0},
        {"aaab", "aab", 0},
        {"ababac", "abac", 0},
        {"xx\r\nOK\r\n", "OK\\r", 0},
        {"OKAY", "OK", 0},
        {"O K", "OK", 1},
        {"", "OK", 1},
    };
    for (const Case& c : cases) {
        answer(c.input);
        EXPECT_EQ(c.result, modem_waitfor(__FILE__, __LINE__, "test", c.text, c.result == 0 ? kLong : kShort))
            << c.input << " / " << c.text;
        drain();
    }
    EXPECT_EQ(-2, modem_waitfor(__FILE__, __LINE__, "test", "a\\q", kShort));
    EXPECT_EQ(-3, modem_waitfor(__FILE__, __LINE__, "test", nullptr, kShort));
}

TEST_F(Modem, ReadsALineOrUpToATerminator) {
    char buf[134];
    answer("OK\r\nnext");
    EXPECT_EQ(3, modem_get(__FILE__, __LINE__, "test", buf, 133, kLong));
    EXPECT_STREQ("OK\n", buf);
    answer("ab\004cd\r");
    EXPECT_EQ(7, modem_input(__FILE__, __LINE__, "test", buf, 133, "\004", kLong));
    EXPECT_STREQ("nextab\004", buf);
    EXPECT_EQ(3, modem_input(__FILE__, __LINE__, "test", buf, 133, "\\r", kLong));
    EXPECT_STREQ("cd\r", buf);
    answer("abcdef");
    EXPECT_EQ(4, modem_input(__FILE__, __LINE__, "test", buf, 4, "\\r", kLong)) << "the count bounds the read";
    EXPECT_EQ(-2, modem_input(__FILE__, __LINE__, "test", buf, 4, "\\q", kShort));
    EXPECT_EQ(-3, modem_input(__FILE__, __LINE__, "test", buf, 4, nullptr, kShort));
    // Nothing within the time is no error: what arrived, here nothing.
    drain();
    EXPECT_EQ(0, modem_get(__FILE__, __LINE__, "test", buf, 133, kShort));
}

TEST_F(Modem, DialsWithTheModemsCharactersAndReadsTheAnswer) {
    struct Case {
        const char* echo;
        const char* answers;
        int result;
    } cases[] = {
        {"N", "CONNECT 9600\r\n", 0},
        {"N", "ATDT1W2H3S4W5x\r\nCONNECT 9600\r\n", 1},
        {"Y", "ATDT1W2H3S4W5x\r\nCONNECT 9600\r\n", 0},
        {"Y", "ATDT1W2H3S4W5x\r\nNO CARRIER\r\n", 1},
        {"N", "NO CARRIER\r\n", 1},
    };
    for (const Case& c : cases) {
        useModemFile(c.echo, "OK");
        drain();
        sent();
        answer(c.answers);
        EXPECT_EQ(c.result, modem_dial(__FILE__, __LINE__, "test", "1P2#3*4p5x")) << c.echo << " " << c.answers;
        EXPECT_EQ("ATDT1W2H3S4W5x\r", sent());
    }
    useModemFile("N", "OK");
    drain();
    answer("OK\r\n");
    EXPECT_EQ(0, modem_dial_cm("555"));
    EXPECT_EQ("ATDT555;\r", sent());
}

// An empty expected answer accepts any answer, also none at all.
TEST_F(Modem, AnEmptyValidResponseAcceptsEveryAnswer) {
    useModemFile("N", "");
    drain();
    EXPECT_EQ(0, modem_init(__FILE__, __LINE__, "test"));
    EXPECT_EQ("ATZ\r", sent());
    answer("ERROR\r\n");
    EXPECT_EQ(0, modem_hangup());
    EXPECT_EQ("ATH0\r", sent());
    useModemFile("N", "OK");
    drain();
    answer("ERROR\r\nERROR\r\nERROR\r\n");
    EXPECT_EQ(1, modem_init(__FILE__, __LINE__, "test"));
    EXPECT_EQ("ATZ\rATZ\rATZ\r", sent()) << "three attempts";
}

TEST_F(Modem, SetsTheLineOrNamesTheBadValue) {
    struct Case {
        const char* baud;
        char parity;
        int data;
        int stop;
        int result;
    } cases[] = {
        {"9600", 'N', 8, 1, 0}, {"9600", 'e', 8, 1, 5}, {"9600", 'N', 9, 1, 4}, {"9601", 'N', 8, 1, 2},
        {"", 'N', 8, 1, 2},     {nullptr, 'N', 8, 1, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, modem_setchars(c.baud, c.parity, c.data, c.stop, 1))
            << (c.baud != nullptr ? c.baud : "null") << c.parity << c.data << c.stop;
    // A pseudo-terminal keeps eight bits without parity whatever it is
    // told: what was written shows in the trace of the settings.
    modem_debug = 1;
    testing::internal::CaptureStdout();
    const int r = modem_setchars("2400", 'O', 7, 0, 1);
    modem_debug = 0;
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, r) << trace;
    EXPECT_NE(std::string::npos, trace.find("SET termio data")) << trace;
    EXPECT_NE(std::string::npos, trace.find("(BAUD=0xb B2400 CS7 CSTOPB CREAD PARENB PARODD HUPCL CLOCAL )")) << trace;
    EXPECT_NE(std::string::npos, trace.find("IGNPAR ISTRIP IXON IXOFF )")) << trace;
    termios t{};
    ASSERT_EQ(0, tcgetattr(modem_fd(), &t));
    EXPECT_NE(0u, t.c_cflag & CSTOPB) << "stop bits 0 are two";
    EXPECT_EQ(B2400, cfgetospeed(&t));
    EXPECT_NE(0u, t.c_iflag & IXON);
}

// A second process that opens the line waits for the lock of the call in
// progress and has the line once that call closed it.
TEST_F(Modem, AnotherProcessWaitsForTheLineUntilItIsClosed) {
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(modem_open(device_.c_str(), "9600") == 0 ? 0 : 1);
    ASSERT_TRUE(qztest::waitForLockWaiter(other, 30000)) << "the second open did not wait for the lock";
    EXPECT_EQ(0, modem_close(__FILE__, __LINE__, "test"));
    const int status = qztest::waitExit(other, 30000);
    ASSERT_NE(-1, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
