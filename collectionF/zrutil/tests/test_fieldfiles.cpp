// The commands F and P: an outstring printed under the control of a field
// file for one object, or once per line of a value file, with argument
// references to the line's values and the defaults.
#include <string>
#include <vector>

#include "zrutil_fixture.h"

namespace {

class FieldFiles : public ZrUtilWorld {};

TEST_F(FieldFiles, RecordsApplyByFieldRuleOrTrueWord) {
    addCollections();
    qztest::writeFile("/tmp/fields",
                      "# which parts of the page to show\n"
                      "isRouter\n"
                      "router,%Selection Name%\n"
                      "isHub\n"
                      "hub\n"
                      "\n"
                      "descr   \t\n"
                      "description,\\,\n"
                      "IP Hostname\n"
                      "no host name for alpha\n"
                      "ifcount > 3\n"
                      "# comments and empty lines inside a record are skipped\n"
                      "\n"
                      "busy,,x\n"
                      "ifcount > 9\n"
                      "idle\n"
                      "in_collection routers\n"
                      "member,routers\n"
                      "TRUE\n"
                      "always\n"
                      "not a rule\n"
                      "never\n"
                      "true\n"
                      "last,,,\n"
                      "isRouter\n");   // a field line without its value line ends the file
    auto r = zr({"F", "alpha", "/tmp/fields", "%#0%:%#1%:%#2%:%#3%", ",", "d0,d1,d2"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("router:%Selection Name%:d2:%#3%\n"
              "description:,:d2:%#3%\n"
              "busy:d1:x:%#3%\n"
              "member:routers:d2:%#3%\n"
              "always:d1:d2:%#3%\n"
              "last:d1:d2:%#3%\n",
              r.out);
    EXPECT_EQ("\"/tmp/fields\", line 16: Invalid field or rule \"ifcount > 9\"\n"
              "\"/tmp/fields\", line 22: Invalid field or rule \"not a rule\"\n",
              r.err);
}

TEST_F(FieldFiles, ValueFilePrintsOncePerLineWithoutObject) {
    qztest::writeFile("/tmp/values", "a|b\n#x|y\n\n|only second\n\\|kept|\nlast|one|extra");
    auto r = zr({"P", "/tmp/values", "[%#0%/%#1%/%OBJECT ID%]", "|", "A|B|C"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("[a/b/0][A/only second/0][|kept/B/0][last/one/0]", r.out);
    // the outstring's own newline separates the printings
    qztest::writeFile("/tmp/values", "x\ny\n");
    r = zr({"P", "/tmp/values", "%#0%\n", ","});
    EXPECT_EQ("x\ny\n", r.out);
}

TEST_F(FieldFiles, WithoutSeparatorTheWholeLineIsTheFirstValue) {
    qztest::writeFile("/tmp/values", "a,b c\n");
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"P", "/tmp/values", "<%#0%><%#1%>"}, {"P", "/tmp/values", "<%#0%><%#1%>", ""}}) {
        auto r = zr(args);
        EXPECT_EQ(0, r.exitCode());
        EXPECT_EQ("<a,b c><%#1%>", r.out);
    }
    qztest::writeFile("/tmp/fields", "TRUE\nv,w\n");
    auto r = zr({"F", "beta", "/tmp/fields", "%Selection Name% %#0%"});
    EXPECT_EQ("beta v,w\n", r.out);
}

TEST_F(FieldFiles, BooleanFalseSkipsAndEmptyStringApplies) {
    // beta: isRouter false, descr set to ""
    qztest::writeFile("/tmp/fields", "isRouter\nrouter\ndescr\ndescribed\nisHub\nhub\n");
    auto r = zr({"F", "beta", "/tmp/fields", "%#0%", ","});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("described\n", r.out);
    EXPECT_EQ("", r.err);
}

TEST_F(FieldFiles, LongLinesAreReadInPieces) {
    std::string longValue(40000, 'v');
    qztest::writeFile("/tmp/values", longValue + "\n");
    auto r = zr({"P", "/tmp/values", "<%#0%>\n", ","});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("<" + longValue.substr(0, 32767) + ">\n<" + longValue.substr(32767) + ">\n", r.out);
}

TEST_F(FieldFiles, Failures) {
    // a file that cannot be read: two lines on standard error, status 0
    auto r = zr({"F", "alpha", "/tmp/missing", "%#0%", ","});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("Unable to open file /tmp/missing for reading; error 2:\n" + qztest::binPath("zrUtil") +
                  ": No such file or directory\n",
              r.err);
    r = zr({"P", "/tmp", "%#0%", ","});
    EXPECT_EQ(0, r.exitCode());
    // a directory opens but cannot be read: it holds no records
    EXPECT_EQ("", r.out);

    // an unknown object ends the program silently before the file is read
    qztest::writeFile("/tmp/fields", "TRUE\nv\n");
    r = zr({"F", "nosuch", "/tmp/fields", "%#0%", ","});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
    // F takes no object ids
    r = zr({"F", id(alpha_), "/tmp/fields", "%#0%", ","});
    EXPECT_EQ(255, r.exitCode());
}

}  // namespace
