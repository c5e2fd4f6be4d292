// The object field commands n, o and f: HTML rows, the six tables of f with
// the default formats and with the caller's own, and the object lookup.
#include <string>
#include <vector>

#include "zrutil_fixture.h"

namespace {

class FieldTables : public ZrUtilWorld {};

TEST_F(FieldTables, ObjectsByNameIdHostAndAddress) {
    const std::string alphaRows = golden("fieldinfo_alpha.html");
    const std::string gammaRows = golden("fieldinfo_gamma.html");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"n", "alpha"}, 0, alphaRows},
        {{"o", id(alpha_)}, 0, alphaRows},
        {{"o", "alpha"}, 0, alphaRows},
        // n takes digits as a name, never as an id
        {{"n", id(alpha_)}, 255, ""},
        {{"n", "gamma.example.net"}, 0, gammaRows},
        {{"n", "gamma"}, 0, gammaRows},
        {{"o", "10.9.8.7"}, 0, gammaRows},
        {{"n", "nosuch"}, 255, ""},
        {{"o", "10.1.1.1"}, 255, ""},
        {{"f", "nosuch"}, 255, ""},
        {{"n"}, 255, ""},
        {{"o", "alpha", "%OBJECT ID% %Selection Name%"}, 0, id(alpha_) + " alpha\n"},
        // an object id that names no object has nothing to show
        {{"o", "4000"}, 0, ""},
        {{"f", "4000"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        auto r = zr(c.args);
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ("", r.err);
    }
}

TEST_F(FieldTables, DefaultFormatsAndOrders) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"f", "alpha"}, golden("f_default.html")},
        {{"f", id(alpha_), "NLETFG"}, golden("f_default.html")},
        // lower case letters escape quotes and newlines with backslashes
        {{"f", "alpha", "g"}, golden("f_general_quoted.html")},
        // the general table first takes every field; the others show their frame
        {{"f", "alpha", "GT"}, golden("f_general_first.html")},
        // a table given twice shows its frame again without rows
        {{"f", "alpha", "NN"}, golden("f_name_twice.html")},
        {{"f", "alpha", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : "default");
        auto r = zr(c.args);
        EXPECT_EQ(0, r.exitCode());
        EXPECT_EQ(c.out, r.out);
    }
}

TEST_F(FieldTables, CallersFormats) {
    // order N, T, F, E, L, G: the formats are given in the order name, enum,
    // true, false, locate, general
    auto r = zr({"f", "alpha", "NTFELG", "N{%s}\n,(%s),#%s ,%s=,'%s',",
                 "E{%s}\n,(%s),,%s=,%s;,",
                 "T{%s}\n,%s,,%s ",
                 "F{%s}\n,,,%s",
                 "L{%s}\n,<%s>,[%s],%s:,%s;",
                 "G{%s}\n,<%s>,,%s:,%s;,"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("N{(#10 Selection Name='alpha')}\n"
              "T{isRouter }\n"
              "F{}\n"
              "E{(vendor=zorvane;)}\n"
              "L{<[" + std::to_string(QZwDbFieldNameToFieldId("location")) + "]location:rack 1;>}\n"
              "G{<state:3;><ifcount:4;><descr:core router<br>\nit's big;><aliases:a1<br>\na'2<br>\n;>"
              "<ports:80 443 ;><modes:True False ;>}\n",
              r.out);
    // fewer than six tags: the missing ones print nothing, the fields are
    // still taken by the table; a tag of a bare "%s" is not present
    r = zr({"f", "alpha", "NG", "n[%s]", "", "", "", "", "g[%s],<%s>,,-%s"});
    EXPECT_EQ("n[]g[<-isRouter><-isHub><-vendor><-state><-ifcount><-descr><-aliases><-ports><-location><-modes>]",
              r.out);
}

}  // namespace
