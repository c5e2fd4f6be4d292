// The installed editor on a client station, whose server is the test's own
// station (two network namespaces joined by a link, each with its own
// /usr/QZ). With security off the editor hands itself to the remote
// starter (the recording stand-in), whose words hold the server's name and
// the editor's own arguments as the same words; with it on, the server's
// zrsecd refuses to start a program for another station's account, and the
// client's display shows the error dialog, which closes itself, the editor
// ending with 1.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "qztest.h"
#include "recorded_words.h"
#include "require.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "station.h"
#include "zrsdaemon.h"

namespace {

const uint16_t kSecPort = 1663;
const uint16_t kCltPort = 1667;
const char* const kAlicePassword = "alice-pw";
const std::string kSecurity = "/usr/QZ/security";
const uid_t kNobody = 65534;
const std::string kRecord = "/tmp/rsam.log";
const std::string kErr = "/tmp/zrrsEdit.err";
// The client station's X server: the operator sits there.
const std::string kDisplay = ":7";

std::string hostName() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

class ClientStation : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        station_ = secpeer::serverAndClientStation(kSecPort, kCltPort, &why);
        QZTEST_REQUIRE(station_ != nullptr, "a second station", why);
        // The remote starter's stand-in, as the install step puts it there.
        qztest::RunResult r = station_->run(
            {"/bin/sh", std::string(RSEDIT_SOURCE_ROOT) + "/tools/install.d/85-remote-starters.sh"}, "",
            {"PREFIX=/usr/QZ", "BUILD=/nonexistent"});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    }

    void TearDown() override {
        if (HasFailure() && station_ && station_->ok())
            std::fprintf(stderr, "--- server\n%s--- editor\n%s", qztest::readFile(secpeer::kDaemonErr).c_str(),
                         station_->readFile(kErr).c_str());
        for (pid_t* p : {&user_, &editor_, &display_})
            if (*p > 0) qztest::stopProgram(*p, SIGKILL, 0);
        if (server_ > 0) secpeer::stopZrsecd(server_);
    }

    void startServer(const std::string& level) {
        qztest::writeFile(kSecurity + "/conf/sec.conf", "SECURITY_LEVEL_FLAG = " + level + "\n", 0644);
        // The client station believes the level its own settings name.
        station_->writeFile(kSecurity + "/conf/sec.conf", "SECURITY_LEVEL_FLAG = " + level + "\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&server_));
        ASSERT_TRUE(qztest::waitForTcpAddress("10.99.1.1", kSecPort, 20000)) << qztest::readFile(secpeer::kDaemonErr);
    }

    // The installed editor on the client station, as the operating-system
    // user uid, its standard error in kErr there.
    void startEditor(uid_t uid, const std::vector<std::string>& args, const std::vector<std::string>& env) {
        const std::string id = std::to_string(uid);
        std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                                         "/bin/sh", "-c", "exec /usr/QZ/bin/zrrsEdit \"$@\" 2>" + kErr, "sh"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> e = {"ZRSERVER=" + hostName(), "NLSPATH=/nonexistent/%N"};
        e.insert(e.end(), env.begin(), env.end());
        editor_ = station_->start(argv, e);
        ASSERT_GT(editor_, 0);
    }

    int editorEnded(int timeoutMs) {
        const int status = qztest::waitExit(editor_, timeoutMs);
        if (status == -1) return -1;
        editor_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // alice logs on at the client station as the operating-system user nobody.
    void aliceLogsOnThere() {
        user_ = secpeer::stayLoggedInAtStation(*station_, hostName(), kNobody, "clientst:7.0", "alice,users",
                                               kAlicePassword);
        ASSERT_GT(user_, 0) << "alice did not log on at the client station: " << qztest::readFile(secpeer::kDaemonErr);
    }

    qztest::RunResult xdotool(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + kDisplay, "xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return station_->run(argv);
    }

    std::unique_ptr<qztest::Station> station_;
    pid_t server_ = -1, user_ = -1, editor_ = -1, display_ = -1;
};

TEST_F(ClientStation, SecurityOffHandsTheEditorToTheStarterWithItsArgumentsAsTheSameWords) {
    startServer("OFF");
    const std::vector<std::string> args = {"-install", "my rules.rs", "it's", "100%", "\"quoted\"", "$HOME;ls"};
    startEditor(0, args, {"HELPVIEWER_LOG=" + kRecord});
    ASSERT_EQ(0, editorEnded(30000)) << "the editor did not become the starter";

    const std::string server = hostName();
    std::vector<std::string> words = qztest::recordedWords(station_->readFile(kRecord));
    ASSERT_EQ(4u, words.size()) << station_->readFile(kRecord);
    EXPECT_EQ("-P /usr/QZ/bin/zrrsEdit", words[0]);
    EXPECT_EQ("-T \"Ruleset Editor for " + server + "\"", words[2]);
    EXPECT_EQ(server, words[3]);
    ASSERT_EQ(0u, words[1].rfind("-C ", 0));

    // The starter formats the command with the display and the title and
    // runs it with its shell: the words the editor then gets on the server.
    const std::string script = "cmd=$(printf \"$1\" clientst:0 'Ruleset Editor'); eval \"set -- $cmd\"; "
                               "echo \"<$1>\"; shift; for a; do printf '<%s>\\n' \"$a\"; done";
    qztest::RunResult r = qztest::runProgram({"/bin/sh", "-c", script, "sh", words[1].substr(3)});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::string expected = "</usr/QZ/bin/zrrsEdit>\n";
    for (const std::string& a : args) expected += "<" + a + ">\n";
    expected += "<-display>\n<clientst:0>\n<-title>\n<Ruleset>\n<Editor>\n";
    EXPECT_EQ(expected, r.out) << words[1];
    // Nothing of the editor ran on the client station: no window, no log.
    EXPECT_TRUE(station_->readFile("/usr/QZ/log/zrrsEdit.alog").find("rsEditWin") == std::string::npos);
}

TEST_F(ClientStation, SecurityOnTheServerRefusesAnotherStationsAccountAndTheDialogClosesItself) {
    qztest::writeFile("/tmp/admin.pw", "Adm1nPassw0rd\n", 0600);
    qztest::RunResult init = qztest::runProgram({qztest::binPath("zrsecinit"), "-u", "secadm", "-g", "secadm", "-p",
                                                 "/tmp/admin.pw"});
    ASSERT_EQ(0, init.exitCode()) << init.out << init.err;
    ASSERT_TRUE(secpeer::writeUser({"alice", kAlicePassword, {"users"}}));
    ASSERT_TRUE(secpeer::writeGroup("users"));
    // Her group may run the editor, and the server would start it for her.
    ASSERT_TRUE(secpeer::writeDomain("users", "tools", {{"zrrsEdit", "x"}}));
    qztest::writeFile(ZRS_RESTRICTED_TABLE, "zrrsEdit /usr/QZ/bin/zrrsEdit users\n", 0600);
    startServer("ON");
    aliceLogsOnThere();

    // The operator's X server on the client station; the dialog's time made short.
    display_ = station_->start({"/usr/bin/Xvfb", kDisplay, "-ac", "-nolisten", "tcp", "-screen", "0", "800x600x24",
                                "-fp", "/usr/share/fonts/X11/misc", "-noreset"});
    ASSERT_GT(display_, 0);
    ASSERT_TRUE(qztest::eventually([&] { return xdotool({"getmouselocation"}).exitCode() == 0; }, 20000));
    station_->writeFile("/tmp/XRd", "XRd*timeout: 3000\n", 0644);
    startEditor(kNobody, {"my rules.rs"}, {"DISPLAY=" + kDisplay, "XENVIRONMENT=/tmp/XRd"});

    const std::string title = "Ruleset Editor for " + hostName();
    EXPECT_TRUE(qztest::eventually(
        [&] {
            qztest::RunResult r = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
            return r.exitCode() == 0 && !r.out.empty();
        },
        20000));
    // Unanswered, the dialog goes and the editor ends with 1.
    EXPECT_EQ(1, editorEnded(30000));
    EXPECT_NE(std::string::npos, qztest::readFile(secpeer::kDaemonErr)
                                     .find("Restricted application refused: the requester is not account"));
    EXPECT_NE(0, xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).exitCode());
}

}  // namespace
