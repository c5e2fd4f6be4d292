// The map launcher: which program it becomes, with which arguments and which
// server, mode and PATH; a recording program stands in for the map program and
// its companions in /usr/QZ/bin.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "qztest.h"

namespace {

// Runs qzw once for each LaunchCase and compares what was started, the exit status and the error
// text with what the case expects. For each case, four shell scripts are written into /usr/QZ/bin,
// each handing over to the recorder program beside this test binary, which leaves its record in a
// directory made for that case. The scripts keep the same paths from case to case, so cases must
// not run at the same time on one file system. A separate test checks the text of qzw -h.
std::string recorderPath() {
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink ends its result with no zero byte, so the length comes from n; a failure gives an
    // empty string. From "/b/t/test" the last slash is at 4 and "/b/t/" is kept; with no slash,
    // npos + 1 wraps to 0 and the bare recorder name is returned.
    std::string dir(self, n > 0 ? static_cast<size_t>(n) : 0);
    return dir.substr(0, dir.rfind('/') + 1) + "pmcmds_execrecorder";
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct LaunchCase {
    const char* label;
    std::vector<std::string> args;
    std::string path;      // PATH given to qzw
    const char* program;   // which stand-in ran, null when none may run
    std::string record;    // what it recorded: arguments and environment
    int status;
    const char* err;
};

// GoogleTest finds this by the argument's namespace, so it must stay in the one that holds
// LaunchCase.
void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.label; }

class Launcher : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(Launcher, BecomesTheRightProgram) {
    const LaunchCase& c = GetParam();
    std::string recordDir = qztest::makeTempDir("qzw");
    std::string qzw = qztest::binPath("qzw");
    for (const char* p : {"qzw_binary", "qzw_fields", "qzw_config", "qzw_verify"}) {
        // The quoted "$@" keeps each argument whole. The two paths stand unquoted, so neither may
        // hold a space.
        std::string script = "#!/bin/sh\nQZW_RECORD=" + recordDir + "/" + p + " exec " + recorderPath() + " \"$@\"\n";
        qztest::writeFile("/usr/QZ/bin/" + std::string(p), script, 0755);
    }
    // Must follow the loop, which has just written this script again. qzw adds /usr/QZ/bin to the
    // PATH it is given, so even with /nonexistent it would find the script there.
    if (!c.program) unlink("/usr/QZ/bin/qzw_binary");
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), qzw);
    qztest::RunResult r = qztest::runProgram(argv, "", {"PATH=" + c.path, "ZRSERVER=", "ZRMODE="});
    EXPECT_EQ(c.status, r.exitCode()) << r.err;
    EXPECT_EQ(c.err, r.err);
    for (const char* p : {"qzw_binary", "qzw_fields", "qzw_config", "qzw_verify"}) {
        std::string got = qztest::readFile(recordDir + "/" + p);
        // A refused command such as server_without_mode names qzw_binary with an empty record: the
        // script stays in place, yet nothing may be recorded.
        if (c.program && std::string(p) == c.program) {
            // The stand-in is a script: $0 is lost, so the recorded argv[0] is the
            // recorder; what matters is the arguments and environment after it.
            EXPECT_EQ(c.record, got.substr(got.find('\n') + 1)) << p;
        } else {
            EXPECT_EQ("", got) << p << " must not run";
        }
    }
}

// Expected at the end of PATH: "/bin" becomes "/bin:/usr/QZ/bin", while an empty PATH gets no
// leading colon.
const std::string kQzBin = "/usr/QZ/bin";

INSTANTIATE_TEST_SUITE_P(
    Pmcmds, Launcher,
    ::testing::Values(
        LaunchCase{"plain", {"-map", "m"}, "/usr/bin:/bin", "qzw_binary",
                   "argv[1]=-map\nargv[2]=m\nZRSERVER=\nZRMODE=\nPATH=/usr/bin:/bin:" + kQzBin + "\n", 0, ""},
        LaunchCase{"fields_gets_no_arguments", {"-fields", "-x"}, "/usr/bin:/bin", "qzw_fields",
                   "ZRSERVER=\nZRMODE=\nPATH=/usr/bin:/bin:" + kQzBin + "\n", 0, ""},
        LaunchCase{"config", {"-config"}, "/bin", "qzw_config", "ZRSERVER=\nZRMODE=\nPATH=/bin:" + kQzBin + "\n", 0, ""},
        LaunchCase{"verify", {"-verify", "a"}, "/bin", "qzw_verify", "ZRSERVER=\nZRMODE=\nPATH=/bin:" + kQzBin + "\n", 0,
                   ""},
        LaunchCase{"companion_only_first", {"-map", "m", "-fields"}, "/bin", "qzw_binary",
                   "argv[1]=-map\nargv[2]=m\nargv[3]=-fields\nZRSERVER=\nZRMODE=\nPATH=/bin:" + kQzBin + "\n", 0, ""},
        LaunchCase{"server_local", {"-server", "host", "-local"}, "/bin", "qzw_binary",
                   "argv[1]=-server\nargv[2]=host\nargv[3]=-local\nZRSERVER=host\nZRMODE=1\nPATH=/bin:" + kQzBin + "\n", 0,
                   ""},
        LaunchCase{"server_nfs_later", {"-server", "h2", "-map", "m", "-nFs"}, "/bin", "qzw_binary",
                   "argv[1]=-server\nargv[2]=h2\nargv[3]=-map\nargv[4]=m\nargv[5]=-nFs\nZRSERVER=h2\nZRMODE=0\nPATH=/bin:" +
                       kQzBin + "\n",
                   0, ""},
        LaunchCase{"no_path_uses_station_bin", {}, "", "qzw_binary", "ZRSERVER=\nZRMODE=\nPATH=" + kQzBin + "\n", 0, ""},
        LaunchCase{"server_last_word_ignored", {"-server"}, "/bin", "qzw_binary",
                   "argv[1]=-server\nZRSERVER=\nZRMODE=\nPATH=/bin:" + kQzBin + "\n", 0, ""},
        LaunchCase{"server_without_mode", {"-server", "host"}, "/bin", "qzw_binary", "", 255,
                   "The -servername parameter requires a mode.\n"},
        LaunchCase{"mode_before_server", {"-NFS", "-server", "host"}, "/bin", "qzw_binary", "", 255,
                   "The -servername parameter requires a mode.\n"},
        LaunchCase{"usage_starts_nothing", {"-h"}, "/bin", nullptr, "", 0, ""},
        LaunchCase{"usage_only_first", {"-map", "m", "-h"}, "/bin", "qzw_binary",
                   "argv[1]=-map\nargv[2]=m\nargv[3]=-h\nZRSERVER=\nZRMODE=\nPATH=/bin:" + kQzBin + "\n", 0, ""},
        LaunchCase{"map_program_missing", {}, "/nonexistent", nullptr, "", 255,
                   "Exec of qzw_binary failed due to : No such file or directory\n"}),
    [](const ::testing::TestParamInfo<LaunchCase>& i) { return std::string(i.param.label); });

// The usage names the launcher's words and the map program's options, each
// once, on standard output.
TEST(LauncherUsage, NamesTheLaunchersAndTheProgramsOptions) {
    const qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw"), "-h"}, "", {});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0u, r.out.find("usage: qzw [-server NAME -NFS|-LOCAL]")) << r.out;
    for (const char* option : {"-server NAME", "-fields", "-config", "-verify", "-h ", "-map NAME", "-ro, -rw",
                               "-copymap", "-rmmap", "-initFile PATH", "-fg COLOUR", "-te, -to", "-test", "-spmd",
                               "-display HOST:N"}) {
        // The newline and two spaces tie the match to the start of an option's line, so a mention
        // elsewhere does not count.
        const size_t at = r.out.find("\n  " + std::string(option));
        EXPECT_NE(std::string::npos, at) << option << "\n" << r.out;
        // If the option was not found, at + 1 wraps to 0 and this search finds nothing either, so
        // only the check above fails.
        EXPECT_EQ(std::string::npos, r.out.find("\n  " + std::string(option), at + 1)) << option;
    }
}

}  // namespace
