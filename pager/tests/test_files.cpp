// The pager's files as tables: the carriers, defaults and protocols files
// and the modem file, read by their readers from private copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "nl_modem.h"
#include "pager_config.h"
#include "qztest.h"

namespace {

const char kCarrier[] =
    "Carrier: Metro\n"
    "Modem phone #: 5550100\n"
    "Numeric IDs accepted on modem line: N\n"
    "DTMF phone #: 5550199\n"
    "Max. message length: 80\n"
    "Max. digits in alphanumeric pager #: 6\n"
    "Max. blocks/transaction: 1\n"
    "Max. transactions/call: 2\n"
    "Baud rate: 9600\n"
    "Parity: N\n"
    "Data bits: 8\n"
    "Stop bits: 1\n"
    "Password: secret\n"
    "Protocol: TAP\n";

// Changes the first occurrence only. When the line isn't found the text comes back as it was, so a
// case must spell it just as the base text does.
std::string replaced(std::string text, const std::string& line, const std::string& by) {
    const size_t at = text.find(line);
    if (at != std::string::npos) text.replace(at, line.size(), by);
    return text;
}

// One carriers file and what reading it must give. The result is separate from the message, since
// a warning may come with either: an unknown tag gives 1, a duplicate one 0.
struct CarrierCase {
    const char* name;
    std::string text;
    int result;
    const char* message;  // in the reader's output ("" for none)
    const char* carrier;  // a carrier that must be in the list, or ""
};

// Has gtest show a failing case by its name instead of by the bytes of the struct.
void PrintTo(const CarrierCase& c, std::ostream* os) { *os << c.name; }

class CarriersFile : public ::testing::TestWithParam<CarrierCase> {};

// Runs one case from the table through readCarriers. A case without a message asserts silence, so
// a stray warning on a good file fails it too.
TEST_P(CarriersFile, ReadsOrRefusesWithItsMessage) {
    const CarrierCase& c = GetParam();
    const std::string path = qztest::makeTempDir("carriers") + "/zr.carriers";
    qztest::writeFile(path, c.text);
    NameList* l = nameListCreate();
    testing::internal::CaptureStdout();
    const int r = readCarriers(l, path.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.result, r) << out;
    if (*c.message) {
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    } else {
        EXPECT_EQ("", out);
    }
    if (*c.carrier) {
        // The lookup ignores case: the whole file says Metro and is found as metro.
        EXPECT_NE(nullptr, nameListFind(l, c.carrier)) << out;
    }
    // The list doesn't free the records it holds, so they are released one by one while it can
    // still be walked, and the list itself goes last.
    nameListWalk(l, [](void* d) {
        free(d);
        return 0;
    });
    nameListDestroy(l);
}

// The cases come in contrasts. A comment of 1100 characters is dropped, but a tag line that long
// is an error. An empty password counts as given, a missing one does not. An unknown tag ahead of
// the first carrier spoils the carrier after it. In LastLineWithoutNewline, sizeof kCarrier - 2
// leaves out the terminating null and the final newline. The names become parts of test names, so
// they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, CarriersFile,
    ::testing::Values(
        CarrierCase{"Whole", kCarrier, 0, "", "metro"},
        CarrierCase{"TagsInAnyCase", replaced(replaced(kCarrier, "Carrier:", "carrier:"), "Baud rate:", "BAUD RATE:"),
                    0, "", "Metro"},
        CarrierCase{"BlankBeforeColonIsUnknown", replaced(kCarrier, "Parity:", "Parity :"), 1,
                    "Warning: Unknown tag at line 10.", ""},
        CarrierCase{"NameIsFirstWord", replaced(kCarrier, "Carrier: Metro", "Carrier: Big Paging Co"), 0, "", "Big"},
        CarrierCase{"EmptyPasswordCounts", replaced(kCarrier, "Password: secret", "Password:"), 0, "", "Metro"},
        CarrierCase{"YellowIsYes", replaced(kCarrier, "line: N", "line: Yellow"), 0, "", "Metro"},
        CarrierCase{"OneIsNoYesOrNo", replaced(kCarrier, "line: N", "line: 1"), 1,
                    "Error: Value must be Y, Yes, N or No on line 3.", ""},
        CarrierCase{"BaudOfSixDigits", replaced(kCarrier, "Baud rate: 9600", "Baud rate: 192000"), 1,
                    "Error: Invalid value on line 9.", ""},
        CarrierCase{"DataBitsPrefix", replaced(kCarrier, "Data bits: 8", "Data bits: 8x"), 0, "", "Metro"},
        CarrierCase{"UnknownTagBeforeFirstCarrier", std::string("Colour: red\n") + kCarrier, 1,
                    "Error: Carrier Metro is not valid and is being skipped.", ""},
        CarrierCase{"NoPhone",
                    replaced(replaced(kCarrier, "Modem phone #: 5550100\n", ""), "DTMF phone #: 5550199\n", ""), 1,
                    "Error: Carrier Metro must have at least one phone number listed.", ""},
        CarrierCase{"NoPassword", replaced(kCarrier, "Password: secret\n", ""), 1,
                    "Error: Missing tag \"Password\" for carrier Metro.", ""},
        CarrierCase{"LineBeforeCarrier", std::string("Parity: N\n") + kCarrier, 1,
                    "Error: Invalid line sequence at line 1.", ""},
        CarrierCase{"LongCommentDropped", "#" + std::string(1100, 'c') + "\n" + kCarrier, 0, "", "Metro"},
        CarrierCase{"LongLineEnds", std::string(kCarrier) + "Protocol: " + std::string(1100, 'p') + "\n", 1,
                    "Error: Line 15 too long.", ""},
        CarrierCase{"LastLineWithoutNewline", std::string(kCarrier, sizeof kCarrier - 2), 0, "", "Metro"},
        CarrierCase{"DuplicateIgnored", std::string(kCarrier) + "Parity: E\n", 0,
                    "Warning: Duplicate tag \"Parity\" on line 15 ignored.", "Metro"},
        CarrierCase{"ZeroMaximum", replaced(kCarrier, "call: 2", "call: 0"), 1,
                    "Error: Value must be greater than 0 on line 8.", ""}),
    [](const ::testing::TestParamInfo<CarrierCase>& i) { return std::string(i.param.name); });

// The later of two carriers of one name (in any case) is the one kept; the
// earlier record goes with it (the leak checker tells when it stays behind).
TEST(CarriersFile, ACarrierNamedAgainReplacesTheEarlierOne) {
    const std::string path = qztest::makeTempDir("carriers") + "/zr.carriers";
    // The second record differs in the case of its name and in its password, so the checks can
    // tell which of the two was kept.
    qztest::writeFile(path, std::string(kCarrier) +
                                replaced(replaced(kCarrier, "Carrier: Metro", "Carrier: METRO"), "secret", "later"));
    NameList* l = nameListCreate();
    testing::internal::CaptureStdout();
    const int r = readCarriers(l, path.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, r) << out;
    // A carrier named again is replaced without a word, unlike a tag repeated within a carrier,
    // which brings a warning.
    EXPECT_EQ("", out);
    auto* kept = static_cast<PagingCarrier*>(nameListFind(l, "metro"));
    ASSERT_NE(nullptr, kept);
    EXPECT_STREQ("METRO", kept->name);
    EXPECT_STREQ("later", kept->password);
    int records = 0;
    // The lookup gives back one record even if two are listed, so only a count shows that the
    // earlier one has left the list.
    for (void* d = nameListFirst(l); d != nullptr; d = nameListNext(l)) ++records;
    EXPECT_EQ(1, records);
    nameListWalk(l, [](void* d) {
        free(d);
        return 0;
    });
    nameListDestroy(l);
}

// One defaults file and whether it is accepted. Here an empty message means that the output isn't
// checked, not that there must be none.
struct DefaultsCase {
    const char* name;
    std::string text;
    bool ok;
    const char* message;
};

// A complete file, with the parity in lower case on purpose: the accepted cases expect it to be
// stored as N.
const char kDefaults[] =
    "Outside Line # (p=Pause): 9\n"
    "Default Modem File: test.modem\n"
    "Default Device: ttyS0\n"
    "Default Baud Rate (300,1200,2400,4800,9600,19200,38400): 9600\n"
    "Default Data Bits (7,8): 8\n"
    "Default Parity (N,E,O): n\n"
    "Default Stop Bits (1,2): 1\n";

// Only the outside line may be left out. An empty file is incomplete, and a stop bits tag without
// a value is refused as invalid. Tags match in any case, but a blank before the colon becomes part
// of the tag and makes it unknown.
TEST(DefaultsFile, ReadsOrRefusesWithItsMessage) {
    const DefaultsCase cases[] = {
        {"whole", kDefaults, true, ""},
        {"no outside line", replaced(kDefaults, "Outside Line # (p=Pause): 9\n", ""), true, ""},
        {"empty", "", false, "Error: Incomplete defaults file"},
        {"bad outside line", replaced(kDefaults, "Pause): 9", "Pause): 9;ATH"), false,
         "Error: Invalid outside line # in defaults file"},
        {"bad baud", replaced(kDefaults, "38400): 9600", "38400): 9601"), false, "Error: Invalid baud rate value"},
        {"bad parity", replaced(kDefaults, "(N,E,O): n", "(N,E,O): x"), false, "Error: Invalid Parity value"},
        {"unknown tag", std::string(kDefaults) + "Colour: red\n", false, "Error: Unrecognized tag Colour"},
        {"blank line of blanks skipped", std::string(kDefaults) + "   \n", true, ""},
        {"tags in any case", replaced(replaced(kDefaults, "Default Device:", "DEFAULT device:"), "Default Parity", "default PARITY"),
         true, ""},
        {"blank before the colon", replaced(kDefaults, "Default Device:", "Default Device :"), false,
         "Error: Unrecognized tag Default Device  in defaults file"},
        {"data bits of nine", replaced(kDefaults, "(7,8): 8", "(7,8): 9"), false, "Error: Invalid Data Bit value"},
        {"stop bits missing", replaced(kDefaults, "(1,2): 1", "(1,2):"), false, "Error: Invalid Stop Bits value"},
        {"a tag given again replaces", std::string(kDefaults) + "Default Device: ttyS1\nDefault Device: ttyS0\n", true,
         ""},
    };
    const std::string path = qztest::makeTempDir("defaults") + "/zrpager.config";
    for (const DefaultsCase& c : cases) {
        qztest::writeFile(path, c.text);
        testing::internal::CaptureStdout();
        // The values go into the global defs, which all the cases share.
        const int r = readPagerDefaultsFrom(path.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.ok, r == 0) << c.name << ": " << out;
        if (*c.message) {
            EXPECT_NE(std::string::npos, out.find(c.message)) << c.name << ": " << out;
        }
        // Looked at only after a file was accepted. The test makes no demand on what defs holds
        // after a refusal.
        if (c.ok) {
            EXPECT_EQ('N', defs.parity) << c.name;
            EXPECT_STREQ("ttyS0", defs.device) << c.name;
        }
    }
}

// The record written out names each member; an empty one writes nothing.
TEST(ProtocolsFile, ARecordWrittenOut) {
    const std::string path = qztest::makeTempDir("protocols") + "/zrpaging.protocols";
    // Login accept and send go ahead are left out, so the output below must show their labels with
    // nothing after them.
    qztest::writeFile(path, "Protocol: TAP\nLogin prompt: ID=\nLogin response: PG1\nConfirmation response: OK\n");
    const PagingProtocol p("TAP", path.c_str());
    std::ostringstream out;
    out << p;
    EXPECT_EQ(" name : TAP\nlogin prompt: ID=\nlogin response: PG1\nlogin accept:  \nsend go ahead: \nconfirm:  OK\n",
              out.str());
    PagingProtocol copy;
    copy = p;
    // A second name for copy, which makes the next line a true self-assignment. An operator= that
    // cleared its target before copying would lose PG1 there.
    const PagingProtocol& same = copy;
    copy = same;  // assignment to itself changes nothing
    EXPECT_STREQ("PG1", copy.getLoginResponse());
    EXPECT_STREQ("", PagingProtocol("PET", path.c_str()).getName()) << "absent: all empty";
}

// The result tells three outcomes apart: 0 when the file could be read, -1 for a line that is no
// known tag (a blank one counts) and -2 for a Protocol tag without a name. A protocol that isn't
// in the file also gives 0, with its fields left empty.
TEST(ProtocolsFile, TagsInExactCaseFirstBlockWinsAndLongLinesEnd) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        const char* prompt;
    } cases[] = {
        {"found", "Protocol: TAP\nLogin prompt: ID=\nLogin response: PG1\n", 0, "ID="},
        {"first block used", "Protocol: TAP\nLogin prompt: A\nProtocol: TAP\nLogin prompt: B\n", 0, "A"},
        {"absent protocol", "Protocol: PET\nLogin prompt: X\n", 0, ""},
        {"tag in other case", "Protocol: TAP\nlogin prompt: ID=\n", -1, ""},
        {"blank line", "Protocol: TAP\n   \nLogin prompt: ID=\n", -1, ""},
        {"no name", "Protocol:\n", -2, ""},
        {"blank before the colon", "Protocol : TAP\nLogin prompt: ID=\n", -1, ""},
        {"long line read to its end", "Protocol: TAP\nLogin prompt: " + std::string(200, 'x') + "\nLogin response: PG1\n",
         0, ""},
    };
    const std::string path = qztest::makeTempDir("protocols") + "/zrpaging.protocols";
    for (const Case& c : cases) {
        qztest::writeFile(path, c.text);
        // A new object for each case, so that an empty prompt can't be hidden by one left from the
        // case before.
        PagingProtocol p;
        testing::internal::CaptureStdout();
        const int r = p.read("TAP", path.c_str());
        // The text is thrown away, but the call is needed: gtest allows one capture of stdout at a
        // time, and the next case starts another.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.result, r) << c.name;
        // What counts here is the line after the long one. Were the rest of the 200 characters
        // taken for a line of its own, it would be an unknown tag and the result -1. PG1 shows
        // that reading went on at the right place.
        if (std::string(c.name) == "long line read to its end") {
            EXPECT_STREQ("PG1", p.getLoginResponse());
        } else if (c.result == 0) {
            EXPECT_STREQ(c.prompt, p.getLoginPrompt()) << c.name;
        }
    }
}

// The reader goes by position and returns the number of the line at fault, counted from 1: the
// empty dial string at index 4 gives 5. With only twelve lines the answer is 13, the line that
// isn't there. 0 means the file was accepted.
TEST(ModemFile, LinesByPositionWithTheirProblems) {
    const std::vector<std::string> lines = {"Name: m",          "Init: ATZ",        "Command mode: +++",
                                            "Terminator: \\r", "Dial: ATDT",       "Pause: ,",
                                            "Hash: #",          "Star: *",          "CM: ;",
                                            "Hangup: ATH0",     "Response: OK",     "Connect: CONNECT",
                                            "Echo: N"};
    // Builds the file with one line, counted from 0, replaced or dropped. A change of -1 matches
    // no line and gives the whole file.
    auto file = [&](int change, const std::string& line, bool drop = false) {
        std::string t;
        for (int i = 0; i < 13; ++i) {
            if (drop && i == change) continue;
            t += (i == change ? line : lines[i]) + "\n";
        }
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"whole", file(-1, ""), 0},
        {"twelve lines", file(12, "", true), 13},
        {"empty dial", file(4, "Dial:"), 5},
        {"echo x", file(12, "Echo: x"), 13},
        {"echo y", file(12, "Echo: y"), 0},
        {"bad escape", file(3, "Terminator: \\q"), 4},
        {"no colon", file(6, "Hash #"), 7},
    };
    const std::string path = qztest::makeTempDir("modem") + "/m";
    // A file that can't be opened gives -1, which no line number can be mistaken for.
    EXPECT_EQ(-1, modem_read((path + ".missing").c_str()));
    for (const Case& c : cases) {
        qztest::writeFile(path, c.text);
        EXPECT_EQ(c.result, modem_read(path.c_str())) << c.name;
    }
    // The last case left a refused file behind, so a whole one is read again before modem_chars is
    // looked at.
    qztest::writeFile(path, file(-1, ""));
    ASSERT_EQ(0, modem_read(path.c_str()));
    // The file holds a backslash and the letter r, two characters. The reader turns them into the
    // one carriage return.
    EXPECT_EQ('\r', modem_chars.command_terminator);
    EXPECT_STREQ("ATDT", modem_chars.dial);
    EXPECT_EQ(0, modem_chars.echo);
    // Neither an empty text nor 9601 is among the rates the defaults file lists, and both are
    // refused with the same code.
    EXPECT_EQ(5, modem_open("null", ""));
    EXPECT_EQ(5, modem_open("null", "9601"));
}

}  // namespace
