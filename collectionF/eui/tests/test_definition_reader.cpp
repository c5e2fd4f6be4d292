// The definition reader: definition lines, as the rule builder and the
// definition dialog write them, read back into what the dialog shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DefinitionReader.h"

namespace {

TEST(DefinitionReader, ObjectLists) {
    struct Case {
        const char* line;
        std::vector<std::string> names;
    } cases[] = {
        {"Node List: '\"alpha\" \"beta\" \"gamma\"'", {"alpha", "beta", "gamma"}},
        {"Node List: 'alpha beta gamma'", {"alpha", "beta", "gamma"}},
        {"Node List: '\"host one\" \"b\"'", {"host one", "b"}},
        // No delimiter before the first name: read as blank-delimited.
        {"Node List:alpha beta", {"alpha", "beta"}},
        {"Node List: ''", {}},
    };
    for (const Case& c : cases) {
        DefinitionView v = readDefinition(c.line);
        EXPECT_EQ(0, v.kind) << c.line;
        EXPECT_EQ(c.names, v.nodes) << c.line;
    }
}

TEST(DefinitionReader, SubnetsAndKohorts) {
    struct Case {
        const char* line;
        int kind;
        const char* text;
    } cases[] = {
        {"Subnet:   172.16.0.0  ", 3, "172.16.0.0"},
        {"Kohort: \"routers\"", 2, "\"routers\""},
        {"Kohort: routers", 2, "routers"},
    };
    for (const Case& c : cases) {
        DefinitionView v = readDefinition(c.line);
        EXPECT_EQ(c.kind, v.kind) << c.line;
        EXPECT_EQ(c.text, v.text) << c.line;
    }
}

TEST(DefinitionReader, AttributesInBothHeaderSpellings) {
    struct Case {
        const char* line;
        char type;
        const char* field;
        const char* value;
        const char* comparison;
        bool boolTrue;
    } cases[] = {
        {"Int attr:  'ifcount'>=7", 'I', "ifcount", "7", ">=", false},
        {"Int Attr:  'ifcount' <= 7", 'I', "ifcount", "7", "<=", false},
        {"Int Attr:  'ifcount' != 3", 'I', "ifcount", "3", "!=", false},
        {"Int attr:  'ifcount'>3", 'I', "ifcount", "3", ">", false},
        {"Bool attr:  'isRouter'=True", 'B', "isRouter", "", "=", true},
        {"Bool Attr:  'isRouter' = False", 'B', "isRouter", "", "=", false},
        {"String Attr:  'IP Hostname' ~ '10.1.*'", 'S', "IP Hostname", "10.1.*", "~", false},
        {"String attr:  'IP Hostname'!~'gw.*'", 'S', "IP Hostname", "gw.*", "!~", false},
        {"String Attr:  'IP Hostname' != 'a'", 'S', "IP Hostname", "a", "!=", false},
        // A "!" in the value selects a "!" comparison: the whole line is read.
        {"String Attr:  'IP Hostname' = 'hi!'", 'S', "IP Hostname", "hi!", "!=", false},
        // A value in double quotes ends only at a single quote or the end.
        {"String attr:  'IP Hostname'=\"gw\"", 'S', "IP Hostname", "gw\"", "=", false},
        // The dialog writes an enumeration value unquoted; it is read whole.
        {"List Attr:  'IP Status' = Critical", 'L', "IP Status", "Critical", "=", false},
        {"List attr:  'IP Status'='Critical'", 'L', "IP Status", "Critical", "=", false},
    };
    for (const Case& c : cases) {
        DefinitionView v = readDefinition(c.line);
        EXPECT_EQ(1, v.kind) << c.line;
        ASSERT_TRUE(v.hasComparison) << c.line;
        EXPECT_EQ(c.type, v.type) << c.line;
        EXPECT_EQ(c.field, v.field) << c.line;
        if (c.type != 'B') {
            EXPECT_EQ(c.value, v.value) << c.line;
        }
        EXPECT_EQ(c.boolTrue, v.boolTrue) << c.line;
        if (c.type == 'I' || c.type == 'S') {
            EXPECT_EQ(c.comparison, v.comparison) << c.line;
        }
    }
}

TEST(DefinitionReader, AnAttributeWithoutComparisonChangesNothing) {
    DefinitionView v = readDefinition("Int attr:  'ifcount' 7");
    EXPECT_EQ(1, v.kind);
    EXPECT_FALSE(v.hasComparison);
    EXPECT_TRUE(v.field.empty());
}

}  // namespace
