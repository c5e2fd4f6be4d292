// The command line: refused combinations and unknown options end the run
// before anything is read or written, and only root works on the station's
// own files.
#include <sys/stat.h>
#include <unistd.h>

#include "mocutil_fixture.h"

namespace moctest {
namespace {

const std::string kUsage =
    "usage: mocutil [-X] [-B level] {-a | -R | -D | -s} definition-file [-L list-file]\n"
    "       mocutil [-X] [-B level] -d class-name\n"
    "       mocutil [-X] [-B level] -L list-file\n";

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // standard error, whole
};

class OptionErrors : public MocutilTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionErrors, RefusedBeforeAnyFileIsTouched) {
    put("mib.odi", kRouterMib);
    put("defs", kRouter);
    const OptionCase& c = GetParam();
    qztest::RunResult r = local(c.args);
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(get("mib.odi"), kRouterMib);
    EXPECT_FALSE(exists("qzsmib.log"));
    EXPECT_FALSE(exists("qzsmiberr.log"));
    EXPECT_FALSE(exists("list"));
}

INSTANTIATE_TEST_SUITE_P(
    Mocutil, OptionErrors,
    ::testing::Values(
        OptionCase{"AddWithReplace", {"-a", "defs", "-R", "defs"}, "Too many options specified.\n "},
        OptionCase{"DeleteNameWithSyntax", {"-d", "router", "-s", "defs"}, "Too many options specified.\n "},
        OptionCase{"TwoRefusedCountedOnce", {"-D", "defs", "-a", "defs", "-s", "defs", "-L", "list"},
                   "Too many options specified.\n "},
        OptionCase{"LocalAlone", {}, "No option specified. \n"},
        OptionCase{"DebugLevelAlone", {"-B", "3"}, "No option specified. \n"},
        OptionCase{"UnknownOption", {"-q", "-L", "list"}, "/usr/QZ/bin/mocutil: invalid option -- 'q'\n" + kUsage},
        OptionCase{"MissingArgument", {"-a"}, "/usr/QZ/bin/mocutil: option requires an argument -- 'a'\n" + kUsage},
        OptionCase{"StrayArgument", {"-L", "list", "extra"}, "Unexpected argument 'extra'.\n" + kUsage},
        OptionCase{"NameTooLong",
                   {"-d", "abcdefghijklmnopqrstuvwxyz0123456"},
                   "Object class name longer than 31 characters: abcdefghijklmnopqrstuvwxyz0123456\n"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST_F(MocutilTest, RepeatedOptionTakesItsLastArgument) {
    put("first", "first OBJECT CLASS\n REGISTERED AS { 1 } ;\n\n");
    put("second", "second OBJECT CLASS\n REGISTERED AS { 2 } ;\n\n");
    qztest::RunResult r = local({"-a", "first", "-a", "second"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(get("mib.odi"), "second\n1 2\n0\n0\n0\n0\n");
}

TEST_F(MocutilTest, OnlyRootWorksOnTheStationFiles) {
    mkdir("/usr/QZ/conf", 0755);
    qztest::writeFile("/usr/QZ/conf/mib.odi", kRouterMib);
    put("defs", "hub OBJECT CLASS\n REGISTERED AS { 9 } ;\n\n");
    chmod(dir_.c_str(), 0777);
    chmod(path("defs").c_str(), 0644);

    // An operator is refused before anything is opened.
    int refused = qztest::asMemberOf(0, [&] {
        qztest::RunResult r = mocutil({"-a", "defs"});
        return r.exitCode() == 1 && r.err == "This command must be run by the superuser.\n" && r.out.empty() ? 0 : 1;
    });
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(qztest::readFile("/usr/QZ/conf/mib.odi"), kRouterMib);
    EXPECT_NE(access("/usr/QZ/conf/qzsmib.log", F_OK), 0);

    // Root adds to the configuration directory's table and keeps its logs there.
    qztest::RunResult r = mocutil({"-a", "defs"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(qztest::readFile("/usr/QZ/conf/mib.odi"), std::string(kRouterMib) + "hub\n1 9\n0\n0\n0\n0\n");
    EXPECT_EQ(qztest::readFile("/usr/QZ/conf/qzsmib.log"), "hub OBJECT CLASS \n  REGISTERED AS {9}  ;\n\n");
    EXPECT_EQ(qztest::readFile("/usr/QZ/conf/qzsmiberr.log"), "");

    // The same operator may work on files of its own with -X.
    int local = qztest::asMemberOf(0, [&] {
        qztest::RunResult r = mocutil({"-X", "-a", "defs"});
        return r.exitCode() == 0 && qztest::readFile(path("mib.odi")) == "hub\n1 9\n0\n0\n0\n0\n" ? 0 : 1;
    });
    EXPECT_EQ(local, 0);
}

}  // namespace
}  // namespace moctest
