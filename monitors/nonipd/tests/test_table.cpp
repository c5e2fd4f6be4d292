// The grammar of oid_to_command lines: what each form puts in the record,
// and the lines refused with the line-error messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_runner.h"
#include "command_table.h"
#include "qztest.h"

namespace {

struct LineCase {
    const char* name;
    std::string line;
    bool accepted;
    std::string oid;      // components joined by '.'
    std::string host;
    std::string command;
    std::string stop;
};

std::string oidText(const OidCommandRecord& r) {
    std::string s;
    for (int i = 0; i < r.oidLength; ++i) s += (i ? "." : "") + std::to_string(r.oid[i]);
    return s;
}

class TableLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TableLines, ParsedIntoTheRecord) {
    const LineCase& c = GetParam();
    std::vector<std::string> said;
    TableLineParser parser([&](const std::string& t) { said.push_back(t); });
    OidCommandRecord r;
    bool atEnd = c.line.find('\n') == std::string::npos;
    ASSERT_EQ(parser.parse(c.line.c_str(), 7, atEnd, &r), c.accepted);
    if (!c.accepted) {
        if (c.host == "silent") {
            EXPECT_TRUE(said.empty());
        } else {
            ASSERT_EQ(said.size(), 2u);
            EXPECT_EQ(said[0], "\nERROR detected in oid_to_command in line 7");
            EXPECT_EQ(said[1], "\nLine ignored\n");
        }
        return;
    }
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(oidText(r), c.oid);
    EXPECT_EQ(r.hostName, c.host);
    EXPECT_EQ(r.pathWithCommand, c.command);
    EXPECT_EQ(r.command, c.command);
    EXPECT_EQ(r.stopPathWithOptions, c.stop);
    EXPECT_EQ(r.stopOptions, c.stop);
    EXPECT_EQ(std::string(r.stopMarker), c.stop == "None" ? "None" : "");
    EXPECT_EQ(r.oidDigits[0], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Nonipd, TableLines,
    ::testing::Values(
        LineCase{"HostWithStop", "1.3.6.1.4.1.2.3.4 myhost : /opt/x/addnode -q | /opt/x/rmnode\n", true,
                 "1.3.6.1.4.1.2.3.4", "myhost", "/opt/x/addnode  -q ", "/opt/x/rmnode "},
        LineCase{"LocalWithoutColon", "1.3.6.1.2.1.1.2.0 /usr/bin/logger added\n", true, "1.3.6.1.2.1.1.2.0",
                 "Local", "/usr/bin/logger  added", "None"},
        LineCase{"ColonRightAfterIdentifier", "1.3.6:/bin/echo a:b\n", true, "1.3.6", "Local", "/bin/echo  a:b",
                 "None"},
        LineCase{"BlanksThenColon", "1.3.6  : /bin/true\n", true, "1.3.6", "Local", "/bin/true ", "None"},
        LineCase{"ColonInArgumentsMakesAHost", "1.3.6 echo a:b\n", true, "1.3.6", "echoa", "b ", "None"},
        LineCase{"HostWithSlashRefused", "1.3.6 /bin/echo a:b\n", false, "", "", "", ""},
        LineCase{"HostSpacesLeftOut", "1.3.6 my host : /bin/true\n", true, "1.3.6", "myhost", "/bin/true ", "None"},
        LineCase{"TabInHost", "1.3.6 my\thost : /bin/true\n", false, "", "", "", ""},
        LineCase{"EightDigits", "12345678.1 /bin/true\n", true, "12345678.1", "Local", "/bin/true ", "None"},
        LineCase{"NineDigits", "123456789.1 /bin/true\n", false, "", "", "", ""},
        LineCase{"LeadingDots", ".1.3.6 /bin/true\n", true, "1.3.6", "Local", "/bin/true ", "None"},
        LineCase{"TrailingDot", "1.3.6. /bin/true\n", true, "1.3.6", "Local", "/bin/true ", "None"},
        LineCase{"TwoDotsEndTheIdentifier", "1.3..6 cmd\n", true, "1.3", "Local", "6  cmd", "None"},
        LineCase{"CommentInFirstColumn", "# 1.3.6 /bin/true\n", false, "", "silent", "", ""},
        LineCase{"HashAfterBlankIsNoComment", " # /bin/true\n", true, "0", "Local", "/bin/true ", "None"},
        LineCase{"BlankLine", "\n", false, "", "silent", "", ""},
        LineCase{"BlanksAndDots", " . .\t.\n", false, "", "silent", "", ""},
        LineCase{"LastLineWithoutLineEnd", "1.3.6 /bin/true", false, "", "", "", ""},
        LineCase{"EndsAfterIdentifier", "1.3.6\n", false, "", "", "", ""},
        LineCase{"EndsAfterBlanks", "1.3.6   \n", false, "", "", "", ""},
        LineCase{"CommandBeginsWithBar", "1.3.6 | /bin/stop\n", false, "", "", "", ""},
        LineCase{"BarWithNothingAfter", "1.3.6 /bin/true |  \n", true, "1.3.6", "Local", "/bin/true  ", "None"},
        LineCase{"SecondBarIsText", "1.3.6 /bin/a | /bin/b x|y\n", true, "1.3.6", "Local", "/bin/a  ", "/bin/b  x|y"},
        LineCase{"TabsAreCommandText", "1.3.6 /bin/a\tx y\n", true, "1.3.6", "Local", "/bin/a\tx  y", "None"},
        LineCase{"EmptyIdentifier", ": /bin/true\n", true, "", "Local", "/bin/true ", "None"},
        LineCase{"HostWithShellCharacters", "1.3.6 a;rm -rf x : /bin/true\n", false, "", "", "", ""},
        LineCase{"HostStartingWithDash", "1.3.6 -oProxyCommand=x : /bin/true\n", false, "", "", "", ""},
        LineCase{"HostTooLong", "1.3.6 abcdefghijklmnopqrst : /bin/true\n", false, "", "", "", ""},
        LineCase{"ThirtyThreeComponents",
                 "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31.32.33 x\n",
                 false, "", "", "", ""},
        LineCase{"CommandTooLong", "1 /" + std::string(119, 'a') + "\n", false, "", "", "", ""},
        LineCase{"StopTooLong", "1 /bin/a | /" + std::string(79, 'b') + "\n", false, "", "", "", ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(NonipdTable, FileReadLineByLineWithNumbersOverEveryLine) {
    std::string dir = qztest::makeTempDir("table");
    std::string long1 = "1.3.6 /bin/" + std::string(130, 'x');
    qztest::writeFile(dir + "/oid_to_command",
                      "# header\n\n1.3.6.1 /bin/a\nbroken\n" + long1 + "\n1.3.6.2 host1 : /bin/b | /bin/c\n1.9 /bin/d");
    std::vector<std::string> said;
    TableLineParser parser([&](const std::string& t) { said.push_back(t); });
    std::vector<std::string> commands;
    int lines = 0;
    ASSERT_TRUE(readTableLines(dir + "/oid_to_command", parser,
                               [&](const OidCommandRecord& r) { commands.push_back(r.command); }, nullptr, &lines));
    // The long line is read in pieces of 132 characters: its first piece is
    // refused (its command does not fit), its rest is a line of its own.
    EXPECT_EQ(commands, (std::vector<std::string>{"/bin/a ", "/bin/b  "}));
    std::vector<std::string> errors;
    for (const std::string& s : said)
        if (s.find("in line") != std::string::npos) errors.push_back(s.substr(s.rfind(' ') + 1));
    EXPECT_EQ(errors, (std::vector<std::string>{"4", "5", "6", "8"}));
    EXPECT_EQ(lines, 8);

    // From an offset: only what was appended, and a line still being written
    // waits for its line end.
    long offset = 0;
    int number = 0;
    std::string path = dir + "/t2";
    qztest::writeFile(path, "1.1 /bin/a\n");
    commands.clear();
    auto take = [&](const OidCommandRecord& r) { commands.push_back(r.command); };
    ASSERT_TRUE(readTableLines(path, parser, take, &offset, &number));
    qztest::writeFile(path, "1.1 /bin/a\n1.2 /bin/b\n1.3 /bin/c");
    ASSERT_TRUE(readTableLines(path, parser, take, &offset, &number));
    qztest::writeFile(path, "1.1 /bin/a\n1.2 /bin/b\n1.3 /bin/c\n");
    ASSERT_TRUE(readTableLines(path, parser, take, &offset, &number));
    EXPECT_EQ(commands, (std::vector<std::string>{"/bin/a ", "/bin/b ", "/bin/c "}));
    EXPECT_EQ(number, 3);
}

TEST(NonipdTable, CommandsRunWithoutAShell) {
    OidCommandRecord r;
    TableLineParser parser([](const std::string&) {});
    ASSERT_TRUE(parser.parse("1.3 /opt/x/addnode -q  $(id) ;x | /opt/x/rm a\n", 1, false, &r));
    EXPECT_EQ(startArgv(r, "10.1.2.3"),
              (std::vector<std::string>{"/opt/x/addnode", "-q", "$(id)", ";x", "10.1.2.3"}));
    EXPECT_EQ(stopArgv(r), (std::vector<std::string>{"/opt/x/rm", "a"}));
    ASSERT_TRUE(parser.parse("1.3 myhost.lab : /opt/x/addnode | /opt/x/rm\n", 1, false, &r));
    EXPECT_EQ(startArgv(r, "10.1.2.3"), (std::vector<std::string>{"ssh", "-o", "BatchMode=yes", "myhost.lab", "--",
                                                                  "/opt/x/addnode", "10.1.2.3"}));
    EXPECT_EQ(stopArgv(r), (std::vector<std::string>{"ssh", "-o", "BatchMode=yes", "myhost.lab", "--", "/opt/x/rm"}));
}

}  // namespace
