// trapdefadd run as a program on a private copy of the shipped trapd.conf.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "qzwtrapconf.h"

namespace {

using qztest::RunResult;

// Runs trapdefadd, trapdefdel, alertdefadd and alertdefdel as child processes on a trapd.conf that
// SetUp copies afresh for each test. Results are read back either as exact file text or by loading
// them with the trap configuration library in the test process. One fixture serves all four tools
// under several alias names. Tests of refusals save the file's text first and compare it after
// each case, and tests written as steps depend on the order of those steps.
const char kConf[] = "/usr/QZ/conf/C/trapd.conf";
// Has to be an enterprise the shipped file already defines: format() passes no enterprise name,
// and an unknown identifier is refused with status 4.
const char kEnterprise[] = "1.3.6.1.4.1.99.12.1";

class TrapDefAdd : public ::testing::Test {
protected:
    // The directories may be left from an earlier test, so mkdir's result is ignored. The file is
    // overwritten each time, which undoes the changes of the test before.
    void SetUp() override
    {
        mkdir("/usr/QZ/conf", 0755);
        mkdir("/usr/QZ/conf/C", 0755);
        qztest::writeFile(kConf, qztest::readFile(TRAPD_CONF_FILE));
    }
    // The library holds the loaded formats for the whole process; freeing them keeps one test's
    // formats from reaching the next.
    void TearDown() override { QZtrapconfFree(); }

    // -T stops the tool from notifying trapd. Without it, a run with no trapd listening would add
    // a warning to the error output.
    static RunResult add(const std::vector<std::string>& extra)
    {
        std::vector<std::string> argv = {qztest::binPath("trapdefadd"), "-T"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return qztest::runProgram(argv);
    }
    // The options every format needs, with the label and numbers given.
    static std::vector<std::string> format(const std::string& label, const std::string& g,
                                           const std::string& s)
    {
        std::vector<std::string> v = {"-l", label, "-i", kEnterprise, "-g", g, "-o", "a",
                                      "-S", "2",   "-t", "0",         "-c", "Status", "-F",
                                      "New trap $1"};
        // An empty s leaves the option out altogether, which differs from passing an empty value;
        // the tests of generic trap 3 and of the missing -s need this.
        if (!s.empty()) {
            v.push_back("-s");
            v.push_back(s);
        }
        return v;
    }
    // Reads the file again on each call, so a change made by a tool is seen; tests fetch their
    // pointer anew afterwards. Gives null when no format has exactly this label. It uses EXPECT
    // because ASSERT can't be used in a function that returns a value.
    static trap_info* load(const char* label)
    {
        char* why = nullptr;
        EXPECT_EQ(0, read_trapspec_file(&why)) << why;
        return nameToExactTrap(label);
    }
};

TEST_F(TrapDefAdd, AddsThenReplacesAFormat)
{
    RunResult r = add(format("newTrap", "6", "77"));
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("Trap newTrap has been added.\n", r.out);
    trap_info* t = load("newTrap");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(77u, t->specific);
    // The category given as "Status" is read back as number 2.
    EXPECT_EQ(2, t->category);
    EXPECT_STREQ("New trap $1", t->format);

    std::vector<std::string> again = format("newTrap", "6", "77");
    // format() has already put in "-c Status"; the later -c wins, so LOGONLY is expected. The same
    // label and numbers make this a replacement and not a name conflict.
    again.insert(again.end(), {"-c", "LOGONLY", "-e", "cls", "-E", "n1", "-V", "v1", "-C", "/bin/x",
                               "-A", "--all"});
    r = add(again);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("Trap newTrap has been replaced.\n", r.out);
    t = load("newTrap");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(QZTC_LOGONLY, t->category);
    // The -C command and the -A argument are joined with one space. "--all" is taken as the value
    // of -A despite its dashes.
    EXPECT_STREQ("/bin/x --all", t->command);
    ASSERT_EQ(1, t->slot_count);
    EXPECT_STREQ("v1", t->slot_values[0]);
}

TEST_F(TrapDefAdd, NumbersAndLabelsAsGiven)
{
    // Generic trap 3 needs no specific number; it is stored as 0.
    ASSERT_EQ(0, add(format("genThree", "3", "")).exitCode());
    // "00" is accepted as the number 0, whereas "-0" is refused in the next test.
    ASSERT_EQ(0, add(format("zeros", "6", "00")).exitCode());
    // A label of 41 characters is cut to 39 with a warning, and the run still succeeds.
    RunResult r = add(format(std::string(41, 'L'), "6", "99"));
    ASSERT_EQ(0, r.exitCode()) << r.err;
    const std::string cut(39, 'L');
    EXPECT_EQ("WARNING: trap name " + std::string(41, 'L') + " too long;\n\t truncating to " + cut +
                  ".\n",
              r.err);
    // Has to come first: load() reads the file, and the plain lookups after it search what was
    // loaded.
    ASSERT_NE(nullptr, load("genThree"));
    EXPECT_EQ(0u, nameToExactTrap("genThree")->specific);
    ASSERT_NE(nullptr, nameToExactTrap("zeros"));
    EXPECT_EQ(0u, nameToExactTrap("zeros")->specific);
    EXPECT_NE(nullptr, nameToExactTrap(cut.c_str()));
}

TEST_F(TrapDefAdd, RefusalsLeaveTheFileAsItWas)
{
    const std::string before = qztest::readFile(kConf);
    // Sets up the name conflict: "taken" exists with specific trap 5, and a case below asks for
    // the same label with 6.
    ASSERT_EQ(0, add(format("taken", "6", "5")).exitCode());
    const std::string withTaken = qztest::readFile(kConf);
    const std::string usageHead = "Usage: /usr/QZ/bin/trapdefadd -n enterprise-name\n";
    // Takes v by value, so the caller's list is not changed. Because the additions come last, they
    // override an option format() has set, as "-c Bogus" does with "-c Status".
    auto with = [](std::vector<std::string> v, std::vector<std::string> more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    // Only the start of the error output is compared, so usageHead stands for the whole usage. The
    // first case expects one line for each missing option, not just for the first. 4294967296 is
    // one more than the largest 32-bit unsigned number. The first slots case gives two names but
    // one value; the second gives a slot without a class name.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errStart;
    } cases[] = {
        {{"-l", "x"},
         1,
         "/usr/QZ/bin/trapdefadd: -i ent-object-id is missing\n/usr/QZ/bin/trapdefadd: -g gen-trap is missing\n"
         "/usr/QZ/bin/trapdefadd: -s specific-trap is missing\n/usr/QZ/bin/trapdefadd: -o source-ID is missing\n"
         "/usr/QZ/bin/trapdefadd: -S severity-flag is missing\n/usr/QZ/bin/trapdefadd: -t status-type is missing\n"
         "/usr/QZ/bin/trapdefadd: -c category is missing\n/usr/QZ/bin/trapdefadd: -F format-specification is missing\n" +
             usageHead},
        {format("noSpecific", "6", ""), 1, "/usr/QZ/bin/trapdefadd: -s specific-trap is missing\n" + usageHead},
        {with(format("extra", "6", "1"), {"word"}), 1, "/usr/QZ/bin/trapdefadd: word is not an option\n" + usageHead},
        {format("minusZero", "6", "-0"), 1, "ERROR: Specific Trap must be a number.\n"},
        {format("hex", "6", "0x5"), 1, "ERROR: Specific Trap must be a number.\n"},
        {format("big", "6", "4294967296"), 1,
         "ERROR: Specific Trap (4294967296) is out of range.\n"},
        {with(format("cat", "6", "1"), {"-c", "Bogus"}), 1, "Bogus is not valid category.\n"},
        {with(format("oid", "6", "1"), {"-i", "x.1"}), 1, "Bad oid char 'x'\n" + usageHead},
        {with(format("unknown", "6", "1"), {"-i", "1.2.3"}), 4,
         "Unable to find enterprise ID 1.2.3\n"},
        {format("taken", "6", "6"), 4,
         "Not loading trap format.  Trap name taken is already in use. Rename the event to "
         "avoid the conflict\n"},
        {with(format("slots", "6", "1"), {"-e", "c", "-E", "a", "-E", "b", "-V", "1"}), 4,
         "Exiting, insufficient number of slot values.\n"},
        {with(format("slots", "6", "1"), {"-E", "a", "-V", "1"}), 4,
         "Exiting, ZAK Class Name must be specified when slot map supplied.\n"},
        {with(format("long", "6", "1"), {"-C", std::string(1100, 'c')}), 1,
         "ERROR: Command is too long.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult r = add(c.args);
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(0u, r.err.rfind(c.errStart, 0)) << r.err;
        // Compared with the text that includes "taken", as that is the state before the cases.
        EXPECT_EQ(withTaken, qztest::readFile(kConf));
    }
    // Confirms that adding "taken" really changed the file, so the comparisons above were made
    // against a file the tool can write.
    EXPECT_NE(before, withTaken);
}

TEST_F(TrapDefAdd, OnlyRootChangesTheFileAndTrapdMissingIsAWarning)
{
    const std::string before = qztest::readFile(kConf);
    // setpriv switches to user and group 65534 without extra groups before it starts the tool, so
    // the tool itself runs without root rights.
    std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                     "--clear-groups", qztest::binPath("trapdefadd")};
    for (const auto& a : format("user", "6", "1"))
        argv.push_back(a);
    RunResult r = qztest::runProgram(argv);
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("Permission denied, only root user can perform this operation...\n", r.err);
    EXPECT_EQ(before, qztest::readFile(kConf));
    // The same arguments go to all three tools. They are incomplete for alertdefadd, yet the
    // permission message is its whole output, so the check for root comes before the options are
    // judged.
    for (const char* other : {"trapdefdel", "alertdefadd", "alertdefdel"}) {
        SCOPED_TRACE(other);
        r = qztest::runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                "--clear-groups", qztest::binPath(other), "-l", "coldStart"});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("Permission denied, only root user can perform this operation...\n", r.err);
    }
    EXPECT_EQ(before, qztest::readFile(kConf));

    // Built without -T, so the tool tries to reach trapd, which this test does not start. The
    // format is stored and the status stays 0; the failed connection gives just a warning.
    std::vector<std::string> notifying = {qztest::binPath("trapdefadd")};
    for (const auto& a : format("told", "6", "1"))
        notifying.push_back(a);
    r = qztest::runProgram(notifying);
    EXPECT_EQ(0, r.exitCode());
    // This text ends without a newline, unlike the warning of the removal tools in kNoTrapd.
    EXPECT_EQ("Warning: Format updated, but cannot connect to trapd.\nChanges won't take effect "
              "until trapd and tralertd are restarted.",
              r.err);
    EXPECT_NE(nullptr, load("told"));
}

}  // namespace

namespace {

// A std::string and not a character array, so that tests can join it to the message expected
// before it.
const std::string kDelUsage =
    "Usage: /usr/QZ/bin/trapdefdel -n enterprise-name\n"
    "          [-g gen-trap]\n"
    "          [-s specific-trap]\n"
    "or:    /usr/QZ/bin/trapdefdel -i ent-object-id\n"
    "          [-g gen-trap]\n"
    "          [-s specific-trap]\n"
    "or:    /usr/QZ/bin/trapdefdel -l trap_label\n";
const char kNoTrapd[] =
    "Warning: Format updated, but cannot connect to trapd.\nChanges won't take effect until "
    "trapd and tralertd are restarted.\n";
const char kSnmpTraps[] = "1.3.6.1.6.3.1.1.5";

// Runs any of the tools by name with exactly the arguments given. Unlike add(), it puts in no -T,
// so callers pass it themselves or expect the warning about trapd.
RunResult tool(const char* name, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {qztest::binPath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv);
}

using TrapDefDel = TrapDefAdd;

TEST_F(TrapDefDel, RemovesFormatsAndEnterprises)
{
    // Each step removes more from the same file. Removal by numbers gives a message without a
    // label; removal by label names it. Removing the enterprise takes its remaining formats along,
    // which is why linkUp is gone after the last step.
    struct Step {
        std::vector<std::string> args;
        std::string err;
        const char* gone;
    } steps[] = {
        {{"-i", kSnmpTraps, "-g", "2"}, std::string("Trap has been removed.\n") + kNoTrapd,
         "linkDown"},
        {{"-l", "coldStart"}, std::string("Trap coldStart has been removed.\n") + kNoTrapd,
         "coldStart"},
        // The first enterprise whose name begins with the text.
        {{"-n", "snmp"}, std::string("Enterprise has been removed.\n") + kNoTrapd, "linkUp"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::PrintToString(s.args));
        RunResult r = tool("trapdefdel", s.args);
        EXPECT_EQ(0, r.exitCode());
        EXPECT_EQ(s.err, r.err);
        EXPECT_EQ(nullptr, load(s.gone));
    }
    // A format of another enterprise is still there, so the last step did not empty the file.
    EXPECT_NE(nullptr, load("QZ_NODE_UP"));
}

TEST_F(TrapDefDel, RefusalsLeaveTheFileAsItWas)
{
    const std::string before = qztest::readFile(kConf);
    const std::string entName = "Can not enter both enterprise-object-id and entrepise name\n";
    const std::string entLabel = "Can not enter both enterprise-object-id and trap label\n";
    const std::string labelNumbers =
        "Can not enter both trap label and specific/generic trap numbers\n";
    // The conflicts are tried with the options in different orders, since the result must not
    // depend on which comes first. Generic trap 6 means enterprise specific, so -g 6 without -s
    // gives the usage; 7 is past the last generic number. Well-formed requests that find nothing
    // give a short message without the usage.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, kDelUsage},
        {{"-n", "snmp", "-i", kSnmpTraps}, entName + kDelUsage},
        {{"-l", "coldStart", "-n", "snmp"}, entName + kDelUsage},
        {{"-i", kSnmpTraps, "-l", "coldStart"}, entLabel + kDelUsage},
        {{"-l", "coldStart", "-g", "0"}, labelNumbers + kDelUsage},
        {{"-s", "1", "-l", "coldStart"}, labelNumbers + kDelUsage},
        {{"-n", "snmp", "-g", "6"}, kDelUsage},
        {{"-n", "snmp", "-g", "7"}, kDelUsage},
        {{"-i", "y"}, "Bad oid char 'y'\n" + kDelUsage},
        {{"-n", "snmp", "-g", "6", "-s", "0x1"}, "ERROR: Specific Trap must be a number.\n"},
        {{"-n", "snmp", "-g", "6", "-s", "99999999999"}, "ERROR: Specific Trap is out of range.\n"},
        {{"-n", "nobody"}, "enterprise record not found\n"},
        {{"-l", "nobody"}, "Trap nobody record not found\n"},
        {{"-i", kSnmpTraps, "-g", "6", "-s", "12"}, "trap record not found\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult r = tool("trapdefdel", c.args);
        EXPECT_EQ(1, r.exitCode());
        // The error output is compared whole here, not by its beginning, so an additional line
        // would fail the case.
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(before, qztest::readFile(kConf));
    }
}

TEST_F(TrapDefDel, AlertsAreRemovedFromTheAlertFileOnly)
{
    const char kAlerts[] = "/usr/QZ/conf/tralertd.conf";
    // Three alerts with a foreign comment on top. The first successful removal rewrites the file:
    // the comment gives way to the tool's header, and goneTrap with its numbers 6 99 is no longer
    // in the expected text.
    qztest::writeFile(kAlerts,
                      "# fixture\n"
                      "ALERT {1.3.6.1.6.3.1.1.5} 0 0 coldStart\n"
                      "PART 146 3 a1\n"
                      "PART 148 0 b1\n"
                      "DETAIL 5 Disk 100%% full\n"
                      "PART 129 0 20\n"
                      "END\n"
                      "ALERT {1.3.6.1.6.3.1.1.5} 2 0 linkDown\n"
                      "PART 146 1 2\n"
                      "END\n"
                      "ALERT {1.3.6.1.6.3.1.1.5} 6 99 goneTrap\n"
                      "PART 146 1 2\n"
                      "END\n");
    const std::string conf = qztest::readFile(kConf);
    const std::string header = "# Alerts of tralertd. Changed with alertdefadd and alertdefdel.\n";
    const std::string linkDown = "ALERT {1.3.6.1.6.3.1.1.5} 2 0 linkDown\nPART 146 1 2\nEND\n";
    // The second step leaves linkDown alone in the file, and the third removes it by label,
    // leaving just the header.
    struct Step {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string alerts;
    } steps[] = {
        {{"-i", kSnmpTraps, "-g", "6", "-s", "77"}, 1, "Alert record not found\n", ""},
        {{"-i", kSnmpTraps, "-g", "0"}, 0, std::string("Alert has been removed.\n") + kNoTrapd,
         header + linkDown},
        {{"-l", "linkDown"}, 0, std::string("Alert has been removed.\n") + kNoTrapd, header},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::PrintToString(s.args));
        RunResult r = tool("alertdefdel", s.args);
        EXPECT_EQ(s.status, r.exitCode());
        EXPECT_EQ(s.err, r.err);
        // An empty alerts field means that the file's text is not checked in that step.
        if (!s.alerts.empty()) {
            EXPECT_EQ(s.alerts, qztest::readFile(kAlerts));
        }
        // Removing an alert must leave the trap format itself in trapd.conf.
        EXPECT_EQ(conf, qztest::readFile(kConf));
    }
}

TEST_F(TrapDefDel, AlertsSurviveALoadAndWriteWhole)
{
    const char kAlerts[] = "/usr/QZ/conf/tralertd.conf";
    // Already in the exact form the writer produces, header included, so that load and write can
    // be checked by comparing bytes.
    const std::string text =
        "# Alerts of tralertd. Changed with alertdefadd and alertdefdel.\n"
        "ALERT {1.3.6.1.6.3.1.1.5} 0 0 coldStart\n"
        "PART 146 3 a1\n"
        "PART 148 0 b1 c2\n"
        "DETAIL 5 Disk 100%% full\n"
        "DETAIL 6 second\n"
        "PART 152 0\n"
        "DETAIL 7 qualifier text\n"
        "END\n";
    qztest::writeFile(kAlerts, text);
    trap_info* t = load("coldStart");
    ASSERT_NE(nullptr, t);
    // Parts form a linked list in file order: 146 first, then 148 through next. DETAIL lines
    // belong to the PART above them.
    const alert_part* p = QZtralertParts(t);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(146, p->kind);
    EXPECT_EQ(3, p->alert_type);
    ASSERT_NE(nullptr, p->next);
    // Codes are hexadecimal: "b1 c2" gives 0xb1 at index 0 and 0xc2 at index 1.
    EXPECT_EQ(0xc2, p->next->codes[1]);
    // The doubled percent sign stays doubled in memory; loading does not reduce it to one.
    EXPECT_STREQ("Disk 100%% full", p->next->details[0].message);
    // With the old file gone, the text compared below can only come from the write.
    unlink(kAlerts);
    ASSERT_EQ(0, write_tralertspec_file(nullptr));
    EXPECT_EQ(text, qztest::readFile(kAlerts));

    char formatted[QZTC_ALERT_MESSAGE];
    // Doubles each percent sign and turns the tab into a space, so that "50% done" becomes "50%%
    // done".
    EXPECT_EQ(0, makeFormatString("50% done\tnow", formatted));
    EXPECT_STREQ("50%% done now", formatted);
    // 700 percent signs would need 1400 characters. The call returns -1 and leaves 650, which is
    // 325 whole pairs, so no pair is cut in half.
    EXPECT_EQ(-1, makeFormatString(std::string(700, '%').c_str(), formatted));
    EXPECT_EQ(650u, strlen(formatted));
}

}  // namespace

namespace {

using AlertDefAdd = TrapDefAdd;

// Builds a valid beginning of an alertdefadd command and appends more. The order matters: causes
// and actions are refused before -t and -d are given, as a case of DetailAndGroupRules shows. A
// later -o or -g in more replaces the one set here.
std::vector<std::string> alertArgs(std::vector<std::string> more,
                                   const std::string& label = "coldStart")
{
    std::vector<std::string> v = {"-T", "-l", label, "-o", kSnmpTraps, "-g", "0", "-t", "3",
                                  "-d", "a1"};
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

TEST_F(AlertDefAdd, RoundTrips)
{
    const char kAlerts[] = "/usr/QZ/conf/tralertd.conf";
    const std::string header = "# Alerts of tralertd. Changed with alertdefadd and alertdefdel.\n";
    // The text the options in args must produce. "-t 3 -d a1" becomes the first PART, and the
    // messages follow the part they were given for. Those after -q have no -D; they are numbered
    // by the codes 1 and 2.
    const std::string alert =
        "ALERT {1.3.6.1.6.3.1.1.5} 0 0 coldStart\n"
        "PART 146 3 a1\n"
        "PART 147 0 5\n"
        "PART 148 0 b1 c2\n"
        "DETAIL 5 Disk 100%% full\n"
        "DETAIL 6 second\n"
        "DETAIL 7 third\n"
        "PART 129 0 20\n"
        "PART 152 0\n"
        "DETAIL 1 one\n"
        "DETAIL 2 two\n"
        "END\n";
    // The causes b1 and c2 together take the three -D and -m pairs: one for b1 and two for c2. The
    // message is given with a single percent sign and stored with two.
    const auto args = alertArgs({"-p", "5", "-u", "b1 c2", "-D", "5", "-m", "Disk 100% full", "-D",
                                 "6", "-m", "second", "-D", "7", "-m", "third", "-a", "20", "-q",
                                 "1 2", "-m", "one", "-m", "two"});
    RunResult r = tool("alertdefadd", args);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("Alert has been added.\n", r.err);
    EXPECT_EQ(header + alert, qztest::readFile(kAlerts));

    // Repeating the command is not an error: the status is 0 and the message reports the
    // duplicate.
    r = tool("alertdefadd", args);
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("The entered alert is duplicated.\n", r.err);

    // Other formats' alerts and trapd.conf stay as they are through a removal.
    ASSERT_EQ(0, tool("alertdefadd", alertArgs({"-u", "10", "-a", "20"}, "warmStart"))
                     .exitCode());
    const std::string conf = qztest::readFile(kConf);
    // The warmStart alert was added with alertArgs' -g 0 and is found here under 1, so the label
    // decided its numbers. Its removal must leave coldStart's alert as it was.
    ASSERT_EQ(0, tool("alertdefdel", {"-i", kSnmpTraps, "-g", "1"}).exitCode());
    EXPECT_EQ(header + alert, qztest::readFile(kAlerts));
    EXPECT_EQ(conf, qztest::readFile(kConf));
    ASSERT_EQ(0, tool("alertdefdel", {"-l", "coldStart"}).exitCode());
    // Removing the last alert leaves a file with the header alone, and the next add puts the same
    // text back after it.
    EXPECT_EQ(header, qztest::readFile(kAlerts));
    r = tool("alertdefadd", args);
    EXPECT_EQ("Alert has been added.\n", r.err);
    EXPECT_EQ(header + alert, qztest::readFile(kAlerts));
}

TEST_F(AlertDefAdd, DetailAndGroupRules)
{
    const std::string usageHead = "Usage: /usr/QZ/bin/alertdefadd -l alert-label\n";
    const std::string moreDetail = "The entered cause (or  action) codes require more detail data.\n";
    // How much detail a cause needs depends on its code: 10 takes none, b1 needs one and c1 two,
    // and for d1 one is too few. A -D also needs its -m. Causes must be followed by an action
    // before the next causes, and a -q with two codes needs two messages. A list of seventeen
    // codes is refused. The noSuchTrap case has status 0, yet no alert is stored.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errStart;
    } cases[] = {
        {alertArgs({"-u", "b1", "-a", "20"}), 1, moreDetail + usageHead},
        {alertArgs({"-u", "c1", "-D", "1", "-m", "x", "-a", "20"}), 1, moreDetail + usageHead},
        {alertArgs({"-u", "d1", "-D", "1", "-m", "x"}), 1, moreDetail + usageHead},
        {alertArgs({"-u", "10", "-u", "20"}), 1,
         "The previous causes require at least one action.\n" + usageHead},
        {alertArgs({"-u", "10", "-a", "20", "-f", "30"}), 1, usageHead},
        {alertArgs({"-u", "10", "-D", "5", "-m", "x", "-a", "20"}), 1,
         "Too many detail data.\n" + usageHead},
        {alertArgs({"-u", "b1", "-D", "5", "-a", "20"}), 1,
         "The entered detail data requires a message.\n" + usageHead},
        {alertArgs({"-u", "10", "-a", "20", "-q", "1 2", "-m", "one", "-a", "3"}), 1,
         "The entered qualifer codes requires more message.\n" + usageHead},
        {alertArgs({"-u", "10", "-a", "20", "-q", "zz"}), 1,
         "Qualifer code must be hex code.\n" + usageHead},
        {alertArgs({"-u", "1 2 3 4 5 6 7 8 9 a b c d e f 10 11", "-a", "20"}), 1, usageHead},
        {alertArgs({"-a", "20"}), 1, usageHead},   // no cause
        {{"-T", "-u", "10", "-a", "20"}, 1, usageHead},   // a part before -t and -d
        {alertArgs({"-u", "10", "-a", "20", "-o", "1.2.3"}), 1,
         "The entered enterprise object is not in trapd.conf.\n"},
        {alertArgs({"-u", "10", "-a", "20", "-g", "6", "-s", "-0"}), 1,
         "ERROR: Specific Trap must be a number.\n"},
        {alertArgs({"-u", "10", "-a", "20"}, "noSuchTrap"), 0,
         "The trap number for this enterprise is not in trapd.conf.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult r = tool("alertdefadd", c.args);
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(0u, r.err.rfind(c.errStart, 0)) << r.err;
        // No case may create the alert file, so this test needs it to be absent at the start.
        EXPECT_NE(0, access("/usr/QZ/conf/tralertd.conf", F_OK));
    }
    // Counterpart of the refused c1 case: with a second detail the same cause is accepted.
    RunResult r = tool("alertdefadd", alertArgs({"-u", "c1", "-D", "1", "-m", "x", "-D", "2", "-m",
                                                 "y", "-a", "20"}));
    EXPECT_EQ(0, r.exitCode()) << r.err;
}

}  // namespace

namespace {

using TrapTools = TrapDefAdd;

// An option no trap tool knows gives its usage and a failure, and no file
// of the trap configuration changes.
TEST_F(TrapTools, UnknownOptionsGiveTheUsageAndChangeNothing)
{
    const char kAlerts[] = "/usr/QZ/conf/tralertd.conf";
    // A small valid alert file, so that both configuration files exist and can be compared after
    // each tool.
    qztest::writeFile(kAlerts, "ALERT {1.3.6.1.6.3.1.1.5} 0 0 coldStart\nPART 146 3 a1\nEND\n");
    const std::string conf = qztest::readFile(kConf), alerts = qztest::readFile(kAlerts);
    // Where other options are given, -Z stands sometimes before and sometimes after them. The
    // usage field holds just the first line, which differs for each tool.
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* usage;
    } cases[] = {
        {"trapdefadd", {"-Z", "-l", "x"}, "Usage: /usr/QZ/bin/trapdefadd -n enterprise-name\n"},
        {"trapdefdel", {"-l", "coldStart", "-Z"}, "Usage: /usr/QZ/bin/trapdefdel -n enterprise-name\n"},
        {"alertdefadd", {"-Z"}, "Usage: /usr/QZ/bin/alertdefadd -l alert-label\n"},
        {"alertdefdel", {"-l", "coldStart", "-Z"}, "Usage: /usr/QZ/bin/alertdefdel -n enterprise-name\n"},
        {"filterswitch", {"-f", "f", "-r", "r", "-a", "1", "-Z"}, "usage: filterswitch [-f filter_filename]\n"},
        {"trapconfmerge", {"-Z", kConf}, "Usage: trapconfmerge <NewTrapFile> [<TrapdConfFile>]\n"},
        {"trapFileMigrate", {"-Z", kConf, "/tmp/migrated"}, "USAGE: trapFileMigrate <file1> <file2> <file3>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        RunResult r = tool(c.tool, c.args);
        EXPECT_NE(0, r.exitCode());
        // Searches both streams, because trapFileMigrate prints its usage on standard output, and
        // anywhere in the text, because getopt's complaint may stand before it.
        EXPECT_NE(std::string::npos, (r.err + r.out).find(c.usage)) << r.err << r.out;
        EXPECT_EQ(conf, qztest::readFile(kConf));
        EXPECT_EQ(alerts, qztest::readFile(kAlerts));
    }
    // The output name given to trapFileMigrate; the refused run must not have created it.
    EXPECT_NE(0, access("/tmp/migrated", F_OK));

    // The usage of trapdefadd whole, after a bad identifier on a line of its own.
    RunResult r = add({"-i", "x"});
    // The bad identifier ends the run at once: none of the lines about missing options appear,
    // although nearly all of them are missing.
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("Bad oid char 'x'\n"
              "Usage: /usr/QZ/bin/trapdefadd -n enterprise-name\n"
              "          -l trap-label\n"
              "          -i ent-object-id\n"
              "          -g gen-trap\n"
              "          -s specific-trap\n"
              "          -o source-ID\n"
              "          -S severity-flag\n"
              "          -t status-type\n"
              "          -c category\n"
              "          -F format-specification\n"
              "         [-C command]\n"
              "         [-d display]\n"
              "         [-D description]\n"
              "         [-N node list]\n"
              "         [-e ZAK Class Name]\n"
              "         [-E ZAK Slot Name]\n"
              "         [-V ZAK Slot Value]\n"
              "         [-T do not send FMTCHG event to trapd]\n"
              " If arguments contain space, use the double quotation mark.\n",
              r.err);
}

}  // namespace
