// zrcorrd as a process: rule sets taken from the directory (and refused when
// root may not trust them), traps from a stand-in of trapd's stream, results
// to a registered client over the real socket and to the results file, and
// the engine log taking turns in its two files.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "esemessage.h"
#include "eventpducodec.h"
#include "gone_peer.h"
#include "qzsnmp_session.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"
#include "qzwmsgchannel.h"

namespace {

const std::string kDir = "/usr/QZ/conf/rulesets/";
const char kSocket[] = "/usr/QZ/sockets/zrcorrd.socket";

// Forwards traps of enterprise 4242 with an override, resolves those of
// 4243; the rest is blocked by the rule set's default.
const char kDemo[] =
    "R RuleSet E G\n"
    "demo 0\n"
    "E Enterprise F O\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "F ForwardCorr\n"
    "f\n"
    "O OverrideCorr\n"
    "3 6 o\n"
    "G Enterprise V\n"
    "\"\" 1.3.6.1.4.1.4243 \"\"\n"
    "V ResolvedCorr\n"
    "v\n";

void putRuleSet(const std::string& name, const std::string& text, mode_t mode = 0644, uid_t owner = 0) {
    const std::string tmp = kDir + "." + name + ".tmp";
    qztest::writeFile(tmp, text, mode);
    ASSERT_EQ(0, chmod(tmp.c_str(), mode));
    ASSERT_EQ(0, chown(tmp.c_str(), owner, 0));
    ASSERT_EQ(0, rename(tmp.c_str(), (kDir + name).c_str()));
}

std::string log() { return qztest::readFile("/usr/QZ/log/zrcorrd.log"); }
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// trapd's stream, as far as zrcorrd reads it.
class FakeTrapd {
public:
    FakeTrapd() { listen(); }
    ~FakeTrapd() { stop(); }
    void listen() {
        unlink(QZ_TRAPD_SOCKET);
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, QZ_TRAPD_SOCKET);
        EXPECT_EQ(0, bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a));
        EXPECT_EQ(0, ::listen(listener_, 4));
    }
    void stop() {
        if (reader_ >= 0) close(reader_);
        if (listener_ >= 0) close(listener_);
        reader_ = listener_ = -1;
        unlink(QZ_TRAPD_SOCKET);
    }
    // Waits for zrcorrd to connect.
    bool accepted() {
        reader_ = accept(listener_, nullptr, nullptr);
        return reader_ >= 0;
    }
    void send(const zrtest::TrapFields& fields) {
        sendMessage(message(fields, "$(touch /tmp/pwned); `id` | ; \"q\" ~ \n"));
    }
    // The trap's SNMPv1 message, its last binding a string of the text.
    static std::string message(const zrtest::TrapFields& fields, const std::string& text) {
        QZsnmpPdu* pdu = zrtest::makePdu(fields);
        zrtest::addBinding(pdu, 0x04, text);
        QZsnmpSession session{};
        uint8_t buf[4500];
        int len = sizeof buf;
        const int rc = encodeEventPdu(&session, pdu, buf, &len);
        QZsnmpFreePdu(pdu);
        return rc == 0 ? std::string(reinterpret_cast<const char*>(buf), size_t(len)) : std::string();
    }
    void sendMessage(const std::string& message) {
        ASSERT_FALSE(message.empty());
        trap_headerEMS h{int32_t(message.size()), 0, 0, int32_t(time(nullptr)), QZ_TRAPSTREAM_TRAP,
                         QZ_TRAPSTREAM_NO_CATEGORY};
        std::string rec(reinterpret_cast<const char*>(&h), sizeof h);
        rec += message;
        ASSERT_EQ(ssize_t(rec.size()), write(reader_, rec.data(), rec.size()));
    }

private:
    int listener_ = -1;
    int reader_ = -1;
};

class Zrcorrd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/conf/rulesets", "/usr/QZ/sockets", "/usr/QZ/log",
                              "/usr/QZ/pids"})
            mkdir(d, 0755);
        putRuleSet("demo.rs", kDemo);
        prepare();
        trapd_ = std::make_unique<FakeTrapd>();
        pid_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 10000));
        ASSERT_TRUE(trapd_->accepted());
    }
    void TearDown() override {
        if (pid_ > 0) {
            EXPECT_TRUE(WIFEXITED(qztest::stopProgram(pid_)));
        }
    }
    // A client registered for the names; the reply's code.
    int registerFor(_MsgChannel& ch, const std::vector<std::string>& names) {
        if (!ch.call(kSocket)) return -1;
        _ESEMsg m(5002);
        int hundred = 100, pid = getpid(), arg = 0;
        m.setIntParameter(&hundred, 0);
        std::vector<std::string> held(names);
        for (std::string& n : held) {
            char* p = &n[0];
            m.setStringParameter(&p, 0);
        }
        m.setIntParameter(&pid, 0);
        m.setIntParameter(&arg, 0);
        if (m.send(&ch) != 0) return -1;
        _ESEMsg r;
        if (r.receive(&ch) != 0 || r.id() != 101) return -1;
        int code = -1;
        r.getFirstIntParameter(&code);
        return code;
    }
    virtual void prepare() {}
    virtual std::vector<std::string> env() { return {}; }
    std::unique_ptr<FakeTrapd> trapd_;
    pid_t pid_ = -1;
};

// A small output cap, and a link planted where the results file goes.
class ZrcorrdSmallCap : public Zrcorrd {
protected:
    void prepare() override {
        unlink("/usr/QZ/log/zrcorrd.results");
        qztest::writeFile("/tmp/victim", "keep\n");
        ASSERT_EQ(0, symlink("/tmp/victim", "/usr/QZ/log/zrcorrd.results"));
    }
    std::vector<std::string> env() override { return {"QZD_OUTPUT_CAP=8192"}; }
};

TEST_F(ZrcorrdSmallCap, ClientThatDoesNotReadIsDropped) {
    _MsgChannel idle, reader;
    ASSERT_EQ(111, registerFor(idle, {"demo.rs"}));
    ASSERT_EQ(111, registerFor(reader, {"demo.rs"}));
    zrtest::TrapFields fields;
    fields.enterprise = "1.3.6.1.4.1.4242";
    constexpr int kTraps = 3000;
    int got = 0;
    for (int i = 0; i < kTraps; ++i) {
        trapd_->send(fields);
        // The reader takes each result as it comes; the idle client never reads.
        _ESEMsg m;
        ASSERT_EQ(0, m.receive(&reader)) << "after " << got;
        ++got;
    }
    EXPECT_EQ(kTraps, got);
    // The idle one was cut off: what it holds ends before the last result.
    int held = 0;
    // (A connection still open would hold its data for ever: wait at most
    // a while for each message.)
    while (idle.waitForData(5000) > 0) {
        _ESEMsg m;
        if (m.receive(&idle) != 0) break;
        ++held;
    }
    EXPECT_LT(held, kTraps);
    // No result went through the planted link.
    EXPECT_EQ("keep\n", qztest::readFile("/tmp/victim"));
    EXPECT_NE(std::string::npos, log().find("cannot open /usr/QZ/log/zrcorrd.results"));
    EXPECT_NE(std::string::npos, log().find("a client that does not read was dropped"));
}

// zrcorrd on a loopback port of the test's own, besides its socket.
class ZrcorrdOnPort : public Zrcorrd {
protected:
    void prepare() override {
        port_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcorrd " + std::to_string(port_) + "/tcp\n"));
    }
    uint16_t port_ = 0;
};

// nobody asks zrcorrd to quit over loopback TCP and closes before zrcorrd has
// accepted: its socket is then an orphan the kernel tells as root's, yet the
// request is refused as any peer's whose user cannot be told.
TEST_F(ZrcorrdOnPort, AQuitOfAPeerGoneBeforeItsAcceptIsRefused) {
    ASSERT_TRUE(qztest::waitForTcpPort(port_, 10000)) << log();
    _APiMsg quit(201);
    quit.setParameter("", DynamicParm);
    std::vector<char> wire;
    ASSERT_EQ(0, quit.encodeWire(wire));
    uint32_t word = htonl(uint32_t(wire.size()));
    // One line frame around it, as the channel sends it.
    const std::string request =
        std::string(reinterpret_cast<const char*>(&word), 4) + std::string(wire.begin(), wire.end());
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(pid_, port_, request));
    ASSERT_TRUE(qztest::eventually(
        [] {
            const std::string l = log();
            return l.find("; refused") != std::string::npos || l.find("quit requested") != std::string::npos;
        },
        20000))
        << log();
    EXPECT_EQ(std::string::npos, log().find("quit requested")) << log();
    EXPECT_NE(std::string::npos, log().find("a local peer whose user cannot be told; refused")) << log();
    EXPECT_TRUE(qztest::processAlive(pid_));
}

TEST_F(Zrcorrd, ResultsReachRegisteredClients) {
    struct Reg {
        std::vector<std::string> names;
        int code;
    };
    for (const Reg& r : {Reg{{"absent.rs"}, 113}, Reg{{"../demo.rs"}, 113}, Reg{{"demo.rs", "x/demo.rs"}, 113},
                         Reg{{}, 113}}) {
        _MsgChannel ch;
        EXPECT_EQ(r.code, registerFor(ch, r.names)) << (r.names.empty() ? "(none)" : r.names.back());
    }
    _MsgChannel client, other;
    ASSERT_EQ(111, registerFor(client, {"demo.rs"}));
    ASSERT_EQ(111, registerFor(other, {"demo.rs"}));

    // Bytes that are no message close that connection alone.
    int garbage = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, kSocket);
    ASSERT_EQ(0, connect(garbage, reinterpret_cast<sockaddr*>(&a), sizeof a));
    const char junk[] = "\0\0\0\x20GARBAGE GARBAGE GARBAGE GARBAGE";
    ASSERT_GT(write(garbage, junk, sizeof junk), 0);
    char b;
    EXPECT_EQ(0, read(garbage, &b, 1));
    close(garbage);

    zrtest::TrapFields fields;
    fields.enterprise = "1.3.6.1.4.1.4242";
    fields.agent = "10.20.30.40";
    fields.specific = 12;
    trapd_->send(fields);
    fields.enterprise = "1.3.6.1.4.1.4243";
    trapd_->send(fields);
    fields.enterprise = "1.3.6.1.4.1.9999";  // blocked
    trapd_->send(fields);

    for (_MsgChannel* ch : {&client, &other}) {
        _ESEMsg fwd;
        ASSERT_EQ(0, fwd.receive(ch));
        EXPECT_EQ(5001, fwd.id());
        int kind = 0, sev = 0, status = 0;
        unsigned long cid = 0;
        EseBlock pdu{0, nullptr};
        fwd.getNextIntParameter(&kind);
        fwd.getNextULongParameter(&cid);
        fwd.getNextBlockParameter(&pdu);
        fwd.getNextIntParameter(&sev);
        fwd.getNextIntParameter(&status);
        EXPECT_EQ(1, kind);
        EXPECT_EQ(3, sev);
        EXPECT_EQ(6, status);
        auto* back = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        ASSERT_EQ(0, decodeEventPdu(back, reinterpret_cast<uint8_t*>(pdu.bytes), pdu.length));
        EXPECT_EQ(12, back->specific_type);
        ASSERT_NE(nullptr, back->variables);
        EXPECT_EQ("$(touch /tmp/pwned); `id` | ; \"q\" ~ \n",
                  std::string(reinterpret_cast<char*>(back->variables->val.string), back->variables->val_len));
        QZsnmpFreePdu(back);
        _ESEMsg res;
        ASSERT_EQ(0, res.receive(ch));
        int rk = 0;
        res.getFirstIntParameter(&rk);
        EXPECT_EQ(2, rk);
    }
    EXPECT_TRUE(qztest::eventually(
        [] { return count(qztest::readFile("/usr/QZ/log/zrcorrd.results"), " demo.rs ") == 2; }, 10000));
    const std::string results = qztest::readFile("/usr/QZ/log/zrcorrd.results");
    EXPECT_NE(std::string::npos, results.find(" demo.rs forward cid="));
    EXPECT_NE(std::string::npos,
              results.find("severity=3 status=6 enterprise=1.3.6.1.4.1.4242 generic=6 specific=12 agent=10.20.30.40"));
    // The resolve carries the trap it resolves, whose agent the line names.
    const size_t resolved = results.find(" demo.rs resolved cid=");
    ASSERT_NE(std::string::npos, resolved) << results;
    const std::string resolvedLine = results.substr(resolved, results.find('\n', resolved) - resolved);
    EXPECT_NE(std::string::npos, resolvedLine.find(" specific=12 agent=10.20.30.40")) << resolvedLine;
    struct stat st {};
    ASSERT_EQ(0, stat("/usr/QZ/log/zrcorrd.results", &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_NE(0, access("/tmp/pwned", F_OK));
}

TEST_F(Zrcorrd, RuleSetsTakenChangedAndRefused) {
    EXPECT_TRUE(qztest::eventually([] { return count(log(), "rule set demo.rs running") == 1; }, 10000));
    putRuleSet("open.rs", kDemo, 0664);
    putRuleSet("foreign.rs", kDemo, 0644, 1234);
    qztest::writeFile("/tmp/linked.rs", kDemo);
    ASSERT_EQ(0, symlink("/tmp/linked.rs", (kDir + "linked.rs").c_str()));
    EXPECT_TRUE(qztest::eventually(
        [] {
            const std::string l = log();
            return l.find("rule set open.rs refused: it is writable by others than root") != std::string::npos &&
                   l.find("rule set foreign.rs refused: it is not owned by root") != std::string::npos &&
                   l.find("rule set linked.rs refused: it is a symbolic link") != std::string::npos;
        },
        10000));
    _MsgChannel refused;
    EXPECT_EQ(113, registerFor(refused, {"open.rs"}));

    // A change reloads; SIGHUP reads every file again but leaves a rule set
    // whose content runs already; removal stops.
    putRuleSet("demo.rs", std::string(kDemo) + "X BlockCorr\nx\n");
    EXPECT_TRUE(qztest::eventually([] { return count(log(), "rule set demo.rs running") == 2; }, 10000));
    ASSERT_EQ(0, kill(pid_, SIGHUP));
    EXPECT_TRUE(qztest::eventually([] { return count(log(), "SIGHUP: the rule sets are read again") == 1; }, 10000));
    ASSERT_EQ(0, unlink((kDir + "demo.rs").c_str()));
    EXPECT_TRUE(qztest::eventually([] { return log().find("rule set demo.rs stopped (removed)") != std::string::npos; },
                                   10000));
    EXPECT_EQ(2u, count(log(), "rule set demo.rs running")) << log();
    _MsgChannel late;
    EXPECT_EQ(113, registerFor(late, {"demo.rs"}));
}

TEST_F(Zrcorrd, TrapdRestartedAndActionServerDown) {
    putRuleSet("act.rs",
               "R RuleSet A\n"
               "act 0\n"
               "A Action\n"
               "/bin/true note\n");
    EXPECT_TRUE(qztest::eventually([] { return log().find("rule set act.rs running") != std::string::npos; }, 10000));
    trapd_->stop();
    trapd_->listen();
    ASSERT_TRUE(trapd_->accepted());  // zrcorrd came back
    _MsgChannel client;
    ASSERT_EQ(111, registerFor(client, {"demo.rs"}));
    zrtest::TrapFields fields;
    fields.enterprise = "1.3.6.1.4.1.4242";
    trapd_->send(fields);
    _ESEMsg fwd;
    ASSERT_EQ(0, fwd.receive(&client));
    EXPECT_EQ(5001, fwd.id());
    EXPECT_TRUE(qztest::eventually(
        [] {
            return qztest::readFile("/usr/QZ/log/zrcorrd.alog").find("unable to connect to actionsvr daemon") !=
                   std::string::npos;
        },
        10000));
}

// A record whose trap the engine's decoder refuses (a binding of a type it
// cannot hold, Counter64) is skipped and logged; the stream goes on.
TEST_F(Zrcorrd, ATrapTheDecoderRefusesIsSkippedAndTheNextIsForwarded) {
    zrtest::TrapFields fields;
    fields.enterprise = "1.3.6.1.4.1.4242";
    std::string bad = FakeTrapd::message(fields, "abc");
    ASSERT_GE(bad.size(), 5u);
    ASSERT_EQ(0x04, bad[bad.size() - 5]) << "the last value's tag";
    bad[bad.size() - 5] = 0x46;
    trapd_->sendMessage(bad);
    fields.specific = 77;
    trapd_->send(fields);
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/zrcorrd.results").find(" specific=77 ") != std::string::npos; },
        10000));
    EXPECT_EQ(1u, count(qztest::readFile("/usr/QZ/log/zrcorrd.results"), " demo.rs forward "));
    EXPECT_EQ(1u, count(log(), "a trap record that holds no SNMPv1 trap was skipped"));
    EXPECT_TRUE(qztest::processAlive(pid_));
}

// The engine log with a short turn, over a previous run's log.
class ZrcorrdShortLog : public Zrcorrd {
protected:
    void prepare() override {
        qztest::writeFile("/usr/QZ/log/zrcorrd.alog", "previous run\n");
        unlink("/usr/QZ/log/zrcorrd.blog");
    }
    std::vector<std::string> env() override { return {"ZRCORRD_LOG_LINES=3"}; }
};

// Each trap into the action rule set writes one line (no actionsvr runs);
// the first file takes three, then the files take turns of four, the
// one taken over emptied first.
TEST_F(ZrcorrdShortLog, TheEngineLogChangesFilesAtTheLimitAndAtStart) {
    const char* const kA = "/usr/QZ/log/zrcorrd.alog";
    const char* const kB = "/usr/QZ/log/zrcorrd.blog";
    const std::string kLine = "unable to connect to actionsvr daemon\n";
    EXPECT_EQ("previous run\n", qztest::readFile(kB));  // the last run's log survives as the alternate
    EXPECT_EQ("", qztest::readFile(kA));
    putRuleSet("act.rs",
               "R RuleSet A\n"
               "act 0\n"
               "A Action\n"
               "/bin/true note\n");
    ASSERT_TRUE(qztest::eventually([] { return log().find("rule set act.rs running") != std::string::npos; }, 10000));

    struct Step {
        int traps;  // sent in all
        size_t inA, inB;
        bool previousKept;
    } steps[] = {
        {1, 1, 0, true}, {3, 3, 0, true}, {4, 3, 1, false}, {7, 3, 4, false}, {8, 1, 4, false}, {11, 4, 4, false}, {12, 4, 1, false},
    };
    zrtest::TrapFields fields;
    int sent = 0;
    for (const Step& s : steps) {
        while (sent < s.traps) {
            trapd_->send(fields);
            ++sent;
        }
        SCOPED_TRACE(sent);
        std::string a, b;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                a = qztest::readFile(kA);
                b = qztest::readFile(kB);
                return count(a, kLine) == s.inA && count(b, kLine) == s.inB;
            },
            10000))
            << "alog:\n" << a << "blog:\n" << b;
        EXPECT_EQ(s.previousKept, b.find("previous run") != std::string::npos);
        EXPECT_EQ(count(a, "\n"), s.inA) << a;
    }

    // Started again, the daemon keeps the run's last file as the alternate.
    const std::string last = qztest::readFile(kA);
    ASSERT_TRUE(WIFEXITED(qztest::stopProgram(pid_)));
    pid_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
    ASSERT_GT(pid_, 0);
    EXPECT_TRUE(qztest::eventually([&] { return qztest::readFile(kB) == last; }, 10000));
    EXPECT_EQ(std::string::npos, qztest::readFile(kA).find(kLine));
}

}  // namespace
