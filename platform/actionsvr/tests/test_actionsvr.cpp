// actionsvr: action lines split into a program and its words, the event's
// fields as its environment; the daemon run for real, asked over its socket
// by the engine's sender as root and as another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "actiondnode.h"
#include "actionline.h"
#include "qztest.h"

namespace {

TEST(ActionLine, WordsAndFields) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
        std::vector<std::string> env;  // after PATH
        const char* error;
    };
    const Case cases[] = {
        {"prog a  b", {"prog", "a", "b"}, {}, ""},
        {"prog \"a b\" c\"d e\"f", {"prog", "a b", "cd ef"}, {}, ""},
        {"prog \"\"", {"prog", ""}, {}, ""},
        {"prog ~1999/05/03 14:05:09~1.3.6~6~7~10.1.2.3~0~public~v1~~v3",
         {"prog"},
         {"ZRT=1999/05/03 14:05:09", "ZRE=1.3.6", "ZRG=6", "ZRS=7", "ZRA=10.1.2.3", "ZRC=public", "ZRATTR_1=v1",
          "ZRATTR_2=", "ZRATTR_3=v3"},
         ""},
        {"prog~$(x)~`y`", {"prog"}, {"ZRT=$(x)", "ZRE=`y`"}, ""},
        {"prog \"open", {}, {}, "a double quote is not closed"},
        {"   ~x", {}, {}, "no program is named"},
        {"", {}, {}, "no program is named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ActionRequest r = parseActionLine(c.line);
        EXPECT_EQ(c.error, r.error);
        if (*c.error) continue;
        EXPECT_EQ(c.words, r.words);
        ASSERT_FALSE(r.env.empty());
        EXPECT_EQ("PATH=/usr/QZ/bin:/usr/bin:/bin", r.env[0]);
        EXPECT_EQ(c.env, std::vector<std::string>(r.env.begin() + 1, r.env.end()));
    }
    EXPECT_EQ("/bin/sh", findProgram("/bin/sh"));
    EXPECT_EQ("", findProgram("./sh"));
    EXPECT_EQ("", findProgram("no-such-program-here"));
    EXPECT_NE("", findProgram("true"));
}

const char kSocket[] = "/usr/QZ/sockets/actionsvr.socket";
const char kLog[] = "/usr/QZ/log/actionsvr.log";

// Records its words and the event's variables, each between < >.
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=/tmp/actrec/out\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
    "  for v in ZRT ZRE ZRG ZRS ZRA ZRC ZRATTR_1 ZRATTR_2 PATH; do eval \"printf '%s=<%s>\\n' $v \\\"\\${$v}\\\"\"; done\n"
    "} > $out.tmp && mv $out.tmp $out\n";

class ActionServer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids", "/tmp/actrec"})
            mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/bin/qzrecord", kRecorder, 0755);
        unlink("/tmp/actrec/out");
        pid_ = qztest::startProgram({qztest::binPath("actionsvr")});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 10000));
    }
    void TearDown() override {
        if (pid_ > 0) {
            EXPECT_TRUE(WIFEXITED(qztest::stopProgram(pid_)));
        }
    }
    pid_t pid_ = -1;
};

TEST_F(ActionServer, RunsTheProgramWithTrapTextsAsData) {
    const std::string hostile = "$(touch /tmp/pwned) `touch /tmp/pwned`; touch /tmp/pwned | cat \"'\n";
    sendActionServerCommand(("qzrecord \"two words\" secret-community ~1999/05/03 14:05:09~1.3.6.1.4.1.99~6~1~"
                             "10.1.2.3~0~public~" + hostile + "~b")
                                .c_str());
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/actrec/out", F_OK) == 0; }, 10000));
    EXPECT_EQ("<two words>\n<secret-community>\n"
              "ZRT=<1999/05/03 14:05:09>\nZRE=<1.3.6.1.4.1.99>\nZRG=<6>\nZRS=<1>\nZRA=<10.1.2.3>\nZRC=<public>\n"
              "ZRATTR_1=<" + hostile + ">\nZRATTR_2=<b>\nPATH=</usr/QZ/bin:/usr/bin:/bin>\n",
              qztest::readFile("/tmp/actrec/out"));
    EXPECT_NE(0, access("/tmp/pwned", F_OK));
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kLog).find("/usr/QZ/bin/qzrecord (pid ") != std::string::npos &&
                    qztest::readFile(kLog).find("exited with status 0") != std::string::npos; },
        10000));
    EXPECT_EQ(std::string::npos, qztest::readFile(kLog).find("secret-community"));

    sendActionServerCommand("no-such-program ~x");
    sendActionServerCommand("qzrecord \"open");
    EXPECT_TRUE(qztest::eventually(
        [] {
            const std::string l = qztest::readFile(kLog);
            return l.find("no program no-such-program") != std::string::npos &&
                   l.find("a double quote is not closed") != std::string::npos;
        },
        10000));
}

TEST_F(ActionServer, OnlyRootIsServed) {
    unlink("/tmp/actrec/out");
    int status = qztest::inChild([] {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 2;
        sendActionServerCommand("qzrecord nobody");
        return 0;
    });
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kLog).find("uid 65534") != std::string::npos &&
                    qztest::readFile(kLog).find("refused: only root's are served") != std::string::npos; },
        10000));
    // Root's next request runs.
    sendActionServerCommand("qzrecord root");
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/actrec/out", F_OK) == 0; }, 10000));
    EXPECT_EQ(0u, qztest::readFile("/tmp/actrec/out").find("<root>\n"));
}

}  // namespace
