// The program generator: the program of entries of every table as a golden
// print, and programs whose names hold quotes, backslashes, line ends and
// comment ends, or whose values no enumerator names, compiled with the
// system compiler against "vado.h".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "entrysamples.h"
#include "gtmprogram.h"
#include "gtmtesttext.h"
#include "qztest.h"

using namespace gtmtest;

namespace {

// Compiles a generated program; the compiler's output on failure.
std::string compileError(const std::string& program) {
    // The program and the compiler's messages share one fresh directory, so runs do not read each
    // other's files.
    std::string dir = qztest::makeTempDir("program");
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the compiler opens it.
    std::ofstream(dir + "/p.cpp") << program;
    // Only the syntax and types are checked and no object file is made. With -fpermissive some
    // errors become warnings and -w hides those, so just the remaining errors fail the program.
    std::string cmd =
        compileCommand("-fsyntax-only -fpermissive -w", GTM_VADO_INCLUDES, dir + "/p.cpp") + " > " + dir + "/err 2>&1";
    // This is the raw status from system(), not the exit code: on Linux a compiler that exits with
    // 1 gives 256.
    int rc = system(cmd.c_str());
    return rc == 0 ? "" : "compiler status " + std::to_string(rc) + ":\n" + qztest::readFile(dir + "/err");
}

// The length comes from the string's size, so a zero byte inside the text is kept.
OctetString* text(const std::string& s) { return new OctetString(s.data(), static_cast<unsigned int>(s.size())); }

TEST(ProgramGenerator, ProgramOfEveryTable) {
    EntryLst list;
    // release() gives up the sample's ownership, so the entry is not freed when the samples go.
    for (Sample& s : sampleEntries()) list.append(s.entry.release());
    std::string program = captured([&](FILE* f) { ProgramGenerator::printApiProgram(list, f); });
    expectGolden(GTM_GOLDEN_DIR, "program.cpp", program);
    EXPECT_EQ("", compileError(program));
}

TEST(ProgramGenerator, HostileNamesAndValuesOutsideTheTables) {
    // Holds a quote, a backslash, a line end, a comment end, a tab and the trigraph for #. The
    // backslash between the question marks keeps this source from forming the trigraph itself.
    const std::string hostile = "a\"b\\c\nd*/e\tf?\?=g";
    EntryLst list;
    Entry* v = new Entry;
    v->setTableId(vertexTableId);
    v->setNotifId(gtmCreate);
    v->getRow().slot[0].num = 40;  // a protocol without a name
    v->getRow().slot[1].str = text(hostile);
    // Harmless inside a string literal, but if the generator also wrote the value into a comment,
    // the text would close it and become code.
    v->getRow().slot[3].str = text("*/ int injected = 1; /*");
    v->getRow().slot[4].num = 7;   // owner outside the table
    v->getRow().slot[9].num = 3;   // operational state outside the table
    v->getRow().slot[10].num = 5;  // unknown status outside the table
    v->getRow().slot[11].num = 6;  // FAILED and POWER_OFF
    v->getRow().slot[12].num = 999;
    // Bit n stands for slot n: 0x1e1b has bits 0, 1, 3, 4 and 9 to 12, exactly the slots filled
    // above.
    v->setValidAttributes(0x1e1b);
    list.append(v);
    Entry* g = new Entry;
    g->setTableId(graphTableId);
    g->setNotifId(gtmCreate);
    g->getRow().slot[0].str = text("1.3.6.1.4.1.99.13.2");
    // The explicit length of 8 keeps the zero byte and what follows; without it the string would
    // end at "net".
    g->getRow().slot[1].str = text(std::string("net\0work", 8));
    g->getRow().slot[2].num = 9;   // graph type outside the table
    g->getRow().slot[3].num = 12;  // layout outside the table
    g->setValidAttributes(0xf);
    list.append(g);
    Entry* a = new Entry;
    a->setTableId(arcTableId);
    a->setNotifId(gtmCreate);
    a->setNameBinding(static_cast<nameBinding7603Type>(7));
    a->getRow().slot[0].num = 6;
    a->getRow().slot[1].num = 200;
    // A lone backslash, and a lone quote below: left as they are, the first would swallow the
    // closing quote of its literal and the second would end it early.
    a->getRow().slot[2].str = text("\\");
    a->getRow().slot[3].str = text("\"");
    a->setValidAttributes(0xf);
    list.append(a);
    Entry* m = new Entry;  // a member arc whose binding is out of range
    m->setTableId(maGraphTableId);
    m->setNotifId(gtmCreate);
    m->getRow().slot[4].num = 42;
    m->getRow().slot[5].num = 6;
    // Bits 4 and 5, for the two slots just set.
    m->setValidAttributes(0x30);
    list.append(m);
    std::string program = captured([&](FILE* f) { ProgramGenerator::printApiProgram(list, f); });
    EXPECT_EQ("", compileError(program)) << program;
    // Changes the entry already in the list, which holds the pointer itself, so the second program
    // shows slot 6. Its bit is 0x40.
    v->getRow().slot[6].str = text("1.3.6.1.4.1.9");
    v->setValidAttributes(v->getValidAttributes() | 0x40);
    program = captured([&](FILE* f) { ProgramGenerator::printApiProgram(list, f); });
    EXPECT_EQ("", compileError(program));
    // Control characters are expected as three octal digits, since an octal escape ends after
    // three. In \012d the d is therefore read as a letter. The length 13 counts the seven digits
    // and six dots of the extension.
    for (const char* expected : {
             "   vertex.vertexAttr.vertexManagementExtension = (vadoOctetString *) calloc (1, sizeof "
             "(vadoOctetString)) ;\n"
             "   vertex.vertexAttr.vertexManagementExtension->octetString = strdup( \"1.3.6.1.4.1.9\" ) ;\n"
             "   vertex.vertexAttr.vertexManagementExtension->octetLength = 13 ;\n",
             "   vertex.vertexAttr.vertexProtocol = 40 ; /* Not Defined Value */\n",
             "   vertex.vertexAttr.vertexName = strdup( \"a\\\"b\\\\c\\012d*/e\\011f\\?\\?=g\" ) ;\n",
             "   vertex.vertexAttr.vertexLabel = strdup( \"*/ int injected = 1; /*\" ) ;\n",
             "   vertex.vertexAttr.vertexMine = 7 ; /* Not Defined Value */\n",
             "   vertex.vertexAttr.vertexOperationalState = 3 ; /* Not Defined Value */\n",
             "   vertex.vertexAttr.vertexUnknownStatus = 5 ; /* Not Defined Value */\n",
             "   vertex.vertexAttr.vertexAvailabilityStatus = POWER_OFF ; /* 6 */\n",
             "   vertex.vertexAttr.vertexAlarmStatus = 999 ; /* Not Defined Value */\n",
             "   graph.graphAttr.graphName = strdup( \"net\\000work\" ) ;\n",
             "   graph.graphAttr.graphType = 9 ; /* Not Defined Value */\n",
             "   graph.graphAttr.layoutAlgorithm = 12 ; /* Not Defined Value */\n",
             "   arc.arcAttr.aEndpointProtocol.vertexProtocol = ETHERNET_CSMACD ; /* 6 */\n",
             "   arc.arcAttr.zEndpointProtocol.vertexProtocol = 200 ; /* Not Defined Value */\n",
             "   memberArc.maAttr.nameBinding = 42 ; /* Not Defined Value */\n",
             "   memberArc.maAttr.maAendpointProtocol.vertexProtocol = ETHERNET_CSMACD ; /* 6 */\n",
         })
        EXPECT_NE(std::string::npos, program.find(expected)) << expected;
}

// Pairs of table and notification for which no call is generated, so the program must still
// compile with nothing but its frame.
TEST(ProgramGenerator, EntriesWithoutABlock) {
    EntryLst list;
    for (auto [table, notif] :
         {std::pair{vertexTableId, gtmFlush}, std::pair{vertexTableId, gtmGet}, std::pair{trapGenerationId, gtmCreate},
          std::pair{addGraphTableId, gtmDelete}, std::pair{addMembersTableId, gtmDelete}}) {
        Entry* e = new Entry;
        e->setTableId(table);
        e->setNotifId(notif);
        list.append(e);
    }
    std::string program = captured([&](FILE* f) { ProgramGenerator::printApiProgram(list, f); });
    EXPECT_EQ(std::string::npos, program.find("rc = ")) << "the skeleton alone";
    EXPECT_EQ("", compileError(program));
    // One entry goes through the overload without a list, and a graph deletion does get a block,
    // unlike the deletions above.
    Entry del;
    del.setTableId(graphTableId);
    del.setNotifId(gtmDelete);
    EXPECT_NE(std::string::npos, captured([&](FILE* f) {
                                     ProgramGenerator::printApiProgram(del, f);
                                 }).find("operation = DELETE_OPERATION ;"));
    // Counts the bits up to the highest one set: 3 is 11 in binary and gives 2, 4 is 100 and gives
    // 3, and 0 has none.
    EXPECT_EQ(0u, ProgramGenerator::bitLength(0));
    EXPECT_EQ(2u, ProgramGenerator::bitLength(3));
    EXPECT_EQ(3u, ProgramGenerator::bitLength(4));
    EXPECT_EQ(8u, ProgramGenerator::bitLength(255));
}

TEST(ProgramGenerator, FreeNames) {
    // Null marks a free place, so the array must start out cleared.
    char* names[4] = {nullptr, nullptr, nullptr, nullptr};
    ProgramGenerator::addFreeName(names, "a");
    ProgramGenerator::addFreeName(names, "b");
    EXPECT_EQ("\n   free( a ) ;\n   free( b ) ;\n\n",
              captured([&](FILE* f) { ProgramGenerator::printFreeNames(names, f); }));
    // Printing also empties the array, so the same one can collect the names of the next block.
    // The names here are literals, so neither call may free them.
    EXPECT_EQ(nullptr, names[0]);
}

}  // namespace
