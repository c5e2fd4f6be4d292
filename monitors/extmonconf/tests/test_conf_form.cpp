// The configuration files as the configuration program checks, reads and
// writes them, in the test's own /usr/QZ: each key's checks as a table, the
// reading stopped at the first bad line with what came before it kept, the
// written file read back by the feeder's own reader, and the list of
// applications (hidden work files, subdirectories and the hundred-name
// bound). The registration file's two records, and the notification bytes a
// feeder's socket receives.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "app_setup.h"
#include "conf_form.h"
#include "om_config.h"
#include "om_trace.h"
#include "qztest.h"

namespace {

// Gives the tests the directories the program expects and a hosts file in which agenthost has an
// address, so that host checks do not depend on the network.
class ConfForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Parents stand before their children, as mkdir creates one level. Its result is ignored
        // because a directory may exist already.
        for (const char* d : {"/usr/QZ", "/usr/QZ/conf", EXTMON_CONF_DIR, EXTMON_LRF_DIR, EXTMON_SOCKET_DIR,
                              "/usr/QZ/log"})
            mkdir(d, 0755);
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.9.8.7 agenthost\n"));
    }
    static std::string conf(const std::string& name) { return std::string(EXTMON_CONF_DIR) + "/" + name; }
};

// The table sits on the limits: a host of 81 characters fails, a community of 80 passes, and a
// trace file size passes with 7 digits and fails with 8. A host is checked for its form first and
// then resolved, with a different message for each. An empty update sequence is accepted, unlike
// an empty host, interval or community. A key starting with # passes with whatever follows it,
// while an unknown key is refused.
TEST_F(ConfForm, EachKeyIsCheckedAsTheFeederReadsIt) {
    struct Case {
        const char* key;
        std::string value;
        bool ok;
        std::string msgs;
    } cases[] = {
        {"host", "agenthost", true, ""},
        {"host", "10.1.2.3", true, ""},
        {"host", "", false, "Invalid information for host name or address\n()\n"},
        {"host", std::string(81, 'h'), false, "Invalid information for host name or address\n(" + std::string(81, 'h') + ")\n"},
        {"host", "no-such-host.invalid", false, "Host name or address is invalid or unknown\n(no-such-host.invalid)\n"},
        {"port", "7001", true, ""},
        {"port", "70a1", false, "Invalid information for port number\n(70a1)\n"},
        {"port", "12345678901", false, "Invalid information for port number\n(12345678901)\n"},
        {"updateinterval", "0", true, ""},
        {"updateinterval", "", false, "Invalid information for update interval\n()\n"},
        {"updatesequence", "", true, ""},
        {"updatesequence", std::string(31, 's'), false,
         "Invalid information for update sequence\n(" + std::string(31, 's') + ")\n"},
        {"community", std::string(80, 'c'), true, ""},
        {"community", "", false, "Invalid information for community\n()\n"},
        {"autostart", "y", true, ""},
        {"autostart", "Y", false, "Invalid information for auto start option\n(Y)\n"},
        {"trace", "x", true, ""},
        {"trace", "yes", false, "Invalid information for trace option\n(yes)\n"},
        {"tracefilesize", "9999999", true, ""},
        // The feeder refuses more than 7 digits: never written for it.
        {"tracefilesize", "12345678", false, "Invalid information for trace file size\n(12345678)\n"},
        {"#comment", "anything at all", true, ""},
        {"colour", "blue", false, "Invalid information specified\n(colour blue)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Starts empty for each case, so the comparison sees that case's text alone; an accepted
        // pair must leave it empty.
        std::string msgs;
        EXPECT_EQ(c.ok, checkConfPair(c.key, c.value, &msgs));
        EXPECT_EQ(c.msgs, msgs);
    }
}

// The cases share one rule: a bad line ends the reading, values before it stay, and fields not
// reached keep the defaults marble, 30, n, n and 500. In the bad value case, port 1 is kept, trace
// stays n, and the host on the third line is never read. The long line is a comment of 252
// characters, so the limit of 250 holds for comments too. In the whole file, 0042 comes back as
// 42.
TEST_F(ConfForm, LoadingStopsAtTheFirstBadLineAndKeepsWhatCameBefore) {
    struct Case {
        const char* what;
        std::string file;
        bool adding;
        bool ok;
        std::string msgs;   // after the "displayed" line
        // Filled by position: host, port, community, update interval, update sequence, auto start,
        // trace, trace file size.
        ConfValues want;
    } cases[] = {
        {"whole file", "host  agenthost\nport  7001\ncommunity  secret\nupdateinterval  5\nupdatesequence  s-9\n"
                       "autostart  y\ntrace  x\ntracefilesize  0042\n",
         false, true, "", {"agenthost", "7001", "secret", "5", "s-9", "y", "x", "42"}},
        {"empty line", "host  agenthost\n\nport  7001\n", false, false,
         "Configuration file (/usr/QZ/conf/extmon/a) contains invalid data\n",
         {"agenthost", "", "marble", "30", "", "n", "n", "500"}},
        {"long line", "port  1\n# " + std::string(250, 'x') + "\nhost  agenthost\n", false, false,
         "Configuration file (/usr/QZ/conf/extmon/a) contains data record > 250 characters\n",
         {"", "1", "marble", "30", "", "n", "n", "500"}},
        {"bad value", "port  1\ntrace  q\nhost agenthost\n", false, false,
         "Invalid information for trace option\n(q)\n", {"", "1", "marble", "30", "", "n", "n", "500"}},
        {"neither host nor port", "# only a comment\n", false, true,
         "No information specified for host name or address\nNo information specified for port number\n",
         {"", "", "marble", "30", "", "n", "n", "500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so the path in the expected messages is the same
        // throughout.
        qztest::writeFile(conf("a"), c.file, 0600);
        ConfValues v;
        std::string msgs;
        EXPECT_EQ(c.ok, loadConfValues("a", c.adding, &v, &msgs));
        // The line about the displayed file comes first even when the load fails, since the values
        // read so far are displayed.
        EXPECT_EQ("Information from (/usr/QZ/conf/extmon/a) file are displayed\n" + c.msgs, msgs);
        EXPECT_EQ(c.want.host, v.host);
        EXPECT_EQ(c.want.port, v.port);
        EXPECT_EQ(c.want.community, v.community);
        EXPECT_EQ(c.want.updateinterval, v.updateinterval);
        EXPECT_EQ(c.want.updatesequence, v.updatesequence);
        EXPECT_EQ(c.want.autostart, v.autostart);
        EXPECT_EQ(c.want.trace, v.trace);
        EXPECT_EQ(c.want.tracefilesize, v.tracefilesize);
    }
    // A missing file: a new application when adding, an error otherwise.
    ConfValues v;
    std::string msgs;
    // The same missing file gives two results, decided by the adding argument alone.
    EXPECT_TRUE(loadConfValues("fresh", true, &v, &msgs));
    EXPECT_EQ("Creating a new file (/usr/QZ/conf/extmon/fresh)\n", msgs);
    msgs.clear();
    EXPECT_FALSE(loadConfValues("fresh", false, &v, &msgs));
    EXPECT_EQ("Open file (/usr/QZ/conf/extmon/fresh) error: No such file or directory\n", msgs);
}

// Covers a save from three sides: the exact text written, the feeder's reader accepting that text,
// and refused saves that leave the file untouched.
TEST_F(ConfForm, SavingChecksInOrderAndTheFeederReadsTheFileBack) {
    // The update sequence is two blanks and the auto start is empty; neither may appear in the
    // file that is written.
    ConfValues v{"agenthost", "7001", "secret", "15", "  ", "", "y", "64"};
    std::string msgs;
    ASSERT_TRUE(saveConfValues("lan1", v, &msgs));
    EXPECT_EQ("Configuration file (/usr/QZ/conf/extmon/lan1) has been updated or created.\n", msgs);
    // Sequence and auto start left empty (blanks cut) are not written.
    EXPECT_EQ("host  agenthost\nport  7001\ncommunity  secret\nupdateinterval  15\ntrace  y\ntracefilesize  64\n",
              qztest::readFile(conf("lan1")));
    struct stat st;
    ASSERT_EQ(0, stat(conf("lan1").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777) << "it holds the community";
    // Reading the file with the feeder's own class ties the two programs together: a change of
    // format on one side alone fails here.
    FeederConfig cfg;
    OmTrace trace("OMlan1", "/usr/QZ/log/OMlan1.atrace");
    FeederConfigFile reader(cfg, trace);
    ASSERT_EQ(9, reader.openconfig(conf("lan1")));
    EXPECT_EQ(1, reader.getsourcex());
    reader.closeconfig();
    EXPECT_EQ("agenthost", cfg.peerhost);
    EXPECT_EQ(64, cfg.tracefilesize);

    // The first failing field stops the save: the file stays as it was.
    struct Bad {
        // The first case has a bad host and a bad port, and only the host is reported, which shows
        // that checking stops at the first failure. The community of two words is refused with the
        // general message, which quotes the value without its key.
        ConfValues v;
        std::string msgs;
    } bad[] = {
        {{"no-such-host.invalid", "x", "", "", "", "", "", ""},
         "Host name or address is invalid or unknown\n(no-such-host.invalid)\n"},
        {{"agenthost", "7001", "", "15", "", "", "y", "64"}, "Invalid information for community\n()\n"},
        {{"agenthost", "7001", "two words", "15", "", "", "y", "64"}, "Invalid information specified\n(two words)\n"},
        {{"agenthost", "7001", "c", "15", "", "maybe", "y", "64"},
         "Invalid information for auto start option\n(maybe)\n"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.msgs);
        msgs.clear();
        EXPECT_FALSE(saveConfValues("lan1", b.v, &msgs));
        EXPECT_EQ(b.msgs, msgs);
        // Compared after every refusal, so a save that wrote some fields before finding the bad
        // one would be noticed.
        EXPECT_EQ("host  agenthost\nport  7001\ncommunity  secret\nupdateinterval  15\ntrace  y\ntracefilesize  64\n",
                  qztest::readFile(conf("lan1")));
    }
}

// Of app1000 to app1119, the first hundred in name order remain, so the last is app1099. The
// four-digit numbers make name order and number order agree. The directory must hold no files from
// other tests: the file named a from the loading test would sort before app1000.
TEST_F(ConfForm, TheListHoldsTheDirectorysFilesUpToAHundred) {
    for (int i = 0; i < 120; ++i) qztest::writeFile(conf("app" + std::to_string(1000 + i)), "port 1\n", 0600);
    // This hidden file and the link alink below would both sort before app1000, so the check of
    // the first name shows that they are left out.
    qztest::writeFile(conf(".app1000.new"), "half written\n", 0600);
    mkdir(conf("subdir").c_str(), 0700);
    qztest::writeFile(conf("subdir/inner"), "port 1\n", 0600);
    ASSERT_EQ(0, symlink("/etc/passwd", conf("alink").c_str()));
    std::string msgs;
    std::vector<std::string> names = listApplications(EXTMON_CONF_DIR, &msgs);
    EXPECT_EQ("", msgs);
    ASSERT_EQ(100u, names.size());
    EXPECT_EQ("app1000", names.front());
    EXPECT_EQ("app1099", names.back());

    // A missing directory gives an empty list and a message, not a failure of the caller.
    names = listApplications("/usr/QZ/conf/none", &msgs);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ("Error in searching (/usr/QZ/conf/none) directory: No such file or directory\n", msgs);
}

// A feeder's notification socket: what the program writes there, and the
// stale file of one that is gone, which counts as not running.
TEST_F(ConfForm, TheFeederHearsTheUpdateAndAStaleSocketIsNotRunning) {
    // The test plays the feeder by listening at the path where the program looks for lan1.
    const std::string path = appSocketPath("lan1");
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a));
    // Listening starts before the thread does, so the first connection can wait in the queue and
    // does not race with accept.
    ASSERT_EQ(0, listen(s, 4));
    std::string heard;
    std::thread feeder([&] {
        // The probe's connection first (nothing sent), then the message.
        for (int i = 0; i < 2; ++i) {
            // The loop serves exactly two connections, one from feederRunning and one from
            // notifyFeeder. If either stopped connecting, accept would block and the join below
            // would not return.
            int c = accept(s, nullptr, nullptr);
            char buf[64];
            ssize_t n;
            while ((n = read(c, buf, sizeof buf)) > 0) heard.append(buf, static_cast<size_t>(n));
            close(c);
            // Marks the end of a connection. The silent probe adds just the bar and the
            // notification adds its text and a bar, which gives the expected string.
            heard += "|";
        }
    });
    EXPECT_TRUE(feederRunning("lan1"));
    std::string msgs;
    EXPECT_EQ(NotifyResult::Sent, notifyFeeder("lan1", &msgs));
    // The join comes before heard is read, because the thread writes to it without a lock.
    feeder.join();
    EXPECT_EQ("|configfileupdate|", heard);
    EXPECT_EQ("Message sent to notify the OMlan1 program\n", msgs);
    // Closing does not remove the file, so the path still exists but nothing accepts a connection
    // there.
    close(s);
    // The file stays behind the closed socket.
    EXPECT_FALSE(feederRunning("lan1"));
    msgs.clear();
    EXPECT_EQ(NotifyResult::NotRunning, notifyFeeder("lan1", &msgs));
    // No message is added, because the caller reacts to this result with a question of its own.
    EXPECT_EQ("", msgs);
    // With the file gone as well, the answer is the same as for the stale one.
    unlink(path.c_str());
    EXPECT_EQ(NotifyResult::NotRunning, notifyFeeder("lan1", &msgs));
}

TEST_F(ConfForm, SetUpCopiesTheProgramAndWritesTheRegistrationFile) {
    // The mode 0750 is chosen to be recognised later: the copy must carry it over.
    qztest::writeFile("/usr/QZ/bin/extmon", "#!/bin/sh\necho feeder\n", 0750);
    // A link planted at the copy's name is replaced, never followed.
    qztest::writeFile("/tmp/victim", "keep\n");
    // Clears the name first, since symlink fails when it already exists; a missing file is no
    // problem here.
    unlink(appProgramPath("lan1").c_str());
    ASSERT_EQ(0, symlink("/tmp/victim", appProgramPath("lan1").c_str()));
    std::string msgs;
    ASSERT_TRUE(copyFeederProgram("lan1", &msgs)) << msgs;
    ASSERT_TRUE(writeLrf("lan1", &msgs)) << msgs;
    EXPECT_EQ("", msgs);
    EXPECT_EQ("#!/bin/sh\necho feeder\n", qztest::readFile(appProgramPath("lan1")));
    // Had the copy been written through the link, this file would now hold the feeder script.
    EXPECT_EQ("keep\n", qztest::readFile("/tmp/victim"));
    struct stat st;
    // lstat looks at the name itself, so a link left in place would fail the regular file check
    // instead of being followed.
    ASSERT_EQ(0, lstat(appProgramPath("lan1").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask takes in the set-id and sticky bits too, so the copy must not gain one of them.
    EXPECT_EQ(0750u, st.st_mode & 07777);
    EXPECT_EQ("OMlan1:/usr/QZ/bin/OMlan1:\nQZs_NO_START:dadi::QZs_WELL_BEHAVED:15:\n",
              qztest::readFile("/usr/QZ/lrf/OMlan1.lrf"));

    // With the source removed, the message has to name the source file and not the copy.
    unlink("/usr/QZ/bin/extmon");
    msgs.clear();
    EXPECT_FALSE(copyFeederProgram("lan2", &msgs));
    EXPECT_EQ("Open file (/usr/QZ/bin/extmon) error: No such file or directory\n", msgs);

    // The commands' statuses are what the program acts on.
    EXPECT_EQ(0, runAndWait({"/bin/true"}));
    // The exit code comes through unchanged, so that the operator can be shown it.
    EXPECT_EQ(3, runAndWait({"/bin/sh", "-c", "exit 3"}));
    // A command that cannot be run gives -1, which no normal exit code equals.
    EXPECT_EQ(-1, runAndWait({"/usr/QZ/bin/no-such-command"}));
    EXPECT_EQ("Command (/usr/QZ/bin/qzaddobj /usr/QZ/lrf/OMx.lrf) ended with status 2\n",
              commandFailed({"/usr/QZ/bin/qzaddobj", "/usr/QZ/lrf/OMx.lrf"}, 2));
}

}  // namespace
