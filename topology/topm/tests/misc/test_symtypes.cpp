// Symbol types of topology records from the three tables and the built-in
// rules, the tables' line formats, and the language fallback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "qztest.h"
#include "topo_symtypes.h"

namespace {

// Tables are looked up under this absolute path, one subdirectory per language, so a test has to
// write its files here before the first lookup that should see them.
const std::string kConf = "/usr/QZ/conf";

// Writes one language's table. mkdir creates a single level at a time, so conf comes before the
// language and /usr/QZ itself must already exist. The mkdir results are ignored because an
// existing directory is normal on later calls. A second call with the same name replaces the
// content, which the reload tests depend on; a table already loaded doesn't notice.
void confFile(const std::string& lang, const std::string& name, const std::string& content) {
    mkdir(kConf.c_str(), 0755);
    mkdir((kConf + "/" + lang).c_str(), 0755);
    qztest::writeFile(kConf + "/" + lang + "/" + name, content);
}

// Zeroed records, one per kind. objSymbolType gets a bare obj_struct pointer and picks the rules
// by obj_ttype, so the kind must be set even where every other field stays zero.
struct Records {
    topoInfo_struct topo{};
    network_struct net{};
    segment_struct seg{};
    nodeinfo_struct node{};
    ifInfo_struct iface{};
    Records() {
        topo.topo_obj.obj_ttype = TOPO_TOPINFO;
        net.net_obj.obj_ttype = TOPO_NETWORK;
        seg.seg_obj.obj_ttype = TOPO_SEGMENT;
        node.node_obj.obj_ttype = TOPO_NODE;
        iface.if_obj.obj_ttype = TOPO_IF;
    }
};

// Building a std::string from a null pointer is undefined, so a lookup without an answer becomes
// "(null)" and shows up as an ordinary mismatch.
std::string str(const char* s) {
    return s ? s : "(null)";
}

class SymbolTypes : public ::testing::Test {
protected:
    // Loaded tables outlive a test within the process, so all three are dropped first, and LANG is
    // cleared to make C the language. The interface table needs resetIfToSym: freeIfToSymTable
    // would leave a default entry answering. Files on disk are not removed here.
    void SetUp() override {
        unsetenv("LANG");
        freeTypeNumberTable();
        freeOidToSym();
        resetIfToSym();
    }
    // The OID tree's fall-back entries live in a table of the base library
    // that goes away at exit: a tree still held then reads as a leak.
    void TearDown() override { freeOidToSym(); }
    Records r;
};

TEST_F(SymbolTypes, BuiltInRulesWithoutTables) {
    EXPECT_EQ("Network:Internet", str(objSymbolType(&r.topo.topo_obj)));
    EXPECT_EQ("Network:Generic", str(objSymbolType(&r.net.net_obj)));
    // An address turns the generic network into an IP one; the interface further down changes the
    // same way.
    r.net.net_obj.obj_addr = 0x0A;
    EXPECT_EQ("Network:IP Network", str(objSymbolType(&r.net.net_obj)));

    // The segment style is the second hex digit of the flags. 0x123 therefore reads as 0x20 and
    // gives Star, while 0x60 and 0x70, which name no style, give Bus like 0x00.
    struct {
        uint32_t flags;
        const char* sym;
    } const segs[] = {{0x00, "Network:Bus"},  {0x10, "Network:Bus"},        {0x20, "Network:Star"},
                      {0x30, "Network:Token Ring"}, {0x40, "Network:FDDI Ring"}, {0x50, "Network:Serial"},
                      {0x60, "Network:Bus"},  {0x70, "Network:Bus"},        {0x123, "Network:Star"}};
    for (const auto& c : segs) {
        r.seg.seg_obj.obj_flags = c.flags;
        EXPECT_EQ(c.sym, str(objSymbolType(&r.seg.seg_obj))) << std::hex << c.flags;
    }

    // Several node flags can be set at once, so the order of the tests matters: 0x20 and 0x40 both
    // win over 0x80, and 0x80 wins over 0x10. The bit 0x1 has no symbol and leaves the generic
    // computer.
    struct {
        uint32_t flags;
        const char* sym;
    } const nodes[] = {{0x0, "Computer:Generic"},      {0x20 | 0x80, "Connector:Gateway"},
                       {0x40 | 0x80, "Connector:Multi-port"}, {0x80 | 0x10, "Connector:Bridge"},
                       {0x10, "Connector:Repeater"},   {0x1, "Computer:Generic"}};
    for (const auto& c : nodes) {
        r.node.node_obj.obj_flags = c.flags;
        EXPECT_EQ(c.sym, str(objSymbolType(&r.node.node_obj))) << std::hex << c.flags;
    }

    EXPECT_EQ("Cards:Generic", str(objSymbolType(&r.iface.if_obj)));
    r.iface.if_obj.obj_addr = 0x0100000A;
    EXPECT_EQ("Cards:IP", str(objSymbolType(&r.iface.if_obj)));

    obj_struct other{};
    other.obj_ttype = TOPO_ANY;
    EXPECT_EQ(nullptr, objSymbolType(&other));
    EXPECT_EQ(nullptr, objSymbolType(nullptr));
}

// Checks the order of the sources for a node: type number, then object identifier, then flags.
// Flag 0x20 stays set throughout, so an answer other than Gateway shows that a table spoke first.
TEST_F(SymbolTypes, SeedTablesAnswerFirst) {
    for (const char* f : {"oid_to_sym", "if_to_sym", "xkq_to_qzw"})
        confFile("C", f, qztest::readFile(std::string(TOPM_SEED_DIR) + "/C/" + f));
    r.node.node_obj.obj_xkqtype = 0x00010002;
    r.node.node_obj.obj_flags = 0x20;
    EXPECT_EQ("Computer:PC", str(nodeSymbolType(&r.node)));
    r.node.node_obj.obj_xkqtype = 0x7777;  // not listed: the OID, then the flags
    const uint32_t router[] = {1, 3, 6, 1, 4, 1, 9, 1};
    std::copy(router, router + 8, r.node.node_sysobjid);
    // The length counts identifier parts, not bytes, and the array may hold more than it covers.
    // Lowering it to 7 below cuts off the last part without touching the array.
    r.node.node_sysobjid_len = 8;
    EXPECT_EQ("Connector:Router", str(nodeSymbolType(&r.node)));
    r.node.node_sysobjid_len = 7;  // 1.3.6.1.4.1.9 has no data of its own
    EXPECT_EQ("Connector:Gateway", str(nodeSymbolType(&r.node)));
    // A Linux host that runs net-snmp's agent is a workstation.
    const uint32_t linuxHost[] = {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10};
    std::copy(linuxHost, linuxHost + 10, r.node.node_sysobjid);
    r.node.node_sysobjid_len = 10;
    EXPECT_EQ("Computer:Workstation", str(nodeSymbolType(&r.node)));

    r.iface.if_iftype = 6;
    EXPECT_EQ("Cards:Ethernet", str(ifSymbolType(&r.iface)));
    // For a segment, obj_extra[0] is looked up as an interface type in if_to_sym, and 9 is listed
    // there with a segment symbol.
    r.seg.seg_obj.obj_extra[0] = 9;
    EXPECT_EQ("Network:Token Ring", str(segSymbolType(&r.seg)));
    r.seg.seg_obj.obj_extra[0] = 6;  // the line names no segment symbol
    r.seg.seg_obj.obj_flags = 0x20;
    EXPECT_EQ("Network:Star", str(segSymbolType(&r.seg)));
    // Type 6 has a line of its own without a segment symbol, so the flags decided. Type 4242 has
    // no line, so the default entry answers Bus before the flags, still 0x20, could say Star.
    r.seg.seg_obj.obj_extra[0] = 4242;  // the default entry's segment symbol
    EXPECT_EQ("Network:Bus", str(segSymbolType(&r.seg)));
    r.seg.seg_obj.obj_xkqtype = 0x00030001;
    EXPECT_EQ("Network:Bus", str(segSymbolType(&r.seg)));
}

// The two default lines split on the identifier's length: an unlisted identifier takes
// DEFAULT_SNMP, and a length of zero takes DEFAULT_IP. Both come before flag 0x20, which would
// give Gateway.
TEST_F(SymbolTypes, DefaultSnmpEntryComesBeforeFlags) {
    confFile("C", "oid_to_sym",
             "1.3.6.1.4.1.9.1:Connector:Router\n"
             "DEFAULT_SNMP:Computer:SNMP Host\n"
             "DEFAULT_IP:Computer:IP Host\n"
             "1.3.6.1.4.1.5:Printer\n"
             "1.3.6.1.4.1.6\n");
    r.node.node_obj.obj_flags = 0x20;
    const uint32_t other[] = {1, 3, 6, 1, 4, 1, 99, 3};
    std::copy(other, other + 8, r.node.node_sysobjid);
    r.node.node_sysobjid_len = 8;
    EXPECT_EQ("Computer:SNMP Host", str(nodeSymbolType(&r.node)));
    r.node.node_sysobjid_len = 0;
    EXPECT_EQ("Computer:IP Host", str(nodeSymbolType(&r.node)));
    // Missing type and class fields.
    const uint32_t printer[] = {1, 3, 6, 1, 4, 1, 5};
    // A line with a class but no type is completed with Generic; the bare identifier below gets
    // Computer as its class too.
    EXPECT_EQ("Printer:Generic", str(lookupOidToSym(printer, 7)));
    const uint32_t bare[] = {1, 3, 6, 1, 4, 1, 6};
    EXPECT_EQ("Computer:Generic", str(lookupOidToSym(bare, 7)));
}

// A failed read is not remembered, but a successful one is kept until freeOidToSym, whatever
// happens to the file meanwhile. The first check needs oid_to_sym to be absent.
TEST_F(SymbolTypes, OidTableIsReadAgainAfterRelease) {
    const uint32_t id[] = {1, 3, 6, 1, 4, 1, 9, 1};
    EXPECT_EQ(nullptr, lookupOidToSym(id, 8));  // missing file: tried again next time
    confFile("C", "oid_to_sym", "1.3.6.1.4.1.9.1:Connector:Router\n");
    EXPECT_EQ("Connector:Router", str(lookupOidToSym(id, 8)));
    confFile("C", "oid_to_sym", "1.3.6.1.4.1.9.1:Connector:Switch\n");
    EXPECT_EQ("Connector:Router", str(lookupOidToSym(id, 8)));  // kept
    freeOidToSym();
    EXPECT_EQ("Connector:Switch", str(lookupOidToSym(id, 8)));
}

// A line holds the interface type, the segment style, then class and type pairs for the interface,
// segment and network symbols. The first line for a type wins, so 6 stays Ethernet. Types 0, -3
// and abc are skipped, the second default line is ignored, and fields after the network pair don't
// count.
TEST_F(SymbolTypes, IfToSymLinesAndDefault) {
    confFile("C", "if_to_sym",
             "6:BUS:Cards:Ethernet::::\n"
             "6:STAR:Cards:Second::::\n"
             "0:BUS:Cards:Zero::::\n"
             "-3:BUS:Cards:Negative::::\n"
             "abc:BUS:Cards:Word::::\n"
             " * :STAR:::Network:Star\n"
             "*:FDDI:::Network:Ignored\n"
             "9:TOKEN:Cards:TR:Network:Token Ring:Network:TR Net:extra:fields\n"
             ":::::\n"
             "7:ODD:Cards\n"
             "3:BUS:Cards::Network:Half::\n");
    // Both outputs start with values no lookup here should return, so a call that leaves them
    // untouched is caught.
    int style = -1;
    const char* text = "x";
    ASSERT_EQ(1, ifTypeSegStyle(6, &style));
    EXPECT_EQ(0x10, style);
    ASSERT_EQ(1, ifTypeIfSymbol(6, &text));
    EXPECT_EQ("Cards:Ethernet", str(text));
    // The return value tells whether an entry answered, not whether it has a symbol: 1 with null
    // text means the line left that pair empty.
    ASSERT_EQ(1, ifTypeSegSymbol(6, &text));
    EXPECT_EQ(nullptr, text);
    ASSERT_EQ(1, ifTypeNetSymbol(6, &text));
    EXPECT_EQ(nullptr, text);

    ASSERT_EQ(1, ifTypeNetSymbol(9, &text));
    EXPECT_EQ("Network:TR Net", str(text));
    ASSERT_EQ(1, ifTypeSegStyle(9, &style));
    EXPECT_EQ(0x30, style);

    // Unknown style, missing fields and half pairs.
    ASSERT_EQ(1, ifTypeSegStyle(7, &style));
    // An unknown style word gives 0 rather than the default line's 0x20, because type 7 does have
    // an entry.
    EXPECT_EQ(0, style);
    ASSERT_EQ(1, ifTypeIfSymbol(7, &text));
    EXPECT_EQ(nullptr, text);
    ASSERT_EQ(1, ifTypeIfSymbol(3, &text));
    EXPECT_EQ(nullptr, text);

    // Types without a line of their own, and skipped lines, get the first
    // default line's values.
    for (int t : {0, -3, 1, 4242}) {
        // 0 and -3 do appear in the file, but as skipped lines, so they end up at the STAR default
        // just like the unlisted 1 and 4242.
        ASSERT_EQ(1, ifTypeSegStyle(t, &style)) << t;
        EXPECT_EQ(0x20, style) << t;
        ASSERT_EQ(1, ifTypeSegSymbol(t, &text)) << t;
        EXPECT_EQ("Network:Star", str(text)) << t;
        ASSERT_EQ(1, ifTypeIfSymbol(t, &text));
        EXPECT_EQ(nullptr, text);
    }
    // Type 6 is listed, so this 0 comes from the null output pointer alone.
    EXPECT_EQ(0, ifTypeSegStyle(6, nullptr));

    // Emptying the list leaves the default entry answering.
    freeIfToSymTable();
    // Type 6 had Cards:Ethernet before. A null symbol with return value 1 shows that the default
    // entry answers now and the file was not read again.
    ASSERT_EQ(1, ifTypeIfSymbol(6, &text));
    EXPECT_EQ(nullptr, text);
}

// Without a line marked by a star, a built-in default stands in: style 0x10 and Network:Bus for
// any type not listed.
TEST_F(SymbolTypes, IfToSymWithoutDefaultLineGetsTheBusEntry) {
    confFile("C", "if_to_sym", "6:BUS:Cards:Ethernet::::\n");
    int style = 0;
    const char* text = nullptr;
    ASSERT_EQ(1, ifTypeSegStyle(99, &style));
    EXPECT_EQ(0x10, style);
    ASSERT_EQ(1, ifTypeSegSymbol(99, &text));
    EXPECT_EQ("Network:Bus", str(text));
}

// Unlike the identifier table, a failed read of if_to_sym is remembered, and a file that appears
// later is ignored until a reset. Failed lookups also clear their output to 0 or null. The test
// needs the file to be absent at the start.
TEST_F(SymbolTypes, MissingIfToSymIsTriedOnce) {
    int style = 7;
    const char* text = "x";
    EXPECT_EQ(0, ifTypeSegStyle(6, &style));
    EXPECT_EQ(0, style);
    EXPECT_EQ(0, ifTypeIfSymbol(6, &text));
    EXPECT_EQ(nullptr, text);
    confFile("C", "if_to_sym", "6:BUS:Cards:Ethernet::::\n");
    EXPECT_EQ(0, ifTypeIfSymbol(6, &text));  // not read again
}

// Numbers follow C prefixes: 0x10 and 16 are the same key, and 010 is 8, so 10 finds nothing. For
// a repeated number the last line wins, the reverse of if_to_sym. Blanks inside the symbol are
// kept.
TEST_F(SymbolTypes, TypeNumberTableLines) {
    confFile("C", "xkq_to_qzw",
             "0x10 Computer:First\n"
             "16\tComputer:Last  Word\n"
             "010 Connector:Octal\n");
    EXPECT_EQ("Computer:Last  Word", str(typeNumberSymbol(16)));
    EXPECT_EQ("Connector:Octal", str(typeNumberSymbol(8)));
    EXPECT_EQ(nullptr, typeNumberSymbol(10));

    // A number alone spoils the whole file; the next lookup reads again.
    freeTypeNumberTable();
    confFile("C", "xkq_to_qzw", "16 Computer:A\n17\n18 Computer:C\n");
    EXPECT_EQ(nullptr, typeNumberSymbol(16));
    EXPECT_EQ(nullptr, typeNumberSymbol(18));
    confFile("C", "xkq_to_qzw", "16 Computer:A\n");
    EXPECT_EQ("Computer:A", str(typeNumberSymbol(16)));

    uint32_t n = 0;
    char* text = nullptr;
    char line[] = "12";
    EXPECT_EQ(-1, parseTypeNumberLine(line, &n, &text));
    // 0x1f is 1 * 16 + 15 = 31. The blanks between number and text are skipped, but the one at the
    // end stays in the text.
    char line2[] = "0x1f   a b ";
    ASSERT_EQ(0, parseTypeNumberLine(line2, &n, &text));
    EXPECT_EQ(31u, n);
    EXPECT_STREQ("a b ", text);
}

TEST_F(SymbolTypes, TypeNumberFileByNameOrUnderTheLanguage) {
    std::string dir = qztest::makeTempDir("xkq");
    qztest::writeFile(dir + "/mine", "5 Computer:Mine\n");
    // A given path is opened as it stands; the null name below picks the language's own table
    // instead, and the caller closes that stream.
    EXPECT_EQ(0, loadTypeNumberTable((dir + "/mine").c_str()));
    EXPECT_EQ(-1, loadTypeNumberTable("/no/such/file"));
    confFile("C", "xkq_to_qzw", "5 Computer:Conf\n");
    FILE* f = openTypeNumberFile(nullptr);
    ASSERT_NE(nullptr, f);
    fclose(f);
}

TEST_F(SymbolTypes, LanguageFallback) {
    confFile("C", "oid_to_sym", "1.3.6.1.4.1.9.1:Connector:Router C\n");
    confFile("C", "if_to_sym", "6:BUS:Cards:Ethernet C::::\n");
    confFile("C", "xkq_to_qzw", "5 Computer:C\n");
    // No de_DE directory exists yet, so identifier and interface lookups go to C, while the type
    // number lookup finds nothing.
    setenv("LANG", "de_DE", 1);
    const uint32_t id[] = {1, 3, 6, 1, 4, 1, 9, 1};
    EXPECT_EQ("Connector:Router C", str(lookupOidToSym(id, 8)));
    const char* text = nullptr;
    ASSERT_EQ(1, ifTypeIfSymbol(6, &text));
    EXPECT_EQ("Cards:Ethernet C", str(text));
    EXPECT_EQ(nullptr, typeNumberSymbol(5));  // no fallback for the type numbers

    // A language with a directory of its own reads from there.
    confFile("de_DE", "oid_to_sym", "1.3.6.1.4.1.9.1:Connector:Router DE\n");
    confFile("de_DE", "xkq_to_qzw", "5 Computer:DE\n");
    // The identifier table read from C is still held and would go on answering, so it must be
    // released before the new directory can count.
    freeOidToSym();
    freeTypeNumberTable();
    EXPECT_EQ("Connector:Router DE", str(lookupOidToSym(id, 8)));
    EXPECT_EQ("Computer:DE", str(typeNumberSymbol(5)));

    // An unreadable language directory falls back too.
    chmod((kConf + "/de_DE").c_str(), 0);
    char path[TOPO_SYM_PATH_MAX];
    oidToSymPath(path);
    // Mode 0 does not stop root from searching a directory, so the fallback shows only under
    // another user.
    if (geteuid() != 0) {
        EXPECT_EQ(kConf + "/C/oid_to_sym", path);
    }
    // The directory gets its access back so that later tests can write to it.
    chmod((kConf + "/de_DE").c_str(), 0755);
}

TEST_F(SymbolTypes, LanguageThatLeavesTheDirectoryReadsC) {
    mkdir("/usr/QZ/x", 0755);
    confFile("C", "xkq_to_qzw", "5 Computer:C\n");
    // A decoy: /usr/QZ/conf/../x is this directory, so using LANG unchecked as a path part would
    // return Escaped.
    qztest::writeFile("/usr/QZ/x/xkq_to_qzw", "5 Computer:Escaped\n");
    struct {
        const char* lang;
        const char* dir;
    } const cases[] = {
        {"../x", "C"}, {"..", "C"}, {"a/b", "C"}, {"/etc", "C"}, {"", "C"}, {"fr_FR.UTF-8", "fr_FR.UTF-8"},
    };
    // A slash, the name ".." or an empty value turns the language into C, while dots within a name
    // are fine, as fr_FR.UTF-8 shows.
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_STREQ(c.dir, symbolLanguage()) << c.lang;
    }
    setenv("LANG", "../x", 1);
    EXPECT_EQ("Computer:C", str(typeNumberSymbol(5)));
    char path[TOPO_SYM_PATH_MAX];
    ifToSymPath(path);
    EXPECT_EQ(kConf + "/C/if_to_sym", path);
    // A language name of 2000 characters must still leave a complete C path in the fixed buffer.
    setenv("LANG", std::string(2000, 'a').c_str(), 1);
    oidToSymPath(path);
    EXPECT_EQ(kConf + "/C/oid_to_sym", path);
}

// The field counts as default when it is exactly one star, with blanks allowed on either side.
TEST_F(SymbolTypes, IsDefaultField) {
    EXPECT_EQ(1, isDefaultField("*"));
    EXPECT_EQ(1, isDefaultField("  *  "));
    EXPECT_EQ(0, isDefaultField("**"));
    EXPECT_EQ(0, isDefaultField("* x"));
    EXPECT_EQ(0, isDefaultField(""));
    EXPECT_EQ(0, isDefaultField(nullptr));
    // The joined text is allocated for the caller, who must free it.
    char* j = joinSymbolType("Cards", "IP");
    EXPECT_STREQ("Cards:IP", j);
    free(j);
}

}  // namespace
