// tralertd over its socket: who may switch rules (root and group qz, by the
// credentials the kernel gives) and what everyone else gets; the rules it
// knows are those the filter editor saves, where it saves them.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qztest.h"
#include "zrfilterapi.h"

namespace {

const char kSocket[] = "/usr/QZ/sockets/tralertd.socket";
constexpr gid_t kQz = 4321;
constexpr uid_t kNobody = 65534;

struct Who {
    const char* label;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// The request sent as that user; the answer, or "connect: <reason>".
std::string ask(const Who& who, const std::string& request) {
    int p[2];
    if (pipe(p) != 0) return "pipe";
    int status = qztest::inChild([&] {
        close(p[0]);
        if (setgroups(who.groups.size(), who.groups.data()) != 0 || setresgid(who.gid, who.gid, who.gid) != 0 ||
            setresuid(who.uid, who.uid, who.uid) != 0)
            return 2;
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, kSocket);
        std::string answer;
        // A refused peer's connection may be closed, its answer sent, before
        // the whole request is written: the answer is read all the same.
        signal(SIGPIPE, SIG_IGN);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            answer = std::string("connect: ") + std::strerror(errno);
        } else {
            const ssize_t sent = write(fd, request.data(), request.size());
            (void)sent;
            char buf[64];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0) answer.append(buf, size_t(n));
        }
        return write(p[1], answer.data(), answer.size()) == ssize_t(answer.size()) ? 0 : 3;
    });
    close(p[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(p[0]);
    return status == 0 ? out : "child " + std::to_string(status);
}

class Tralertd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", kQz));
        for (const char* d : {"/usr/QZ/filters", "/usr/QZ/sockets"}) mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/filters/f1", "RuleName=r1\nRuleContent=(SNMP_TRAP=2)\nRuleName=r2\n"
                                                "RuleContent=(SNMP_TRAP=3)\nRuleName=r3\nRuleContent=(SNMP_TRAP=4)\n");
        daemon_ = qztest::startProgram({qztest::binPath("tralertd")});
        ASSERT_GT(daemon_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 10000));
        // An answer comes from the loop, which runs once the socket is set up.
        ASSERT_EQ("-1", ask({"root", 0, 0, {}}, "f1\nno-such-rule\n1\n"));
    }
    void TearDown() override {
        if (daemon_ > 0) {
            EXPECT_TRUE(WIFEXITED(qztest::stopProgram(daemon_)));
        }
    }
    pid_t daemon_ = -1;
};

const Who kRoot{"root", 0, 0, {}};
const Who kNobodyAlone{"nobody", kNobody, kNobody, {}};

TEST_F(Tralertd, TheSocketIsRootsAndGroupQzs) {
    struct stat st{};
    ASSERT_EQ(0, lstat(kSocket, &st));
    EXPECT_EQ(0660u, st.st_mode & 07777);
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(kQz, st.st_gid);

    // The kernel keeps nobody out by the socket's mode; filterswitch says so.
    EXPECT_EQ("connect: Permission denied", ask(kNobodyAlone, "f1\nr1\n1\n"));
    qztest::RunResult tool =
        qztest::runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                            qztest::binPath("filterswitch"), "-f", "f1", "-r", "r1", "-a", "1"});
    EXPECT_EQ(255, tool.exitCode()) << tool.err;
    EXPECT_EQ("0", ask(kRoot, "f1\nr1\n1\n"));   // nobody switched nothing
}

TEST_F(Tralertd, OnlyRootAndGroupQzSwitchRulesWhateverReachesTheSocket) {
    // Opened to everyone, as the socket once was: the credentials decide.
    ASSERT_EQ(0, chmod(kSocket, 0666));
    struct Case {
        Who who;
        std::string request, answer;
    } cases[] = {
        {kNobodyAlone, "f1\nr1\n1\n", "-1"},
        {{"nobody with other groups", kNobody, kNobody, {100, 4322}}, "f1\nr1\n1\n", "-1"},
        {{"a user of group qz", 1234, kQz, {}}, "f1\nr1\n1\n", "0"},
        {{"a user with qz among its groups", 1235, 100, {100, kQz}}, "f1\nr2\n1\n", "0"},
        {kRoot, "f1\nr3\n1\n", "0"},
        // What the refused tried changed nothing, and the admitted see it.
        {kNobodyAlone, "f1\nr1\n0\n", "-1"},
        {{"a user of group qz", 1234, kQz, {}}, "f1\nr1\n1\n", "1"},
        {kRoot, "f1\nr2\n1\n", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who.label) + ": " + c.request);
        EXPECT_EQ(c.answer, ask(c.who, c.request));
    }
    // The refusals are logged with the verified peer (the daemon may write
    // the line after its answer has reached the client).
    EXPECT_TRUE(qztest::eventually(
        [] {
            return qztest::readFile("/usr/QZ/log/tralertd.log").find("uid 65534 gid 65534 pid ") !=
                   std::string::npos;
        },
        20000))
        << qztest::readFile("/usr/QZ/log/tralertd.log");
}

TEST_F(Tralertd, TheRulesItKnowsAreTheOnesTheFilterEditorSaves) {
    // The operator's new rule, put into the editor's default file by the
    // access layer the editor writes with, behind text that is no rule.
    const std::string samples = "/usr/QZ/filters/filter.samples";
    qztest::writeFile(samples, "# the station's samples\nRuleName=AllTraps\nRuleContent=PRESENT=SNMP_TRAP\n");
    std::string name = "router1_only", description = "the operator's";
    FilterRule rule{&name[0], &description[0]};
    ASSERT_EQ(ZRFILTER_OK, zrFilterPutRule(&rule, samples.c_str(), "((IP_ADDR=router1))", 0));
    // What is no rule's name: the other lines' words, a rule's content or
    // description, a name's prefix; files the editor does not keep there.
    ASSERT_EQ(0, mkfifo("/usr/QZ/filters/fifo", 0644));
    ASSERT_EQ(0, symlink(samples.c_str(), "/usr/QZ/filters/link"));
    mkdir("/usr/QZ/conf", 0755);
    mkdir("/usr/QZ/conf/filters", 0755);
    qztest::writeFile("/usr/QZ/conf/filters/old", "RuleName=r1\nRuleContent=(SNMP_TRAP=2)\n");
    struct Case {
        std::string request, answer;
    } cases[] = {
        {"filter.samples\nrouter1_only\n1\n", "0"},
        {"filter.samples\nrouter1_only\n1\n", "1"},
        {"filter.samples\nAllTraps\n1\n", "0"},
        {"filter.samples\nrouter1_only\n0\n", "0"},
        {"filter.samples\n#\n1\n", "-1"},
        {"filter.samples\nRuleName=AllTraps\n1\n", "-1"},
        {"filter.samples\nPRESENT=SNMP_TRAP\n1\n", "-1"},
        {"filter.samples\noperator's\n1\n", "-1"},
        {"filter.samples\nrouter1\n1\n", "-1"},
        {"fifo\nr1\n1\n", "-1"},
        {"link\nAllTraps\n1\n", "-1"},
        {"old\nr1\n1\n", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(c.answer, ask(kRoot, c.request));
    }
}

}  // namespace
