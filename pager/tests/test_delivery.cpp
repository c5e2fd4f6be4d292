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
#include <regex>
#include <string>
#include <vector>

#include "line_fixture.h"
#include "pager_exit.h"

namespace {

using pagertest::Page;
using pagertest::queue;

// A fixed path shared by the cases, not one in the test's own directory, so what one case leaves
// there the next would see.
const char kDumpFile[] = "/usr/QZ/log/zrpager.dumped";

// One delivery from queue to line. The three kinds of evidence are checked differently: transcript
// and dump lines in order, log texts in whatever order they come, and the unwanted texts by their
// absence.
struct Case {
    const char* name;
    // A page is given by position. The first field is the address as queued, the fourth the
    // carrier, left empty for a number dialled directly, and the fifth the message. Two numbers
    // may follow: seconds already spent in the queue and tries already made. RetryTimeRunOut gives
    // 7201 seconds, one more than the 120 minutes (7200 seconds) that its log text names, so that
    // page is dumped without a dial.
    std::vector<Page> pages;
    // An empty object leaves the peer to its normal answers; the keys make it depart from them. A
    // list such as blocks is used up answer by answer, whereas blocks_all and dial_all hold for
    // the whole run.
    const char* script;                  // modem_peer.py's JSON
    // Parts of lines are enough here, and other lines may stand between them. DirectTouchTones
    // shows how digits change on the way: 5551212 is dialled with a 9 in front as 95551212, and
    // the message 555-1212 is sent as 555*1212#, the hyphen turned into a star and a hash added.
    // The four-digit number 1234 gets no 9.
    std::vector<std::string> transcript; // lines expected, in order
    // A text may stop in the middle of a value. "Secs 60" fits a page queued with 600 seconds even
    // when the run adds a few, since 600 to 609 all begin that way.
    std::vector<std::string> inLog;      // texts the delivery log holds
    std::vector<std::string> notInTranscript;
    // An empty list is a claim too: the test then requires that nothing was dumped. This is how a
    // row with FAILED is told from one whose page went to the dump file.
    std::vector<std::string> inDump = {};  // lines zrpager.dumped holds, in order
    const char* modemFile = "test.modem";
    // Passed to the daemon through its environment. A row that names a scale must give the dump
    // lines and the modem file as well, since the fields are filled by position.
    const char* scale = "5";  // ZRPAGER_TIME_SCALE
};

// Shows a failing row by its name. GoogleTest looks for this in the namespace of Case, so the two
// must stay together.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The fixture is wrapped around TestWithParam, so one class gives the test both its row, through
// GetParam, and the line: dir_, device_ and startPeer.
class Delivery : public pagertest::LineFixture<::testing::TestWithParam<Case>> {};

// The daemon is run to its end before anything is compared. It must leave with 0 even in rows
// whose page fails or is dumped: an undelivered page is an outcome, not a failure of the daemon.
TEST_P(Delivery, TranscriptAndLogAgreeWithTheQueuedPages) {
    const Case& c = GetParam();
    // Removes what an earlier case dumped, which would otherwise be taken for this one's. If there
    // is no such file, unlink just fails and nothing is lost.
    unlink(kDumpFile);
    // The pages must be waiting before the daemon starts, as some rows depend on how they are
    // grouped. Three pages for Metro, for example, go as two in the first call and one in a
    // second.
    queue(c.pages);
    // The peer has to be on the line before the daemon opens the other end and starts talking to
    // the modem.
    startPeer(c.script);
    const std::string log = dir_ + "/delivery.log";
    // The call comes back when the daemon has ended, so the log read next is complete. The long
    // limit leaves room for rows that redial through seven retry loops.
    const qztest::RunResult run = qztest::runProgram({qztest::binPath("zrpagerd"), "-d", device_, "-o", log, "-m", c.modemFile}, "",
                                                     {std::string("ZRPAGER_TIME_SCALE=") + c.scale}, 240000);
    const std::string out = qztest::readFile(log);
    // A daemon that ended badly makes the comparisons below pointless, so the test stops here and
    // shows its standard error and log.
    ASSERT_EQ(0, run.exitCode()) << run.err << out;
    // The peer is a process of its own and may write its transcript a little after the daemon has
    // gone. Rows that expect no lines do not wait, since for them the file may stay empty.
    ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(dir_ + "/transcript").size() > 0 ||
                                                c.transcript.empty(); }, 10000));
    const std::string transcript = qztest::readFile(dir_ + "/transcript");
    // The search goes on from here, behind the last match. A line listed twice must therefore
    // occur twice: NakThenAck asks for two equal blocks, and a single one would satisfy the first
    // entry and fail the second.
    size_t at = 0;
    for (const std::string& line : c.transcript) {
        const size_t found = transcript.find(line, at);
        ASSERT_NE(std::string::npos, found) << "no \"" << line << "\" after " << at << " in\n" << transcript << out;
        // Stepping over the whole match, not just its first byte, keeps two entries from sharing
        // the same text.
        at = found + line.size();
    }
    for (const std::string& text : c.inLog) EXPECT_NE(std::string::npos, out.find(text)) << text << "\n" << out;
    // An entry may run over a line end. NakAtLogonWaitsForTheGoAheadThenLogsOnAgain forbids a
    // connected dial followed directly by another dial, which shows that the second logon was made
    // in the same call.
    for (const std::string& text : c.notInTranscript)
        EXPECT_EQ(std::string::npos, transcript.find(text)) << text << "\n" << transcript;
    // A run that dumps nothing need not make the file, so a missing file is read as an empty one.
    const std::string dumped = access(kDumpFile, F_OK) == 0 ? qztest::readFile(kDumpFile) : "";
    // The dump file is a text of its own, so its search starts again from the beginning. Its
    // entries hold the reason and, on the next line, the page written as pagesend arguments.
    at = 0;
    for (const std::string& line : c.inDump) {
        const size_t found = dumped.find(line, at);
        ASSERT_NE(std::string::npos, found) << "no \"" << line << "\" in the dump file\n" << dumped;
        at = found + line.size();
    }
    // Catches a page that was dumped without the row saying so, even if its transcript and log
    // lines were found.
    if (c.inDump.empty()) {
        EXPECT_EQ("", dumped);
    }
}

// The "20?" in the block lines is the TAP checksum, the sum of the bytes from STX to ETX. For 1234
// and abc that is 2 + 202 + 13 + 294 + 13 + 3 = 527, or hex 20F; adding hex 30 to each of the
// three digits gives 2, 0 and ?. A changed pager ID or message needs a new one. Row names must be
// unique and made of letters and digits, as they become test names.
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
        Case{"NakAtLogonWaitsForTheGoAheadThenLogsOnAgain",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"logon\": [\"NAK\"]}",
             {"dial 95550100 CONNECT", "logon secret", "logon secret", "block 1234 abc 20? ok"},
             {"Error: Message go-ahead not received from carrier Metro.", "SUCCEEDED"},
             {"dial 95550100 CONNECT\ndial"}},
        Case{"CallsBrokenAfterTheLogonCountAsFailedDials",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}, {"5551212", "5551212", "", "", "1"}},
             "{\"blocks_all\": \"EOT\"}",
             {"block 1234 abc", "block 1234 abc", "block 1234 abc", "block 1234 abc", "block 1234 abc",
              "tones 95551212", "block 1234 abc"},
             {"Error: Skipping messages to carrier Metro caused by 2 session connect tries.",
              "Error: Dumping messages to carrier Metro caused by 7 retry loops.", "SUCCEEDED (ID 2 "},
             {"acked"},
             {" - Excessive carrier session connect failures\n-p 3 1234@Metro abc\n"},
             "test.modem",
             "3"},
        Case{"EndOfCallAnsweredWithRs",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"end_rs\": true}",
             {"block 1234 abc 20? ok", "end"},
             {"Error: Carrier Metro responded with 'data unnacceptable because of content'.", "SUCCEEDED"},
             {}},
        Case{"EndOfCallNotAnswered",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"hold_end\": true}",
             {"block 1234 abc 20? ok", "end"},
             {"Error: Carrier Metro did not respond to end of transactions.", "SUCCEEDED"},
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
             {"block"},
             {" - Excessive carrier session connect failures\n-p 3 9@Odd abc\n"}},
        Case{"RetryTimeRunOut",
             {{"5551212", "5551212", "", "", "1", 7201, 3}},
             "{}",
             {},
             {"Error: Retry time of 120 minutes exceeded", "DUMPED to zrpager.dumped"},
             {"tones"},
             {" - Retry time exceeded\n-p 3 5551212 1\n"}},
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
             {"dial"},
             {" - Pager number is too long for carrier\n-p 3 1234567@Metro abc\n"}},
        Case{"EchoingModem",
             {{"1234@Metro", "1234", "1234", "Metro", "abc"}},
             "{\"echo\": true}",
             {"dial 95550100 CONNECT", "block 1234 abc 20? ok"},
             {"SUCCEEDED"},
             {},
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
             {},
             {" - Excessive carrier session connect failures\n-p 3 4321@Direct hello\n"}},
        Case{"EighthFailedCallDumpsTheCarriersPages",
             {{"1@Metro", "1", "1", "Metro", "one"}, {"2@Metro", "2", "2", "Metro", "two"}},
             "{\"dial_all\": \"NO CARRIER\"}",
             {"dial 95550100 NO CARRIER"},
             {"Error: Dumping messages to carrier Metro caused by 7 retry loops.", "1@Metro: one", "2@Metro: two",
              "DUMPED to zrpager.dumped (ID"},
             {"CONNECT"},
             // The page in hand goes back behind the other after each failed
             // call, so the other is in hand at the eighth.
             {" - Excessive carrier session connect failures\n-p 3 2@Metro two\n",
              " - Excessive carrier session connect failures\n-p 3 1@Metro one\n"}},
        Case{"NumberThatIsNoNumberIsDumped",
             {{"555;ATH", "555;ATH", "", "", "12"}},
             "{}",
             {},
             {"Error: Invalid number 555;ATH", "DUMPED to zrpager.dumped"},
             {"ATH", "tones"},
             {" - Invalid number\n-p 3 555;ATH 12\n"}},
        Case{"TapLogonWithoutPassword",
             {{"77@Plain", "77", "77", "Plain", "hi"}},
             "{}",
             {"dial 95550500 CONNECT", "logon \n", "block 77 hi", "end"},
             {"SUCCEEDED", "77@Plain: hi"},
             {"logon secret"}},
        Case{"IxoIsOfTheTapFamily",
             {{"55@Ixo", "55", "55", "Ixo", "hey"}},
             "{}",
             {"dial 95550600 CONNECT", "logon pw", "block 55 hey", "acked", "end"},
             {"SUCCEEDED", "55@Ixo: hey"},
             {"text "}},
        Case{"PaknetChosenByItsNameLogsOnWithoutPrompt",
             {{"4321@Pak", "4321", "4321", "Pak", "hello"}},
             "{\"protocol\": \"text\", \"accepted\": \"Ready\"}",
             {"dial 95550400 CONNECT", "logon 4321", "text hello", "end"},
             {"SUCCEEDED", "4321@Pak: hello"},
             {"block"}},
        Case{"DirectDialFailsAndIsDumped",
             {{"5551212", "5551212", "", "", "555-1212"}},
             "{\"tones\": [\"ERROR\"]}",
             {"tones 95551212 ERROR"},
             {"Error: Cannot dial direct pager #(95551212).", "DUMPED to zrpager.dumped"},
             {"tones 555*1212#"},
             {" - Cannot dial direct pager #\n-p 3 5551212 555*1212\n"}},
        Case{"MessageDialFailsAndIsLoggedFailed",
             {{"5551212", "5551212", "", "", "42"}},
             "{\"tones\": [\"OK\", \"ERROR\"]}",
             {"tones 95551212 OK", "tones 42# ERROR"},
             {"Error: Cannot dial message (42#).", "FAILED (ID 1", "5551212: 42"},
             {}},
        Case{"CarrierDtmfDialFailsDumpsTheCarriersTouchTonePages",
             {{"4321@Metro", "4321", "", "Metro", "42"},
              {"4322@Metro", "4322", "", "Metro", "43"},
              {"5551212", "5551212", "", "", "1"}},
             "{\"tones\": [\"ERROR\"]}",
             {"tones 95550199 ERROR", "tones 95551212 OK", "tones 1# OK"},
             {"Error: Cannot dial carrier Metro's DTMF #(95550199).", "4321@Metro: 42", "4322@Metro: 43",
              "SUCCEEDED (ID 3"},
             {"tones 4321", "tones 4322"},
             {" - Cannot dial carrier's DTMF #\n-p 3 -n 4321@Metro 42\n",
              " - Cannot dial carrier's DTMF #\n-p 3 -n 4322@Metro 43\n"}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Uses the same line fixture without parameters, as there is one scenario to follow.
class Trace : public pagertest::LineFixture<::testing::Test> {};

// With -v every modem operation is traced in the delivery log: the calls
// with their callers, the bytes each way in visible form, the settings
// read and written flag by flag. Without it, none of that.
TEST_F(Trace, VerboseTracesEveryModemOperation) {
    // The address, message and carrier chosen here are written into the patterns below, down to
    // the checksum, so a change to this page must be made there too.
    pagertest::queue({{"1234@Metro", "1234", "1234", "Metro", "abc"}});
    startPeer("{}");
    const std::string log = dir_ + "/delivery.log";
    // No -m is given, unlike in the Delivery rows, so the modem file is the one the daemon takes
    // by itself; the patterns expect it to be named "scripted modem".
    const qztest::RunResult run = qztest::runProgram({qztest::binPath("zrpagerd"), "-v", "-d", device_, "-o", log}, "",
                                                     {"ZRPAGER_TIME_SCALE=5"}, 120000);
    const std::string out = qztest::readFile(log);
    ASSERT_EQ(0, run.exitCode()) << run.err << out;
    // Regular expressions in the order of the run: queue, modem file, opening, settings, dial,
    // logon, block, hang-up. Numbers in brackets are matched as four digits of whatever value, so
    // edits that shift them do no harm until one has three or five. The settings are pinned more
    // tightly: B9600 is octal 15 on Linux, hence 0xd, and the line is first set with CS5, whose
    // bits are zero, before modem_setchars brings it to CS8.
    const char* const inOrder[] = {
        // The queue's trace comes with -v too.
        R"( zrpager\[\d{4}\]                      calling page_q_first\(\)\n)",
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d  zrpager\[\d{4}\]                      calling page_q_del\(1\)\n)",
        R"(Modem Characteristics:\n\tName:  scripted modem\n\tInit: ATZ\n\tCommand mode: \+\+\+\tCommand terminator: 0x0D\n)",
        R"(   modem\[\d{4}\]     modem_open\([^,]+,9600\)\n)",
        R"(------------    MODEM\[\d{4}\] GET termio data -------------------------------------\n c_iflag=0x[0-9a-f]{8} \(0[0-7]{12}\) \()",
        R"(------------    MODEM\[\d{4}\] SET termio data -------------------------------------\n c_iflag=0x00000001 \(0000000000001\) \(IGNBRK \)\n c_oflag=0x00000000 \(0000000000000\) \(\)\n c_cflag=0x[0-9a-f]{8} \(0[0-7]{12}\) \(BAUD=0xd B9600 CS5 CREAD HUPCL CLOCAL \)\n c_lflag=0x00000000 \(0000000000000\) \(\)\n c_cc\[\]=[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ -  [0-9a-f ]+-  [0-9a-f ]+-  [0-9a-f ]+\n-{76}\n\n)",
        R"(   modem\[\d{4}\] modem_setchars\(baud=9600 parity=N data=8 stop=1 flow=1\)\n)",
        R"(c_iflag=0x[0-9a-f]{8} \(0[0-7]{12}\) \(IGNBRK IGNPAR ISTRIP IXON IXOFF \)\n)",
        R"(BAUD=0xd B9600 CS8 CREAD HUPCL CLOCAL \)\n)",
        R"(   modem\[\d{4}\] [ A-Za-z_]{14}\[\d{4}\] calling modem_init\(\)\n)",
        R"(   modem\[\d{4}\]     modem_init\[\d{4}\] calling PUTS\(\d+\)      txd->ATZ<CR><       \(sent\)\n)",
        R"(   modem\[\d{4}\]     modem_init\[\d{4}\] calling GET          rxd->OK<CR><LF><     \(3 bytes\)\n)",
        R"(   modem\[\d{4}\]       do_alpha\[\d{4}\] calling modem_dial\(95550100\)\n)",
        R"(calling PUTS\(\d+\)      txd->ATDT95550100<CR><       \(sent\)\n)",
        R"(calling GET          rxd->CONNECT<CR><LF><     \(8 bytes\)\n)",
        R"(\[\d{4}\] calling PUTC\(\d+\)      txd-><CR><      \(sent\)\n)",
        R"(calling WAITFOR\('ID=',3\) rxd->ID=<     \(3 bytes\)\n)",
        R"(calling PUTS\(\d+\)      txd-><ESC>PG1<       \(sent\)\n)",
        R"(calling PUTS\(\d+\)      txd->secret<       \(sent\)\n)",
        R"(calling INPUT\(<CR>\)  rxd->110 1\.8<CR><     \(8 bytes\)\n)",
        R"(calling INPUT\(<CR>\)  rxd-><ACK><CR><     \(2 bytes\)\n)",
        R"(calling PUTS\(\d+\)      txd-><STX>1234<CR>abc<CR><ETX>20\?<CR><       \(sent\)\n)",
        R"( SUCCEEDED \(ID 1 )",
        R"(calling INPUT\(<EOT><CR>\)  rxd->)",
        R"(   modem\[\d{4}\] [ A-Za-z_]{14}\[\d{4}\] calling modem_drop_dtr\(\)\n)",
        R"(   modem\[\d{4}\] [ A-Za-z_]{14}\[\d{4}\] calling modem_raise_dtr\(\)\n)",
        R"(   modem\[\d{4}\] [ A-Za-z_]{14}\[\d{4}\] calling modem_close\(\)\n------------    MODEM\[\d{4}\] SET termio data)",
    };
    // Counts from the start of the whole log, while the matches below are found in the part that
    // is left.
    size_t at = 0;
    for (const char* pattern : inOrder) {
        std::smatch m;
        // A named copy is needed: the match keeps iterators into the string it searched, and
        // regex_search does not accept a temporary one.
        const std::string rest = out.substr(at);
        ASSERT_TRUE(std::regex_search(rest, m, std::regex(pattern))) << "no /" << pattern << "/ after " << at << " in\n" << out;
        // The match position is relative to the remaining part, so it is added to the old offset.
        // From 100, a match at 20 with length 5 moves on to 125, and the next pattern must be
        // found from there.
        at += static_cast<size_t>(m.position(0) + m.length(0));
    }

    // The same delivery without -v: no trace line.
    pagertest::queue({{"1234@Metro", "1234", "1234", "Metro", "again"}});
    // A log of its own, so that the traces of the first run cannot be found in it.
    const std::string quietLog = dir_ + "/quiet.log";
    const qztest::RunResult quiet = qztest::runProgram({qztest::binPath("zrpagerd"), "-d", device_, "-o", quietLog}, "",
                                                       {"ZRPAGER_TIME_SCALE=5"}, 120000);
    const std::string q = qztest::readFile(quietLog);
    ASSERT_EQ(0, quiet.exitCode()) << q;
    // Checked before the absences, because a run that delivered nothing could lack trace lines for
    // the wrong reason.
    EXPECT_NE(std::string::npos, q.find("SUCCEEDED")) << q;
    // The bracket is part of the text, so this looks for the prefix of a trace line; the bare word
    // modem may still occur in the log.
    EXPECT_EQ(std::string::npos, q.find("modem[")) << q;
    EXPECT_EQ(std::string::npos, q.find("termio")) << q;
}

}  // namespace

namespace {

// Has the same line as the other fixtures, but here the daemon is expected to end before a
// delivery.
class SetUpFailure : public pagertest::LineFixture<::testing::Test> {};

// A line that is not set or cannot be opened ends the daemon, with a status
// that says so, before it takes the page; a modem file that cannot be read
// or a modem that never answers ends it with the page back and a try
// counted, for the next run.
TEST_F(SetUpFailure, EndsTheDaemonWithThePageBackAndATryCounted) {
    // The peer answers the modem's initialisation with ERROR. This decides the last two rows; the
    // others fail earlier, at the device or at the modem file.
    startPeer("{\"init\": \"ERROR\"}");
    // The rows pair a cause with the page's kind, because touch tones and carrier calls reach the
    // modem by different ways and even word the modem file's message differently: "of modem file"
    // in one, "in modem file" in the other.
    struct Case {
        const char* name;
        pagertest::Page page;
        std::vector<std::string> args;  // after -o
        // Held as a std::string because one row builds it from the program's path, which is not
        // known until the test runs.
        std::string logged;             // in its log or on standard error
        // 255 is what a parent process sees of an exit status of -1, since the low eight bits are
        // kept. The device and modem failures have named codes from pager_exit.h.
        int exitCode;
        // Also tells how far the daemon got: 0 for the device rows, where the page was not taken,
        // and 1 for those in which it was taken and put back.
        int tries;
    } cases[] = {
        {"no device, touch tones", {"5551212", "5551212", "", "", "1"}, {"-d", "no-such-line"},
         "Error(" + qztest::binPath("zrpagerd") + "): Cannot open the paging device /dev/no-such-line: No such file or directory.\n",
         PAGER_EXIT_DEVICE, 0},
        {"no device, carrier", {"1234@Metro", "1234", "1234", "Metro", "abc"}, {"-d", "no-such-line"},
         "Cannot open the paging device /dev/no-such-line: No such file or directory.\n", PAGER_EXIT_DEVICE, 0},
        {"a device out of /dev", {"1234@Metro", "1234", "1234", "Metro", "abc"}, {"-d", "../tmp/x"},
         "Cannot open the paging device /dev/../tmp/x: not a device under /dev.\n", PAGER_EXIT_DEVICE, 0},
        {"no device set", {"1234@Metro", "1234", "1234", "Metro", "abc"}, {"-d", "none"},
         "No paging device is set: name the modem's device under /dev as Default Device in /usr/QZ/conf/zrpager.config.\n",
         PAGER_EXIT_NO_DEVICE, 0},
        {"no modem file, touch tones", {"5551212", "5551212", "", "", "1"}, {"-m", "missing.modem"},
         "Error: Problem at line -1 of modem file /usr/QZ/conf/missing.modem.\n", 255, 1},
        {"no modem file, carrier tones", {"4321@Metro", "4321", "", "Metro", "42"}, {"-m", "missing.modem"},
         "Error: Problem at line -1 in modem file /usr/QZ/conf/missing.modem.\n", 255, 1},
        {"no modem file, carrier", {"1234@Metro", "1234", "1234", "Metro", "abc"}, {"-m", "missing.modem"},
         "Error: Problem at line -1 in modem file /usr/QZ/conf/missing.modem.\n", 255, 1},
        {"modem never initialised", {"5551212", "5551212", "", "", "1"}, {"-d", device_},
         "Error: Cannot initialize modem after 5 retries.\n", PAGER_EXIT_NO_MODEM, 1},
        {"modem never initialised, carrier", {"1234@Metro", "1234", "1234", "Metro", "abc"}, {"-d", device_},
         "Error: Cannot initialize modem after 5 retries.\n", PAGER_EXIT_NO_MODEM, 1},
    };
    // The test keeps its own hold on the queue through the whole loop, so that it can look at the
    // page a run left behind and take it out.
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    ASSERT_NE(nullptr, q);
    for (const Case& c : cases) {
        // One page per row, put into a queue that the row before has emptied, so whatever is found
        // afterwards belongs to this row.
        pagertest::queue({c.page});
        const std::string log = dir_ + "/setup.log";
        // The same log name serves the whole loop; removing it means that a text found later was
        // written by this row's run.
        unlink(log.c_str());
        std::vector<std::string> argv = {qztest::binPath("zrpagerd"), "-o", log};
        // Rows that do not start with -d are about the modem file and need a line that can be
        // opened, so they get the fixture's device. A row with missing.modem thus runs with -o, -d
        // and -m, while the device rows keep the name they bring.
        if (c.args[0] != "-d") argv.insert(argv.end(), {"-d", device_});
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const qztest::RunResult run = qztest::runProgram(argv, "", {"ZRPAGER_TIME_SCALE=5"}, 120000);
        // Joined because a failure may be reported in the log or on standard error, and the rows
        // do not say which.
        const std::string out = qztest::readFile(log) + run.err;
        EXPECT_EQ(c.exitCode, run.exitCode()) << c.name << "\n" << out;
        EXPECT_NE(std::string::npos, out.find(c.logged)) << c.name << "\n" << out;
        EXPECT_EQ(std::string::npos, out.find("SUCCEEDED")) << c.name;
        // A null pointer means that the page was taken and not put back. The test stops there,
        // since the lines below read through the pointer.
        PAGE_Q_ENTRY* back = page_q_first(__LINE__, "test", q);
        ASSERT_NE(nullptr, back) << c.name << ": the page is lost";
        EXPECT_STREQ(c.page.person, back->person) << c.name;
        EXPECT_EQ(c.tries, back->tries) << c.name;
        // The time of first queueing is set when a try has been counted and is still zero when
        // none has, so the two must agree in both directions.
        EXPECT_EQ(c.tries != 0, back->first_queued != 0) << c.name;
        // Empties the queue for the next row. It also lets the line below see a second copy, which
        // a page put back twice would leave.
        page_q_del(__LINE__, "test", q, back->id);
        EXPECT_EQ(nullptr, page_q_first(__LINE__, "test", q)) << c.name << ": one page only";
    }
    // Done after the last row, since the loop uses q until then; a queue left behind would be met
    // by whatever test runs next.
    page_q_destroy(q);
}

}  // namespace
