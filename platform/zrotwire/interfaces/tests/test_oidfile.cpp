// The OID-file reader over the seed protocol mapping and over files that are
// not what they should be.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qztest.h"
#include "qzwoidfile.h"

namespace {

std::string lookup(OidNode tree, const char* dotted) {
    Objid_t oid[QZW_OID_MAX_COMPONENTS];
    int n = buildEntOid(dotted, oid, QZW_OID_MAX_COMPONENTS);
    if (n < 0) return "<bad>";
    const char* name = TreeLookupOid(tree, oid, n);
    return name != nullptr ? name : "<none>";
}

TEST(OidFile, SeedMappingNamesGraphProtocolsAndInterfaceTypes) {
    OidNode tree = nullptr;
    ASSERT_EQ(0, parseOidFile(SEED_OID_TO_PROTOCOL, &tree));
    // The parsed tree is also installed as the global oidTree, which findEntOidstring() searches
    // without being given a tree. Freeing it at the end must set the global back to null.
    ASSERT_EQ(tree, oidTree);
    struct Case {
        const char* oid;
        const char* name;
    } cases[] = {
        {"1.3.6.1.2.1.2.2.1.3.6", "ethernet-csmacd"},
        {"1.3.6.1.2.1.2.2.1.3.56", "IP"},
        {"1.3.6.1.2.1.2.2.1.3", "SNMP ifType"},
        {"1.3.6.1.4.1.99.13.1", "IP Internet"},
        {"1.3.6.1.2.1.2.2.1.3.57", "<none>"},   // beyond the table
        {"1.3.6.1.2.1.2.2.1", "<none>"},        // a node without a name
        {"1.3.6.1.2.1.2.2.1.3.6.1", "<none>"},  // below a name: no prefix match
        {"", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, lookup(tree, c.oid)) << c.oid;
    const char* ifType = findEntOidstring("SNMP ifType");
    ASSERT_NE(nullptr, ifType);
    EXPECT_STREQ("1.3.6.1.2.1.2.2.1.3", ifType);
    char small[8];
    // The identifier has 19 characters and can't fit in 8 bytes: the call fails and doesn't return
    // a shortened one, which would name another node.
    EXPECT_EQ(-1, findOidInTree(tree, "IP Internet", small, sizeof small));
    EXPECT_EQ(nullptr, findEntOidstring("no such protocol"));
    oidFreeTree(tree);
    EXPECT_EQ(nullptr, oidTree);
}

TEST(OidFile, BadLinesAreSkippedAndReported) {
    std::string dir = qztest::makeTempDir("oidfile");
    std::string path = dir + "/oid_to_protocol";
    qztest::writeFile(path,
                      "1.x.3:bad component\n"
                      "1.3.6:\n"
                      "DEFAULT_SNMP:fallback\n"
                      "1.3.6.1:good # a comment\n"
                      "0x10.010:hex and octal\n");
    // Unusable lines don't fail the parse: the good ones still make a tree, and the others are
    // kept with their line numbers for dumpLocalList().
    OidNode tree = TreeParseOidFile(path.c_str());
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ("good", lookup(tree, "1.3.6.1"));
    // Components follow C's number prefixes: 0x10 is 16 and 010 is octal 8.
    EXPECT_EQ("hex and octal", lookup(tree, "16.8"));
    // The fall-back of the base syntax never names an identifier here.
    EXPECT_EQ("<none>", lookup(tree, "9.9"));
    FILE* out = tmpfile();
    dumpLocalList(out);
    dumpOidTree(tree, 0, out);
    // The stream goes from writing to reading, which needs a repositioning in between.
    rewind(out);
    std::string text;
    char line[256];
    while (fgets(line, sizeof line, out)) text += line;
    fclose(out);
    EXPECT_NE(std::string::npos, text.find("1: 1.x.3 is not an object identifier")) << text;
    EXPECT_NE(std::string::npos, text.find("2: 1.3.6 has no name")) << text;
    EXPECT_NE(std::string::npos, text.find("1 good")) << text;
    oidFreeTree(tree);

    struct Bad {
        const char* dotted;
        int expect;
    } bad[] = {{"1.3.6", 3}, {"1..3", 2}, {"1.-3", -1}, {"4294967296", -1}, {"1.3a", -1}};
    // The result is the number of components. An empty one is skipped, so "1..3" gives 2, while a
    // sign, a trailing letter or 4294967296, one more than 32 bits hold, refuses the whole text.
    for (const Bad& b : bad) {
        Objid_t oid[4];
        EXPECT_EQ(b.expect, buildEntOid(b.dotted, oid, 4)) << b.dotted;
    }
    Objid_t two[2];
    // Three components with room for two are refused, not cut to the first two.
    EXPECT_EQ(-1, buildEntOid("1.2.3", two, 2));

    qztest::writeFile(path, "# nothing usable\n1.3:\n");
    // Unlike the mixed file above, this one yields no entry at all, so the parse fails and no
    // global tree is left behind.
    EXPECT_EQ(-1, parseOidFile(path.c_str(), nullptr));
    EXPECT_EQ(nullptr, oidTree);
    EXPECT_EQ(-1, parseOidFile((dir + "/absent").c_str(), nullptr));
}

}  // namespace
