// zrpagerd for real on a pseudo-terminal line: socat makes the pair, the
// daemon opens one end, and a scripted modem and carrier (modem_peer.py) on
// the other writes what it was dialled and sent. The transcript and the
// delivery log must agree with the page queued.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "line_fixture.h"

namespace {

using pagertest::Page;
using pagertest::queue;

struct Case {
    const char* name;
    std::vector<Page> pages;
    const char* script;                  // modem_peer.py's JSON
    std::vector<std::string> transcript; // lines expected, in order
    std::vector<std::string> inLog;      // texts the delivery log holds
    std::vector<std::string> notInTranscript;
    const char* modemFile = "test.modem";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Delivery : public pagertest::LineFixture<::testing::TestWithParam<Case>> {};

TEST_P(Delivery, TranscriptAndLogAgreeWithTheQueuedPages) {
    const Case& c = GetParam();
    queue(c.pages);
    startPeer(c.script);
    const std::string log = dir_ + "/delivery.log";
    const qztest::RunResult run = qztest::runProgram({qztest::binPath("zrpagerd"), "-d", device_, "-o", log, "-m", c.modemFile}, "",
                                                     {"ZRPAGER_TIME_SCALE=5"}, 120000);
    const std::string out = qztest::readFile(log);
    ASSERT_EQ(0, run.exitCode()) << run.err << out;
    ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(dir_ + "/transcript").size() > 0 ||
                                                c.transcript.empty(); }, 10000));
    const std::string transcript = qztest::readFile(dir_ + "/transcript");
    size_t at = 0;
    for (const std::string& line : c.transcript) {
        const size_t found = transcript.find(line, at);
        ASSERT_NE(std::string::npos, found) << "no \"" << line << "\" after " << at << " in\n" << transcript << out;
        at = found + line.size();
    }
    for (const std::string& text : c.inLog) EXPECT_NE(std::string::npos, out.find(text)) << text << "\n" << out;
    for (const std::string& text : c.notInTranscript)
        EXPECT_EQ(std::string::npos, transcript.find(text)) << text << "\n" << transcript;
}

INSTANTIATE_TEST_SUITE_P(
    Line, Delivery,
    ::testing::Values(
        Case{"DirectTouchTones",
             {{"5551212", "5551212", "", "", "555-1212"}},
             "{}",
             {"tones 95551212", "tones 555*1212#"},
             {"SUCCEEDED (ID 1 Pri 3", "5551212: 555*1212"},
             {}},
        Case{"ShortNumberWithoutOutsideLine",
             {{"1234", "1234", "", "", "7"}},
             "{}",
             {"tones 1234", "tones 7#"},
             {"SUCCEEDED"},
             {"tones 91234"}},
        Case{"CarrierTouchTones",
             {{"4321@Metro", "4321", "", "Metro", "42"}},
             "{}",
             {"tones 95550199", "tones 4321#,42#"},
             {"SUCCEEDED"},
             {}},
        Case{"TapLogonWithPasswordAndChecksum",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{}",
             {"dial 95550100 CONNECT", "logon secret", "block 1234 abc 20? ok", "end"},
             {"SUCCEEDED", "1234@Metro: abc"},
             {}},
        Case{"NakThenAck",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"blocks\": [\"NAK\", \"ACK\"]}",
             {"block 1234 abc 20? ok", "block 1234 abc 20? ok", "end"},
             {"SUCCEEDED"},
             {}},
        Case{"RejectedWithTheCarriersText",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"blocks\": [\"RS\"]}",
             {"block 1234 abc 20? ok", "end"},
             {"Error: Carrier Metro said \"rejected\"", "Error: Carrier Metro rejected message or pager ID.",
              "FAILED"},
             {}},
        Case{"TwoTransactionsPerCallForThreePages",
             {{"1@Metro", "1", "1", "Metro", "one"},
              {"2@Metro", "2", "2", "Metro", "two"},
              {"3@Metro", "3", "3", "Metro", "three"}},
             "{}",
             {"dial 95550100 CONNECT", "block 1 one", "block 2 two", "end", "dial 95550100 CONNECT",
              "block 3 three", "end"},
             {"1@Metro: one", "2@Metro: two", "3@Metro: three"},
             {}},
        Case{"ControlBytesGoAsBlanks",
             {{"1234@Metro", "1234", "1234", "Metro", "a\033b"}},
             "{}",
             {"block 1234 a b"},
             {"SUCCEEDED"},
             {}},
        Case{"DirectInputLogonTextAndConfirmation",
             {{"4321@Direct", "4321", "4321", "Direct", "hello there"}},
             "{\"protocol\": \"text\"}",
             {"dial 95550200 CONNECT", "logon 4321", "text hello there", "end"},
             {"SUCCEEDED", "4321@Direct: hello there"},
             {}},
        Case{"NumericIdOnTheModemLine",
             {{"Bob", "777", "", "Direct", "12"}},
             "{\"protocol\": \"text\"}",
             {"dial 95550200 CONNECT", "logon 777", "text 12"},
             {"SUCCEEDED"},
             {"tones"}},
        Case{"ForcedDisconnectAtLogonCallsAgain",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"logon\": [\"EOT\"]}",
             {"dial 95550100 CONNECT", "logon secret", "dial 95550100 CONNECT", "logon secret", "block 1234 abc"},
             {"Error: Carrier Metro said \"closing\"", "Error: Carrier Metro forced a disconnect during logon.",
              "SUCCEEDED"},
             {}},
        Case{"ForcedDisconnectAtDeliveryCallsAgain",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"blocks\": [\"EOT\"]}",
             {"block 1234 abc", "dial 95550100 CONNECT", "block 1234 abc"},
             {"Error: Carrier Metro forced a disconnect during message delivery.", "SUCCEEDED"},
             {}},
        Case{"FiveFailedDialsSkipTheCarrierForTheNextPage",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}, {"5551212", "5551212", "", "", "1"}},
             "{\"dial\": [\"NO CARRIER\", \"NO CARRIER\", \"NO CARRIER\", \"NO CARRIER\", \"NO CARRIER\"]}",
             {"dial 95550100 NO CARRIER", "dial 95550100 NO CARRIER", "tones 95551212", "dial 95550100 CONNECT",
              "block 1234 abc"},
             {"Error: Data connection to carrier Metro at 95550100 failed after 5 retries.",
              "Error: Skipping messages to carrier Metro caused by 2 session connect tries.", "Tries 2)"},
             {}},
        Case{"UnknownProtocolNeverLogsOnAndIsDumpedInTheEnd",
             {{"9@Odd", "9", "9", "Odd", "abc"}},
             "{}",
             {"dial 95550300 CONNECT"},
             {"Protocol error on FOO", "Protocol not recognized: NOTKNOWN",
              "Error: Maximum logon attempts to carrier Odd exceeded.",
              "Error: Dumping messages to carrier Odd caused by 7 retry loops.", "DUMPED to zrpager.dumped"},
             {"block"}},
        Case{"RetryTimeRunOut",
             {{"5551212", "5551212", "", "", "1", 7201, 3}},
             "{}",
             {},
             {"Error: Retry time of 120 minutes exceeded", "DUMPED to zrpager.dumped"},
             {"tones"}},
        Case{"RetryTimeNotYetRunOutWithSecsAndTries",
             {{"5551212", "5551212", "", "", "1", 600, 2}},
             "{}",
             {"tones 95551212"},
             {"SUCCEEDED (ID 1 Pri 3 Secs 60", "Tries 3)"},
             {}},
        Case{"AlphanumericMessageForNumericAddressFails",
             {{"5551212", "5551212", "", "", "call me"}},
             "{}",
             {},
             {"Error: AlphaNumeric message for numeric address", "FAILED"},
             {"tones"}},
        Case{"PagerIdTooLongIsDumped",
             {{"1234567@Metro", "1234567", "1234567", "Metro", "abc"}},
             "{}",
             {},
             {"Error: Pager number 1234567 is too long for carrier's maximum of 6",
              "DUMPED to zrpager.dumped"},
             {"dial"}},
        Case{"EchoingModem",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"echo\": true}",
             {"dial 95550100 CONNECT", "block 1234 abc 20? ok"},
             {"SUCCEEDED"},
             {},
             "echo.modem"},
        Case{"LineNoiseAndBytesOneAtATime",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"noise\": true, \"slow\": true}",
             {"block 1234 abc 20? ok", "end"},
             {"SUCCEEDED"},
             {}},
        Case{"FiveNaksAreNoAnswer",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"blocks\": [\"NAK\", \"NAK\", \"NAK\", \"NAK\", \"NAK\"]}",
             {"block 1234 abc", "block 1234 abc", "block 1234 abc", "block 1234 abc", "block 1234 abc",
              "dial 95550100 CONNECT", "block 1234 abc"},
             {"Error: No response to block", "Error: Carrier Metro did not respond to message delivery.",
              "SUCCEEDED"},
             {}},
        Case{"NeverConfirmedIsQueuedAgainAndDumpedInTheEnd",
             {{"4321@Direct", "4321", "4321", "Direct", "hello"}},
             "{\"protocol\": \"text\", \"noconfirm\": true}",
             {"logon 4321", "text hello", "logon 4321", "text hello"},
             {"Error: Failed to receive comfirmation from carrier Direct after 6 retries.",
              "not confirmed; queued again", "Tries 8)",
              "Error: Dumping messages to carrier Direct caused by 7 retry loops.", "DUMPED to zrpager.dumped"},
             {}},
        Case{"EighthFailedCallDumpsTheCarriersPages",
             {{"1@Metro", "1", "1", "Metro", "one"}, {"2@Metro", "2", "2", "Metro", "two"}},
             "{\"dial_all\": \"NO CARRIER\"}",
             {"dial 95550100 NO CARRIER"},
             {"Error: Dumping messages to carrier Metro caused by 7 retry loops.", "1@Metro: one", "2@Metro: two",
              "DUMPED to zrpager.dumped (ID"},
             {"CONNECT"}},
        Case{"NumberThatIsNoNumberIsDumped",
             {{"555;ATH", "555;ATH", "", "", "12"}},
             "{}",
             {},
             {"Error: Invalid number 555;ATH", "DUMPED to zrpager.dumped"},
             {"ATH", "tones"}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
