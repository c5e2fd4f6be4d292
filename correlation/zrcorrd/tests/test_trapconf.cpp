// zrcorrd takes each trap with trapd's trap configuration: rules on
// Category, Severity and Source forward a trap whose format in trapd.conf
// sets them, and once trapdefadd has changed the format the very next trap
// follows the new one. The file is read off the daemon's loop: a reading
// that does not end holds the traps after it, never the loop, and only up to
// its deadline; a file that does not read keeps the formats in place.
//
// Every attribute has a rule set for its value before the change and one for
// its value after, each with a client of its own; every rule set also
// forwards the traps of a second enterprise, the mark, so that a client has
// read all a phase gave it once the mark comes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "live_chain.h"
#include "qzwtrapconf.h"
#include "require.h"

namespace {

const char kConf[] = "/usr/QZ/conf/C/trapd.conf";
const char kMarkEnterprise[] = "1.3.6.1.4.1.4243";
const char kMarkAgent[] = "10.9.9.9";

// The format of enterprise 4242's trap 17, as the station starts with it
// and as trapdefadd makes it.
const char kBefore[] = "acmeLink {1.3.6.1.4.1.4242} 6 17 0 a 3 0\nFORMAT Link $1\n";
const char kAfter[] = "acmeLink {1.3.6.1.4.1.4242} 6 17 8 N 2 0\nFORMAT Link $1\n";
const std::vector<std::string> kTrapdefadd = {"-n", "acme", "-i", "1.3.6.1.4.1.4242", "-l", "acmeLink",
                                             "-g", "6",    "-s", "17",               "-c", "8",
                                             "-o", "N",    "-S", "2",                "-t", "0",
                                             "-F", "Link $1"};

struct Attribute {
    const char* name;
    const char* before;
    const char* after;
};
const Attribute kAttributes[] = {{"Category", "0", "8"}, {"Severity", "3", "2"}, {"Source", "a", "N"}};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ruleSetName(const Attribute& a, bool after) {
    return lower(a.name) + (after ? "-after.rs" : "-before.rs");
}

std::string ruleSet(const std::string& name, const char* attribute, const char* value) {
    return "R RuleSet A M\n" + name.substr(0, name.size() - 3) +
           " 0\n"
           "A EventAttr F\n" +
           attribute + " 0 " + value +
           " test 0\n"
           "F ForwardCorr\nf\n"
           "M Enterprise G\n\"\" " +
           kMarkEnterprise +
           " \"\"\n"
           "G ForwardCorr\ng\n";
}

class TrapConfiguration : public livechain::LiveChain {
protected:
    void prepare() override {
        QZTEST_REQUIRE(access("/usr/bin/snmptrap", X_OK) == 0, "net-snmp's snmptrap", "/usr/bin/snmptrap is missing");
        qztest::writeFile(kConf, conf(kBefore));
    }
    std::map<std::string, std::string> ruleSets() override {
        std::map<std::string, std::string> r;
        for (const Attribute& a : kAttributes) {
            r[ruleSetName(a, false)] = ruleSet(ruleSetName(a, false), a.name, a.before);
            r[ruleSetName(a, true)] = ruleSet(ruleSetName(a, true), a.name, a.after);
        }
        return r;
    }
    std::vector<std::string> env() override { return {"ZRCORRD_TRAPCONF_WAIT_MS=" + std::to_string(waitMs())}; }
    virtual int waitMs() { return 60000; }

    // The shipped configuration with enterprise 4242's format.
    static std::string conf(const char* format) {
        return qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf") +
               "\nENTERPRISE \"acme\" {1.3.6.1.4.1.4242}\n" + format;
    }

    void registerAll() {
        // The reading at start runs beside the loop: a test that rewrites the
        // file before it ended could have it read half the new text.
        ASSERT_TRUE(qztest::eventually([&] { return count(daemonLog(), "trap formats read from") > 0; }, 30000))
            << daemonLog();
        for (const Attribute& a : kAttributes)
            for (bool after : {false, true}) {
                const std::string name = ruleSetName(a, after);
                clients_[name] = std::make_unique<_MsgChannel>();
                ASSERT_EQ(111, registerClient(*clients_[name], name.c_str())) << name;
            }
    }
    // The agents of what a client got up to the mark; "(no mark)" last when
    // it does not come.
    std::vector<std::string> agentsUpToMark(_MsgChannel& ch) {
        std::vector<std::string> agents;
        for (;;) {
            if (ch.waitForData(60000) <= 0) break;
            livechain::Forward f = nextForward(ch);
            if (f.kind != 1) break;
            if (f.agent == kMarkAgent) return agents;
            agents.push_back(f.agent);
        }
        agents.push_back("(no mark)");
        return agents;
    }
    // Sends the mark and checks what each rule set forwarded since the last
    // mark: the traps of these agents by the rule sets of the values before
    // the change, of those by the rule sets of the values after.
    void expectForwards(const std::vector<std::string>& byBefore, const std::vector<std::string>& byAfter) {
        snmptrap("mark", kMarkAgent, 1, kMarkEnterprise);
        for (const Attribute& a : kAttributes) {
            SCOPED_TRACE(a.name);
            EXPECT_EQ(byBefore, agentsUpToMark(*clients_[ruleSetName(a, false)]));
            EXPECT_EQ(byAfter, agentsUpToMark(*clients_[ruleSetName(a, true)]));
        }
    }
    // trapd has logged as many traps of enterprise 4242 (its traps reach
    // zrcorrd's queue as it logs them).
    bool trapdLogged(size_t traps) {
        const std::string log = qztest::readFile("/usr/QZ/log/trapd.log");
        size_t n = 0;
        for (size_t at = log.find("Link "); at != std::string::npos; at = log.find("Link ", at + 1)) ++n;
        return n >= traps;
    }
    // The configuration file becomes a pipe nobody writes yet: a reading of
    // it waits until feed() writes.
    void confAsPipe() {
        const std::string fifo = std::string(kConf) + ".fifo";
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
        ASSERT_EQ(0, rename(fifo.c_str(), kConf));
    }
    // Once the daemon's reading has it open (without a reader the pipe
    // refuses a writer that does not wait).
    void feedPipe(const std::string& text) {
        int fd = -1;
        ASSERT_TRUE(qztest::eventually([&] { return (fd = open(kConf, O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                                       30000));
        EXPECT_EQ(ssize_t(text.size()), write(fd, text.data(), text.size()));
        close(fd);
    }
    size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    void hangUp(const std::string& mustFollow) {
        const size_t before = count(daemonLog(), mustFollow);
        ASSERT_EQ(0, kill(zrcorrd_, SIGHUP));
        ASSERT_TRUE(qztest::eventually([&] { return count(daemonLog(), mustFollow) > before; }, 30000))
            << daemonLog();
    }

    std::map<std::string, std::unique_ptr<_MsgChannel>> clients_;
};

TEST_F(TrapConfiguration, RulesOnTheFormatFollowTrapdefadd) {
    registerAll();
    // Read at start.
    snmptrap("one", "10.0.0.1");
    expectForwards({"10.0.0.1"}, {});

    // trapdefadd ends once trapd has the new file; zrcorrd learns of it from
    // trapd's stream, and the very next trap follows the new format.
    std::vector<std::string> argv = {qztest::binPath("trapdefadd")};
    argv.insert(argv.end(), kTrapdefadd.begin(), kTrapdefadd.end());
    qztest::RunResult r = qztest::runProgram(argv);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("Trap acmeLink has been replaced.\n", r.out);
    EXPECT_EQ("", r.err);
    snmptrap("two", "10.0.0.2");
    expectForwards({}, {"10.0.0.2"});
}

TEST_F(TrapConfiguration, AFileThatDoesNotReadKeepsTheFormats) {
    registerAll();
    qztest::writeFile(kConf, conf(kAfter) + "acmeBroken {1.3.6.1.4.1.4242} 6 18 nine N 2 0\n");
    hangUp("keeping the trap formats: ");
    const std::string log = daemonLog();
    EXPECT_NE(std::string::npos, log.find(std::string("keeping the trap formats: ") + kConf + " line ")) << log;
    snmptrap("one", "10.0.0.1");
    expectForwards({"10.0.0.1"}, {});
}

// Anyone may send a trap of the station's enterprise; only trapd's own
// channels carry the trap tools' change event. A forged one (which, were it
// believed, would have every trap wait for a reading) changes nothing.
TEST_F(TrapConfiguration, AChangeEventFromTheNetworkIsNotBelieved) {
    registerAll();
    qztest::writeFile(kConf, conf(kAfter));
    snmptrap("forged", "10.0.0.8", QZTC_EVENT_CONF_CHANGED, QZ_EVENT_ENTERPRISE_TEXT);
    snmptrap("one", "10.0.0.1");
    expectForwards({"10.0.0.1"}, {});
    EXPECT_EQ(1u, count(daemonLog(), "trap formats read from")) << daemonLog();
}

TEST_F(TrapConfiguration, AReadingThatWaitsHoldsTheTrapsAfterItNotTheLoop) {
    registerAll();
    confAsPipe();
    hangUp("SIGHUP: the rule sets are read again");
    // The reading waits for the pipe; the loop still answers a new client.
    _MsgChannel late;
    EXPECT_EQ(111, registerClient(late, ruleSetName(kAttributes[0], true).c_str()));
    snmptrap("held", "10.0.0.2");
    ASSERT_TRUE(qztest::eventually([&] { return trapdLogged(1); }, 30000));
    // The trap sent while the file was being read is taken with what it holds.
    feedPipe(conf(kAfter));
    expectForwards({}, {"10.0.0.2"});
    EXPECT_EQ(std::vector<std::string>{"10.0.0.2"}, agentsUpToMark(late));
}

class TrapConfigurationDeadline : public TrapConfiguration {
protected:
    int waitMs() override { return 1000; }
};

TEST_F(TrapConfigurationDeadline, PastItTrapsGoOnWithTheFormatsInPlace) {
    registerAll();
    confAsPipe();
    hangUp("SIGHUP: the rule sets are read again");
    snmptrap("one", "10.0.0.1");
    expectForwards({"10.0.0.1"}, {});
    const std::string log = daemonLog();
    EXPECT_NE(std::string::npos,
              log.find(std::string(kConf) +
                       " is still being read after 1000 ms: traps go on with the trap formats in place"))
        << log;

    // The reading that ends late still puts its formats in place.
    const size_t read = count(daemonLog(), "trap formats read from");
    feedPipe(conf(kAfter));
    ASSERT_TRUE(qztest::eventually([&] { return count(daemonLog(), "trap formats read from") > read; }, 30000));
    snmptrap("two", "10.0.0.2");
    expectForwards({}, {"10.0.0.2"});
}

}  // namespace
