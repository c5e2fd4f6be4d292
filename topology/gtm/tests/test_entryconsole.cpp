// The entry console: the dump and the test-send notation of an entry of
// every table and binding as golden prints, and the manual constructor from
// files, good and bad.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "entrysamples.h"
#include "gtmentryconsole.h"
#include "gtmreports.h"
#include "gtmtesttext.h"
#include "leak_checker.h"
#include "qztest.h"

using namespace gtmtest;

namespace {

// Reads an entry from a file holding text; stdout is kept apart.
struct Constructed {
    Entry entry;
    int rc = -1;
    std::string out;
};

void constructFrom(const std::string& text, Constructed& c) {
    std::string path = qztest::makeTempDir("entryin") + "/entry";
    std::ofstream(path, std::ios::binary) << text;
    FILE* in = fopen(path.c_str(), "r");
    testing::internal::CaptureStdout();
    EntryConsole::construct(c.entry, in, c.rc);
    c.out = testing::internal::GetCapturedStdout();
    fclose(in);
}

TEST(EntryConsole, PrintsOfEveryTableAndBinding) {
    EntryLst list;
    for (Sample& s : sampleEntries()) {
        SCOPED_TRACE(s.name);
        expectGolden(GTM_GOLDEN_DIR, s.name + ".print",
                     captured([&](FILE* f) { EXPECT_EQ(0, EntryConsole::print(*s.entry, f)); }));
        expectGolden(GTM_GOLDEN_DIR, s.name + ".testsend",
                     captured([&](FILE* f) { EXPECT_EQ(0, EntryConsole::printForTestSend(*s.entry, f, false)); }));
        list.append(s.entry.release());
    }
    expectGolden(GTM_GOLDEN_DIR, "list.print", captured([&](FILE* f) { EntryConsole::printList(list, f); }));
    expectGolden(GTM_GOLDEN_DIR, "list.testsend", captured([&](FILE* f) { EntryConsole::printTestSend(list, f); }));
}

TEST(EntryConsole, OddHeadersAndValues) {
    GtmReports reports;
    Entry e;
    e.setTableId(static_cast<tableIds>(20));
    e.setNotifId(gtmGetMemberOf);
    std::string out =
        captured([&](FILE* f) { EXPECT_EQ(static_cast<int>(GTM_INVALID_TABLE_ID), EntryConsole::print(e, f)); });
    EXPECT_NE(std::string::npos, out.find("  Table ID:    Table Id Invalid  \n"));
    EXPECT_NE(std::string::npos, out.find("  Notification Id:    Notification Id invalid \n"));
    EXPECT_EQ(std::string::npos, out.find("Print Entry Object End")) << "nothing after the layout error";
    EXPECT_EQ(std::string(""), captured([&](FILE* f) { EntryConsole::printNameBinding(f, 8); }));
    // A class type above 7 prints no word and no line end.
    Entry arc;
    arc.setTableId(ulConnectionTableId);
    arc.setNotifId(gtmCreate);
    arc.setNameBinding(static_cast<nameBinding7603Type>(3));
    arc.getRow().slot[6].num = 9;
    out = captured([&](FILE* f) { EntryConsole::print(arc, f); });
    EXPECT_NE(std::string::npos,
              out.find(" INVALID -->   uconnEndpointNameBinding  INVALID -->   uconnEndpointProtocol: 0 \n"))
        << out;
    // A flush first, then a create: the skipped entry still asks for the
    // separator before the first statement written.
    EntryLst list;
    Entry* flush = new Entry;
    flush->setTableId(vertexTableId);
    flush->setNotifId(gtmFlush);
    Entry* create = new Entry;
    create->setTableId(vertexTableId);
    create->setNotifId(gtmCreate);
    OctetString* empty = new OctetString;
    create->getRow().slot[1].str = empty;
    create->getRow().slot[0].num = 6;
    create->setValidAttributes(0x3);
    list.append(flush);
    list.append(create);
    EXPECT_EQ(";\nNew( VERTEX_TABLE,\n                      vertexProtocol   [6]\n)\n!\n",
              captured([&](FILE* f) { EntryConsole::printTestSend(list, f); }))
        << "an empty string is not written";
}

// Every sample read back from its constructor input prints as the sample.
TEST(EntryConsole, ConstructorReadsWhatThePrinterShows) {
    for (Sample& s : sampleEntries()) {
        SCOPED_TRACE(s.name);
        Constructed c;
        constructFrom(constructorInput(*s.entry), c);
        // The constructor leaves an invalid number 0; the sample holds one.
        unsigned int count = 0, index = 0;
        const dataType* mask = nullptr;
        getMask(s.entry->getTableId(), count, index, mask);
        for (unsigned int i = 0; i < count; ++i)
            if (mask[i] == SHORT_FIXED_DATA && !((s.entry->getValidAttributes() >> i) & 1u))
                s.entry->getRow().slot[i].num = 0;
        EXPECT_EQ(0, c.rc) << c.out;
        EXPECT_EQ(captured([&](FILE* f) { EntryConsole::print(*s.entry, f); }),
                  captured([&](FILE* f) { EntryConsole::print(c.entry, f); }));
    }
}

TEST(EntryConsole, ConstructorRefusesBadInput) {
    const std::string aborted = "  Entry constructor aborted \n";
    struct Case {
        const char* what;
        std::string input;
        int rc;
        const char* tail;  // what stdout ends with
    } cases[] = {
        {"binding 12", "3 1 7 0\n12\n", static_cast<int>(GTM_ENTRY_ABORTED), "  Entry constructor aborted \n"},
        {"binding -1", "5 1 1f 0\n-1\n", static_cast<int>(GTM_ENTRY_ABORTED), "  Entry constructor aborted \n"},
        {"binding 11 is read", "5 1 0 0\n11\n", 0, " Type Arc \n"},
        {"no number for the table", "vertex\n", static_cast<int>(GTM_ENTRY_ABORTED), "  Entry constructor aborted \n"},
        {"empty file", "", static_cast<int>(GTM_ENTRY_ABORTED), "  Entry constructor aborted \n"},
        {"ends in the header", "2 1", static_cast<int>(GTM_ENTRY_ABORTED), "  Entry constructor aborted \n"},
        {"ends before a string", "2 1 3 0\n6\n", static_cast<int>(GTM_ENTRY_ABORTED), "  Entry constructor aborted \n"},
        {"ends before a number", "2 1 5 0\n6\nname\n", static_cast<int>(GTM_ENTRY_ABORTED),
         "  Entry constructor aborted \n"},
        {"text for a number", "2 1 1 0\nsix\n", static_cast<int>(GTM_ENTRY_ABORTED), "  Entry constructor aborted \n"},
        {"unknown table", "0 1 0 0\n", 0, "  Unknown Table ID \n"},
        {"table without layout", "15 1 0 0\n", 0, " \n--------------- Entry Object - Manual Constructor ---------- \n"},
        {"all tables", "1 1 ffff 0\n", 0, " Type AllTable  \n"},
        {"trap generation", "14 5 1 0\n1\n", 0, " Type Trap Generation Entry \n"},
        {"string as the last line without newline", "2 1 3 0\n6\nlast", 0, " Type Vertex \n"},
    };
    GtmReports reports;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Constructed k;
        constructFrom(c.input, k);
        EXPECT_EQ(c.rc, k.rc);
        ASSERT_GE(k.out.size(), strlen(c.tail)) << k.out;
        EXPECT_EQ(c.tail, k.out.substr(k.out.size() - strlen(c.tail))) << k.out;
    }
    // What was read before an abort is held and released with the entry.
    Constructed k;
    constructFrom("2 1 7 0\n6\nkept\n", k);
    EXPECT_EQ(static_cast<int>(GTM_ENTRY_ABORTED), k.rc);
    ASSERT_NE(nullptr, k.entry.getRow().slot[1].str);
    EXPECT_EQ(0x3u, k.entry.getValidAttributes());
    // A vertex read from a file: its last string needs no line end.
    Constructed v;
    constructFrom("2 1 3 0\n6\nlast", v);
    ASSERT_NE(nullptr, v.entry.getRow().slot[1].str);
    EXPECT_EQ(std::string("last"), std::string(v.entry.getRow().slot[1].str->getStrPtr(), 4));
}

// A members graph marks attribute 6 with bit 7 (0x80) and attribute 7 with
// bit 6 (0x40): the constructor reads each under the entry's own bit, so
// the entry frees every string read and the test-send notation writes it
// (a string read under the other bit leaked).
TEST(EntryConsole, MembersGraphReadUnderTheEntrysOwnBits) {
    struct Case {
        const char* valid;
        const char* input;  // after the header: the class, then the values
        unsigned int slot;  // the string attribute read
    } cases[] = {
        {"40", "4\nseven\n", 7},
        {"80", "4\n1.3.6\n", 6},
        {"c0", "4\n1.3.6\nseven\n", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valid);
        {
            Constructed k;
            constructFrom(std::string("9 2 ") + c.valid + " 5\n" + c.input, k);
            ASSERT_EQ(0, k.rc) << k.out;
            const OctetString* s = k.entry.getRow().slot[c.slot].str;
            ASSERT_NE(nullptr, s);
            const std::string text(s->getStrPtr(), s->getLen());
            EXPECT_NE(std::string::npos,
                      captured([&](FILE* f) { EntryConsole::printForTestSend(k.entry, f, false); }).find("[" + text + "]"));
        }
        EXPECT_FALSE(qztest::leaksFoundNow());
    }
}

// On the terminal the constructor prompts and shows its menus; the end of
// the input or a line with no number stops it instead of asking again.
TEST(EntryConsole, InteractiveReadersStopAtTheEndOfInput) {
    struct Case {
        const char* what;
        const char* typed;
        int rc;
        std::vector<const char*> shown;
    } cases[] = {
        {"a vertex typed in", "2\n1\n3\n0\n6\nrouter\n", 0,
         {"  Type: <Table ID> \n", "  Select one option: \n", "       vertexTableId - 2 \n",
          "  Type: <Notification ID> \n", "       gtmCreate - 1 \n", "  Type: <Valid Attributes Bitmap> ( Hexa ) \n",
          "  Type: <Application Variable Use> \n", " Type Vertex \n", " < vertexProtocol> \n",
          "    < vertexName>: \n", "Type: <octetString>\n"}},
        {"a table above the menu, then the input ends", "16\n", static_cast<int>(GTM_ENTRY_ABORTED),
         {"  Select one option: \n", "  Entry constructor aborted \n"}},
        {"a word for the notification", "2\nnone\n", static_cast<int>(GTM_ENTRY_ABORTED),
         {"  Type: <Notification ID> \n", "  Entry constructor aborted \n"}},
        {"a class outside 2 to 7 warns", "5\n1\n0\n0\n9\n", 0,
         {" Type: <Table Class> \n", "       ARC_VERTEX_VERTEX_NAME_BINDING  - 7 \n",
          " Invalid table class entered ! \n", " Type Arc \n"}},
        {"nothing typed", "", static_cast<int>(GTM_ENTRY_ABORTED), {"  Entry constructor aborted \n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = qztest::makeTempDir("typed") + "/in";
        std::ofstream(path, std::ios::binary) << c.typed;
        ASSERT_NE(nullptr, freopen(path.c_str(), "r", stdin));
        Entry e;
        int rc = -1;
        testing::internal::CaptureStdout();
        EntryConsole::construct(e, stdin, rc);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.rc, rc);
        size_t at = 0;
        for (const char* line : c.shown) {
            size_t found = out.find(line, at);
            EXPECT_NE(std::string::npos, found) << "missing, in order: " << line << "\n" << out;
            if (found != std::string::npos) at = found;
        }
    }
}

}  // namespace
