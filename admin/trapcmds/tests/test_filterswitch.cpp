// filterswitch run as a program: against Debian's crontab on a private spool,
// against tralertd, and against a scripted daemon that answers what a test
// needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qztest.h"

namespace {

using qztest::RunResult;

// Runs filterswitch as a child process and checks its exit status, its error text and the crontab
// table it leaves behind. SetUp mounts an empty spool before each test, so a table can be compared
// whole, byte for byte. Requests with a time range go through crontab; those with an action alone
// go over a Unix socket, either to a one-shot ScriptedDaemon or to a real tralertd. A daemon must
// be listening before the program is run, and a scripted one hands over the request it got after
// the program has ended.
const char kUsage[] =
    "usage: filterswitch [-f filter_filename]\n"
    "                    Name of filter file:  required parameter\n"
    "                    [-r filter_rulename]\n"
    "                    Name of filter rule:  required parameter\n"
    "                    [-a action] \n"
    "                    0=deactivate; 1=activate; 2=cancel cron entry:\n"
    "                    required parameter except with -t option.\n"
    "                    [-s socket_name]\n"
    "                    Name of connecting socket:  optional parameter\n"
    "                    [-t time_range] \n"
    "                    0-6/00:00-23:59:  optional parameter\n";
// Command part of the cron entries for filter f1 and rule r1; tests append " -a 1" or " -a 0". The
// socket is spelled out here although the runs give no -s, because the program writes its default
// into the entry.
const char kCmd[] = "/usr/QZ/bin/filterswitch -f f1 -r r1 -s /usr/QZ/sockets/tralertd.socket";

class FilterSwitch : public ::testing::Test {
protected:
    // Needs the right to mount. If the mount fails, the fatal assertion keeps the test body from
    // running, so no test goes on to edit a table outside the private spool.
    void SetUp() override
    {
        // A private, empty cron spool: only this test's namespace sees it.
        ASSERT_EQ(0, mount("qz-cron", "/var/spool/cron/crontabs", "tmpfs", MS_NOSUID | MS_NODEV,
                           "mode=1730"));
    }

    // Runs the program with empty standard input; env takes "NAME=value" entries, as the crontab
    // failure test does with PATH.
    static RunResult run(std::vector<std::string> args, const std::vector<std::string>& env = {})
    {
        // The full path becomes the first argument, which is why getopt's complaint in the usage
        // test begins with it.
        args.insert(args.begin(), qztest::binPath("filterswitch"));
        return qztest::runProgram(args, "", env);
    }
    // Returns standard output only and ignores the status, so a user with no table yields an empty
    // string.
    static std::string table() { return qztest::runProgram({"/usr/bin/crontab", "-l"}).out; }
    // "crontab -" replaces the whole table with its standard input, so text must hold all lines
    // that are to remain.
    static void setTable(const std::string& text)
    {
        ASSERT_EQ(0, qztest::runProgram({"/usr/bin/crontab", "-"}, text).exitCode());
    }
};

// The table is compared once, after all cases: a single case that scheduled something would show
// there. The cases with odd names carry an otherwise valid range or action, so the name alone is
// what gets them refused.
TEST_F(FilterSwitch, WrongCommandLinesGiveTheUsageAndLeaveTheTableAlone)
{
    // Holds a comment and a job, so losing either kind of line would be noticed.
    const std::string before = "# kept\n5 4 * * * /bin/true\n";
    setTable(before);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-f", "f1"},
        {"-f", "f1", "-r", "r1"},                      // no action, no range
        {"-f", "f1", "-r", "r1", "-a", "1", "extra"},
        {"-f", "f1", "-r", "r1", "-a", "1", "-x"},
        {"-f", "f1", "-r", "r1", "-a", "1", "-?"},
        {"-r", "r1", "-t", "1-5/08:00-17:00"},
        // Names that a shell or the request's lines would take apart.
        {"-f", "f1;touch /tmp/owned", "-r", "r1", "-t", "1-5/08:00-17:00"},
        {"-f", "f1", "-r", "r 1", "-t", "1-5/08:00-17:00"},
        {"-f", "f1", "-r", "r1\n* * * * * /bin/x", "-t", "1-5/08:00-17:00"},
        {"-f", "$(id)", "-r", "r1", "-a", "1"},
        {"-f", "f1", "-r", "r1", "-s", "/tmp/s`id`", "-t", "1/09:00", "-a", "1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        RunResult r = run(args);
        EXPECT_EQ(1, r.exitCode());
        // getopt names an unknown option on a line of its own before the usage.
        std::string err = r.err;
        // rfind with position 0 can match at the start only, so this is a prefix test. For -x the
        // first line ends in 'x' and is cut off with its newline, leaving text that must equal
        // kUsage exactly.
        if (err.rfind("/usr/QZ/bin/filterswitch: invalid option -- ", 0) == 0)
            err.erase(0, err.find('\n') + 1);
        EXPECT_EQ(kUsage, err);
        EXPECT_EQ("", r.out);
    }
    EXPECT_EQ(before, table());
    // The name "f1;touch /tmp/owned" would create this file if it were ever run through a shell.
    EXPECT_NE(0, access("/tmp/owned", F_OK));
}

// Adds one faulty option set to a valid -f and -r. The message must be all of the error output,
// with no usage after it, and the table must stay as it was.
TEST_F(FilterSwitch, RefusedOptionsGiveTheirStatusAndText)
{
    const std::string before = "# kept\n";
    setTable(before);
    // Shared by the cases with status 2. "12/09:30" fails because a day is one digit, "5-1/09:30"
    // because the range runs backwards, and "0,6/24:00" because hours end at 23.
    const char* badRange =
        "Invalid -t range.  Enter values 0-6 for day range/00:00-23:59 for time range.";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;
    } cases[] = {
        {{"-a", "3"}, 1, "Invalid -a action.  Only 0, 1, or 2 allowed"},
        {{"-a", "1x"}, 1, "Invalid -a action.  Only 0, 1, or 2 allowed"},
        {{"-a", "2"}, 12, "Missing time range to cancel.  Please specify one with -t flag."},
        {{"-t", "7/09:30"}, 2, badRange},
        {{"-t", "0,6/24:00"}, 2, badRange},
        {{"-t", "1/09:60"}, 2, badRange},
        {{"-t", "1/09:30x"}, 2, badRange},
        {{"-t", "1/09:30-"}, 2, badRange},
        {{"-t", "x/09:30"}, 2, badRange},
        {{"-t", "12/09:30"}, 2, badRange},
        {{"-t", "1,/09:30"}, 2, badRange},
        {{"-t", "5-1/09:30"}, 2, badRange},
        {{"-t", "/09:30"}, 2, badRange},       // no day at all
        {{"-t", "09:30"}, 2, badRange},        // no "/"
        {{"-t", "0-6/09:30"}, 7,
         "Missing action.  An action is required if only one time value is given."},
        {{"-t", "-/-"}, 10, "Confusing -t option.  -a option needed to clearify desired action."},
        {{"-t", "1/08:00-17:00", "-a", "1"}, 9, "Time range confusing.  Only provide one time value."},
        {{"-t", "1/-", "-a", "0"}, 9, "Time range confusing.  Only provide one time value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = {"-f", "f1", "-r", "r1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(args);
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(c.text + "\n", r.err);
    }
    EXPECT_EQ(before, table());
}

// The steps build on one another: each expected table is the result of all steps so far, so they
// can't be reordered or run singly.
TEST_F(FilterSwitch, SchedulesAddDaysAndCancelsRemoveThem)
{
    setTable("# site jobs\n15 3 * * 0 /bin/backup\n\n");
    const std::string on = std::string(kCmd) + " -a 1";
    const std::string off = std::string(kCmd) + " -a 0";
    // Must stay identical to the text given to setTable above, including its empty last line; the
    // entries of the site have to survive each step unchanged.
    const std::string head = "# site jobs\n15 3 * * 0 /bin/backup\n\n";
    // Without -a, 1-5/08:00-17:00 makes two entries, on at 08:00 and off at 17:00. Day 6 then
    // joins those entries instead of adding new ones, and day 0 completes the week, which is
    // written as "*". Cancelling day 1 turns "*" back into 0,2,3,4,5,6. Cancelling 0,2-6/08:00
    // takes the last days from the 08:00 entry, so it disappears while 17:00 stays. "-/-" cancels
    // whatever is left of the rule.
    struct Step {
        std::vector<std::string> args;
        std::string after;
    } steps[] = {
        {{"-t", "1-5/08:00-17:00"},
         head + "00 08 * * 1,2,3,4,5\t" + on + "\n00 17 * * 1,2,3,4,5\t" + off + "\n"},
        {{"-t", "6/08:00-17:00"},
         head + "00 08 * * 1,2,3,4,5,6\t" + on + "\n00 17 * * 1,2,3,4,5,6\t" + off + "\n"},
        {{"-t", "0/08:00-17:00"}, head + "00 08 * * *\t" + on + "\n00 17 * * *\t" + off + "\n"},
        {{"-t", "1/08:00-17:00", "-a", "2"},
         head + "00 08 * * 0,2,3,4,5,6\t" + on + "\n00 17 * * 0,2,3,4,5,6\t" + off + "\n"},
        // Another time of the same rule stays when only 08:00 is cancelled.
        {{"-t", "3/12:30", "-a", "1"},
         head + "00 08 * * 0,2,3,4,5,6\t" + on + "\n00 17 * * 0,2,3,4,5,6\t" + off +
             "\n30 12 * * 3\t" + on + "\n"},
        {{"-t", "0,2-6/08:00", "-a", "2"},
         head + "00 17 * * 0,2,3,4,5,6\t" + off + "\n30 12 * * 3\t" + on + "\n"},
        {{"-t", "-/-", "-a", "2"}, head},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::PrintToString(s.args));
        std::vector<std::string> args = {"-f", "f1", "-r", "r1"};
        args.insert(args.end(), s.args.begin(), s.args.end());
        RunResult r = run(args);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        EXPECT_EQ(s.after, table());
    }
}

// Three entries share filter, rule, days and time and differ in the socket alone. They must stay
// separate when added and be told apart when one is cancelled.
TEST_F(FilterSwitch, OneTimeEveryDayAndCancelMatchesWholeNamesOnly)
{
    // All seven days collapse to "*", and a single time makes a single entry with the action given
    // by -a.
    ASSERT_EQ(0, run({"-f", "f1", "-r", "r1", "-t", "0-6/09:30", "-a", "1"}).exitCode());
    ASSERT_EQ(0, run({"-f", "f1", "-r", "r1", "-s", "/tmp/s2", "-t", "0-6/09:30", "-a", "1"})
                     .exitCode());
    ASSERT_EQ(0, run({"-f", "f1", "-r", "r1", "-s", "/tmp/s", "-t", "0-6/09:30", "-a", "1"})
                     .exitCode());
    // Used in both expected tables, since this entry has to outlive the cancel below.
    const std::string s2 = "30 09 * * *\t/usr/QZ/bin/filterswitch -f f1 -r r1 -s /tmp/s2 -a 1\n";
    EXPECT_EQ(std::string("30 09 * * *\t") + kCmd + " -a 1\n" + s2 +
                  "30 09 * * *\t/usr/QZ/bin/filterswitch -f f1 -r r1 -s /tmp/s -a 1\n",
              table());
    // Cancelling the socket /tmp/s leaves /tmp/s2, whose name begins with it.
    ASSERT_EQ(0, run({"-f", "f1", "-r", "r1", "-s", "/tmp/s", "-t", "-/-", "-a", "2"}).exitCode());
    EXPECT_EQ(std::string("30 09 * * *\t") + kCmd + " -a 1\n" + s2, table());
}

TEST_F(FilterSwitch, CrontabFailuresGiveStatusThreeAndEight)
{
    // Stand-in crontab programs, found first on the PATH.
    std::string dir = qztest::makeTempDir("fakecron");
    ASSERT_EQ(0, mkdir((dir + "/refusing").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir + "/erring").c_str(), 0755));
    // Lists an empty table successfully but fails when a new one is piped in. Reading therefore
    // passes and the update is what fails, giving status 8. It drains its input first, so the
    // writer doesn't meet a broken pipe.
    qztest::writeFile(dir + "/refusing/crontab",
                      "#!/bin/sh\n[ \"$1\" = -l ] && exit 0\ncat >/dev/null\nexit 1\n", 0755);
    // Fails on every call, so the run stops at reading, with status 3. Debian's crontab -l also
    // exits with 1 when a user just has no table, and that case must work, as the tests that start
    // from an empty spool show.
    qztest::writeFile(dir + "/erring/crontab",
                      "#!/bin/sh\necho 'crontab: your user id is not enabled'\nexit 1\n", 0755);
    // The old PATH is kept behind the new directory because the refusing script still needs cat.
    std::string path = getenv("PATH");
    RunResult r = run({"-f", "f1", "-r", "r1", "-t", "1/09:00", "-a", "1"},
                      {"PATH=" + dir + "/refusing:" + path});
    EXPECT_EQ(8, r.exitCode());
    EXPECT_EQ("Unable to update cron table.  Is your user id enabled?\n", r.err);
    r = run({"-f", "f1", "-r", "r1", "-t", "1/09:00", "-a", "1"},
            {"PATH=" + dir + "/erring:" + path});
    EXPECT_EQ(3, r.exitCode());
    EXPECT_EQ("Unable to read current cron table.  Is your user id enabled?\n", r.err);
}

// A daemon of the test's own: takes one request, gives the scripted answer.
class ScriptedDaemon {
public:
    // Binds and listens in the constructor and starts the thread last, so a program run right
    // afterwards can connect even if the thread has not reached accept yet.
    ScriptedDaemon(const std::string& path, std::string answer) : answer_(std::move(answer))
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copies at most all but the last byte; that byte keeps the zero from a{} and ends the
        // string.
        path.copy(a.sun_path, sizeof a.sun_path - 1);
        // Removes the socket file of an earlier instance on the same path, with which bind would
        // fail.
        unlink(path.c_str());
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << path;
        thread_ = std::thread([this] {
            // Fails when the destructor shuts the socket down before a client has come; the thread
            // then just ends.
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[5000];
            ssize_t n;
            // A request is three lines: filter, rule and action. A stream may deliver them in
            // pieces, so reading goes on until three newlines are in, or until the client closes.
            while (request_.size() < 3 || std::count(request_.begin(), request_.end(), '\n') < 3) {
                if ((n = read(c, buf, sizeof buf)) <= 0)
                    break;
                request_.append(buf, static_cast<size_t>(n));
            }
            // With an empty answer the connection is closed without a byte sent, which the program
            // has to accept as success.
            if (!answer_.empty())
                (void)!write(c, answer_.data(), answer_.size());
            close(c);
        });
    }
    // The shutdown comes before the join because it wakes a thread still waiting in accept;
    // joining first could wait forever. The descriptor is closed last, when the thread no longer
    // uses it.
    ~ScriptedDaemon()
    {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    // Joining first means request_ is complete and no longer being written. Call it after a client
    // has run, otherwise it waits for one.
    std::string request()
    {
        thread_.join();
        // Puts an empty, joinable thread in place for the destructor, whose join would throw on a
        // thread already joined.
        thread_ = std::thread([] {});
        return request_;
    }

private:
    int fd_ = -1;
    std::string answer_, request_;
    std::thread thread_;
};

TEST_F(FilterSwitch, DaemonAnswersGiveTheirStatus)
{
    struct Case {
        std::string answer;
        int status;
        std::string err;
    } cases[] = {
        {"0", 0, ""},
        {"", 0, ""},   // closed without an answer
        {"1", 14, "Error received from tralertd.  Filter already active.\n"},
        {"-1", 13, "Error received from tralertd.  Check filter and retry.\n"},
        {"5", 15, "Unrecognized response from tralertd. Check tralertd status and retry.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Made anew for each case, since an instance serves one connection.
        ScriptedDaemon d("/tmp/scripted.socket", c.answer);
        RunResult r = run({"-f", "f1", "-r", "rule.2", "-a", "1", "-s", "/tmp/scripted.socket"});
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("f1\nrule.2\n1\n", d.request());
    }
}

TEST_F(FilterSwitch, UnreachableSocketsEndWithStatus255)
{
    // The second path has 125 characters, more than the 108 bytes Linux allows in a socket
    // address. It must end like a path where nobody listens.
    for (const std::string& s : {std::string("/tmp/nobody.socket"), "/tmp/" + std::string(120, 'x')}) {
        RunResult r = run({"-f", "f1", "-r", "r1", "-a", "0", "-s", s});
        EXPECT_EQ(255, r.exitCode());
        EXPECT_EQ(0u, r.err.rfind("filterswitch connect:: ", 0)) << r.err;
    }
}

TEST_F(FilterSwitch, SwitchesRulesInTralertd)
{
    // The results are not checked, because the directories may exist already.
    mkdir("/usr/QZ/filters", 0755);
    mkdir("/usr/QZ/sockets", 0755);
    // A filter file as the filter editor writes it.
    qztest::writeFile("/usr/QZ/filters/f1", "RuleName=r1\nRuleDescription=rules\nRuleContent=(SNMP_TRAP=2)\n"
                                            "RuleName=r2\nRuleContent=(SNMP_TRAP=3)\n");
    pid_t d = qztest::startProgram({qztest::binPath("tralertd")});
    ASSERT_GT(d, 0);
    // Without this wait the first step could run before tralertd listens and end with 255 instead
    // of 0.
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/tralertd.socket", 10000));
    // The daemon keeps state between steps: activating r1 twice gives 14, and after a deactivation
    // it can be activated again. r2 is switched independently of r1.
    struct Step {
        std::vector<std::string> args;
        int status;
    } steps[] = {
        {{"-f", "f1", "-r", "r1", "-a", "1"}, 0},
        {{"-f", "f1", "-r", "r1", "-a", "1"}, 14},
        {{"-f", "f1", "-r", "r2", "-a", "1"}, 0},
        {{"-f", "f1", "-r", "r1", "-a", "0"}, 0},
        {{"-f", "f1", "-r", "r1", "-a", "1"}, 0},
        {{"-f", "f1", "-r", "rules", "-a", "1"}, 13},      // a description is no rule
        {{"-f", "f1", "-r", "r3", "-a", "1"}, 13},
        {{"-f", "f2", "-r", "r1", "-a", "1"}, 13},
        {{"-f", "../filters/f1", "-r", "r1", "-a", "0"}, 13},   // names only, no paths
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::PrintToString(s.args));
        EXPECT_EQ(s.status, run(s.args).exitCode());
    }
    // The daemon has to leave by exiting itself, not by dying from a signal.
    EXPECT_TRUE(WIFEXITED(qztest::stopProgram(d)));
}

}  // namespace
