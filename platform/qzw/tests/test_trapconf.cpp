// The trap configuration: the file survives a load-change-write cycle, the
// lock excludes a second writer, bad files leave the loaded configuration
// alone, and received traps find their formats.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qztest.h"
#include "qzwtrapconf.h"

namespace {

// A format line gives label, enterprise, generic, specific, category and source letter, then two
// more numbers and optional free words. The lines after it, from NODES to EDESC, belong to that
// format until the next one begins. The enterprise of acmeOnNode has no ENTERPRISE line of its
// own.
const char kConf[] =
    "# site trap formats\n"
    "# kept across writes\n"
    "VERSION 1\n"
    "CATEGORY 2 \"Status\"\n"
    "CATEGORY 7 \"Log Only\"\n"
    "ENTERPRISE \"generic traps\" {1.3.6.1.6.3.1.1.5}\n"
    "ENTERPRISE \"acme\" {1.3.6.1.4.1.4242}\n"
    "linkDown {1.3.6.1.6.3.1.1.5} 2 0 2 a 3 0\n"
    "FORMAT Agent $A interface $1 down\n"
    "acmeAny {1.3.6.1.4.1.4242} 6 5 7 N 1 0\n"
    "FORMAT acme five: $*; $# vars, $E ($e) $G/$S at $T from $C as $N costs $$3 $Q\n"
    "acmeOnNode {1.3.6.1.4.1.4242.1} 6 9 2 V 4 2 keep these words\n"
    "NODES 10.0.0.9\n"
    "FORMAT only for 10.0.0.9\n"
    "COMMAND /usr/QZ/bin/notify $A\n"
    "DISPLAY map1\n"
    "EVENT_CLASS ACME_CLASS\n"
    "BEGIN_SLOT_MAPPING\n"
    "slot1 $1 and more\n"
    "END_SLOT_MAPPING\n"
    "SDESC\n"
    "First line.\n"
    "  indented second line\n"
    "EDESC\n";

// The loaded configuration and the configured file name are shared by the whole process. Each test
// therefore gets its own directory and file, and both shared parts are reset afterwards so nothing
// carries over into the next test.
class TrapconfTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("trapconf");
        file_ = dir_ + "/trapd.conf";
        qztest::writeFile(file_, kConf);
        // This names the file without loading it; the tests call read_trapspec_file themselves.
        QZtrapconfSetFile(file_.c_str());
    }
    void TearDown() override {
        QZtrapconfFree();
        QZtrapconfSetFile(nullptr);
    }
    std::string dir_, file_;
};

// Enterprise and community are copied without a terminator; elen and clen say where they end.
// Variables are left at zero for the caller to set. The time 55 and the community pub turn up
// again in the expected texts. The enterprise must fit the fixed array in the trap.
snmp_trap_infoEMS makeTrap(std::vector<ObjectID> ent, int generic, int specific, const char* agent) {
    snmp_trap_infoEMS t{};
    std::memcpy(t.enterprise, ent.data(), ent.size() * sizeof(ObjectID));
    t.elen = int(ent.size());
    t.generic = generic;
    t.specific = specific;
    inet_pton(AF_INET, agent, &t.agent);
    std::memcpy(t.community, "pub", 3);
    t.clen = 3;
    t.time = 55;
    return t;
}

}  // namespace

TEST_F(TrapconfTest, WriteThenReadGivesTheSameConfigurationAndFile) {
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err)) << err;
    TrapdConfLock* lock = lockTrapdConfFile(&err);
    ASSERT_NE(nullptr, lock) << err;

    // What the trap tools do: a new enterprise and a format with everything.
    const ObjectID ent[] = {1, 3, 6, 1, 4, 1, 777, 2};
    enterprise_info* e = insert_enterprise(ent, 8, "new corp");
    ASSERT_NE(nullptr, e);
    char* nodes[] = {const_cast<char*>("hostA"), const_cast<char*>("hostB")};
    char* names[] = {const_cast<char*>("s1"), const_cast<char*>("s2")};
    char* values[] = {const_cast<char*>("v one"), const_cast<char*>("v2")};
    std::string longLabel(45, 'L');
    // The specific number 4000000000 is above 2147483647, the largest signed 32-bit value, so it
    // survives the round trip only if it is written and read as unsigned. The 45-letter label is
    // cut to 39 on insertion, and later look-ups must use the cut form.
    trap_info* t = insertMallocTrapRecord(e, longLabel.c_str(), 6, 4000000000u, nodes, 2, 3, 'T',
                                          "fmt $1", "cmd", "disp", "line1\nline2", 5, 1, 0,
                                          "CLS", 2, names, values);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(std::string(39, 'L'), t->label);
    // Category 3 has no line in the sample file, so finding it after the reload proves that the
    // name went through the written file.
    std::strcpy(EMScategories[3], "Configuration");
    ASSERT_EQ(0, write_trapspec_file(lock));
    std::string first = qztest::readFile(file_);

    QZtrapconfFree();
    // The names are wiped by hand so that one left in memory cannot pass for one read back from
    // the file.
    std::memset(EMScategories, 0, sizeof EMScategories);
    ASSERT_EQ(0, read_trapspec_file(&err)) << err;
    EXPECT_STREQ("Configuration", EMScategories[3]);
    EXPECT_STREQ("Status", EMScategories[2]);
    EXPECT_EQ(0, EMScategories[4][0]);

    enterprise_info* found = nullptr;
    // gtest takes both sides by reference, so found is compared after the call has filled it in.
    // The returned pointer and the output parameter must agree.
    ASSERT_EQ(find_enterprise(ent, 8, &found), found);
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ("new corp", found->name);
    trap_info* back = nullptr;
    enterprise_info* owner = nullptr;
    ASSERT_EQ(0, nameToTrapAndEnterprise(std::string(39, 'L').c_str(), &back, &owner));
    EXPECT_EQ(found, owner);
    EXPECT_EQ(6, back->generic);
    EXPECT_EQ(4000000000u, back->specific);
    EXPECT_EQ(3, back->category);
    EXPECT_EQ('T', back->source);
    EXPECT_EQ(5, back->severity);
    EXPECT_EQ(1, back->status_type);
    ASSERT_EQ(2, back->node_count);
    EXPECT_STREQ("hostB", back->nodes[1]);
    EXPECT_STREQ("fmt $1", back->format);
    EXPECT_STREQ("cmd", back->command);
    EXPECT_STREQ("disp", back->display);
    EXPECT_STREQ("line1\nline2", back->description);
    EXPECT_STREQ("CLS", back->event_class);
    ASSERT_EQ(2, back->slot_count);
    EXPECT_STREQ("s1", back->slot_names[0]);
    EXPECT_STREQ("v one", back->slot_values[0]);

    trap_info* node = nameToExactTrap("acmeOnNode");
    ASSERT_NE(nullptr, node);
    // Words after the last number of a format line are kept as they stand. Description lines are
    // joined by newlines with their indentation kept and none added at the end, and a slot's value
    // is everything after its name.
    EXPECT_STREQ("keep these words", node->extra);
    EXPECT_STREQ("First line.\n  indented second line", node->description);
    EXPECT_STREQ("$1 and more", node->slot_values[0]);

    // A second write of what was read changes nothing, comments included.
    ASSERT_EQ(0, write_trapspec_file(lock));
    // The same lock serves both writes. Equal bytes mean that order, spacing and comments settle
    // after one write, so repeated saves do not keep altering the file.
    EXPECT_EQ(first, qztest::readFile(file_));
    EXPECT_EQ(0u, first.find("# site trap formats\n# kept across writes\n"));

    // Deleting by numbers and by label.
    EXPECT_EQ(0, delete_trap_record(found, 6, 4000000000u));
    // The record is already gone, and a second delete reports that with -1 instead of passing as
    // success.
    EXPECT_EQ(-1, delete_trap_record(found, 6, 4000000000u));
    EXPECT_EQ(0, deleteTrapRecord("acmeAny"));
    EXPECT_EQ(-1, deleteTrapRecord("acmeAny"));
    EXPECT_EQ(nullptr, nameToExactTrap("acmeAny"));
    unlockTrapdConfFile(lock);
}

// Whatever a caller put into memory, the file is replaced only by one the
// reader takes back as the same configuration.
TEST_F(TrapconfTest, AWriteTheReaderWouldNotTakeBackLeavesTheFile) {
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err)) << err;
    TrapdConfLock* lock = lockTrapdConfFile(&err);
    ASSERT_NE(nullptr, lock) << err;
    const std::string before = qztest::readFile(file_);
    enterprise_info* e = enterprise_list_head;
    ASSERT_NE(nullptr, e);
    // One slot name that starts with the comment sign; the other cases pass no slots, and their
    // slot count is then 0 although the value array is still handed over.
    char* hashSlot[] = {const_cast<char*>("#slot")};
    char* value[] = {const_cast<char*>("v")};
    struct Bad {
        const char* what;
        const char* label;
        int generic;
        char** slots;
    } bad[] = {
        {"a generic number it refuses", "genericTrap", 99, nullptr},
        {"a label it takes for a comment", "#hidden", 6, nullptr},
        {"a label it takes for a keyword", "VERSION", 6, nullptr},
        {"a slot name it takes for a comment", "slotted", 6, hashSlot},
    };
    // Each round adds one record that memory accepts but the file format cannot carry, expects the
    // write to be refused, and takes the record out again.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        trap_info* t = insertMallocTrapRecord(e, b.label, b.generic, 44, nullptr, 0, 2, 'a', "f",
                                              "", "", "", 1, 0, 0, "cls", b.slots ? 1 : 0,
                                              b.slots, value);
        ASSERT_NE(nullptr, t);
        // The refusal is -3, distinct from the -2 given for a missing or wrong lock, and the
        // reason is left in QZtrapconfLastError.
        EXPECT_EQ(-3, write_trapspec_file(lock));
        EXPECT_STRNE("", QZtrapconfLastError());
        EXPECT_EQ(before, qztest::readFile(file_));
        glob_t g{};
        // The pattern matches the file's name followed by a dot and exactly six characters, so
        // trapd.conf itself does not count.
        EXPECT_EQ(GLOB_NOMATCH, glob((file_ + ".??????").c_str(), 0, nullptr, &g));  // nothing left aside
        globfree(&g);
        // Without this removal the next case would be refused because of this record, and the
        // final write could not succeed.
        EXPECT_EQ(0, deleteTrapRecord(b.label));
    }
    // With the bad records gone the same lock still permits a write: a refused write does not use
    // the lock up.
    EXPECT_EQ(0, write_trapspec_file(lock));
    EXPECT_EQ(0, QZtrapconfCheckFile(file_.c_str(), &err)) << err;
    unlockTrapdConfFile(lock);
}

TEST_F(TrapconfTest, TheLockExcludesASecondWriter) {
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err));
    TrapdConfLock* first = lockTrapdConfFile(&err);
    ASSERT_NE(nullptr, first) << err;
    // POSIX record locks do not conflict within one process, so a lock resting on those alone
    // would be granted here. Two writers in one program have to be kept apart too.
    EXPECT_EQ(nullptr, lockTrapdConfFile(&err));  // even from the same process
    EXPECT_NE(nullptr, std::strstr(err, "another process")) << err;
    EXPECT_EQ(-2, write_trapspec_file(nullptr));

    // A lock of another file does not permit writing this one.
    std::string other = dir_ + "/other.conf";
    // The lock is taken for whichever file is configured at that moment. Switching the name,
    // locking and switching back gives a valid lock that belongs to another file, and the write
    // answers -2 just as it does for no lock at all.
    QZtrapconfSetFile(other.c_str());
    TrapdConfLock* otherLock = lockTrapdConfFile(&err);
    ASSERT_NE(nullptr, otherLock) << err;
    QZtrapconfSetFile(file_.c_str());
    EXPECT_EQ(-2, write_trapspec_file(otherLock));
    unlockTrapdConfFile(otherLock);

    unlockTrapdConfFile(first);
    // Taking the lock once more shows that releasing the first one really freed it, and that the
    // refused attempt in between left nothing held.
    TrapdConfLock* again = lockTrapdConfFile(&err);
    EXPECT_NE(nullptr, again) << err;
    unlockTrapdConfFile(again);
}

TEST_F(TrapconfTest, ABadFileKeepsWhatWasLoaded) {
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err));
    // Each text breaks one rule. The numbers sit just past their bounds or well within sight of
    // them: generic 7 where 6 is accepted elsewhere, category 64 as too far. The unterminated
    // blocks can be noticed only at the end of the file.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"format line with a bad oid", "x {1.3.a} 6 1 2 a 1 0\n"},
        {"generic out of range", "x {1.3.6} 7 1 2 a 1 0\n"},
        {"category out of range", "CATEGORY 64 \"too far\"\n"},
        {"unquoted category", "CATEGORY 3 Faults\n"},
        {"body line before any format", "FORMAT orphan\n"},
        {"unterminated description", "x {1.3.6} 6 1 2 a 1 0\nSDESC\ntext\n"},
        {"unterminated slots", "x {1.3.6} 6 1 2 a 1 0\nBEGIN_SLOT_MAPPING\na b\n"},
        {"two-letter source", "x {1.3.6} 6 1 2 ab 1 0\n"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.first);
        qztest::writeFile(file_, b.second);
        // A file that was opened but does not parse gives -2 and a message naming the line; the
        // missing file further down gives -1.
        EXPECT_EQ(-2, read_trapspec_file(&err));
        EXPECT_NE(nullptr, std::strstr(err, "line")) << err;
        // linkDown and Status come from the sample file loaded first. Both still being there shows
        // that a failed read replaces neither formats nor categories.
        EXPECT_NE(nullptr, nameToExactTrap("linkDown"));
        EXPECT_STREQ("Status", EMScategories[2]);
    }
    ::unlink(file_.c_str());
    EXPECT_EQ(-1, read_trapspec_file(&err));
    EXPECT_NE(nullptr, nameToExactTrap("linkDown"));
}

// A daemon reads a changed file on a thread of its own while its loop keeps
// classifying with the formats in memory, then installs what was read.
TEST_F(TrapconfTest, AFileReadAsideChangesNothingUntilInstalled) {
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err));
    const std::string other = dir_ + "/other.conf";
    qztest::writeFile(other, "VERSION 1\nCATEGORY 5 \"Diagnosis\"\n"
                             "acmeNew {1.3.6.1.4.1.4242} 6 5 5 Q 4 0\nFORMAT new five\n");
    // One trap tells the two configurations apart: the loaded file puts it in category 7 through
    // acmeAny, the other file in category 5 through acmeNew.
    snmp_trap_infoEMS five = makeTrap({1, 3, 6, 1, 4, 1, 4242}, 6, 5, "10.0.0.1");
    char text[QZTC_FORMAT_TEXT];

    std::string why;
    QZtrapconfRead* read = nullptr;
    // Starts at a value that neither configuration yields for this trap, so the check for 7 cannot
    // pass by accident.
    int during = -2;
    std::thread reader([&] { read = QZtrapconfReadFile(other.c_str(), &why); });
    // Classifying overlaps with the read as the scheduler allows, and the last result is the one
    // checked after the join. The variables read and why belong to the reader thread until then.
    for (int i = 0; i < 200; ++i) during = trp_format(1, &five, text, nullptr, nullptr, 0);
    reader.join();
    ASSERT_NE(nullptr, read) << why;
    EXPECT_EQ(7, during);
    // The read is complete by now, yet category 7 still comes back: finishing a read does not
    // switch configurations.
    EXPECT_EQ(7, trp_format(1, &five, text, nullptr, nullptr, 0));
    EXPECT_NE(nullptr, nameToExactTrap("linkDown"));
    EXPECT_STREQ(file_.c_str(), QZtrapconfFile());

    // Installing hands the read over, so it is not discarded afterwards. The switch is whole and
    // not a merge: the trap moves from 7 to 5, linkDown is gone, and category 2 is empty again.
    QZtrapconfInstall(read);
    EXPECT_EQ(5, trp_format(1, &five, text, nullptr, nullptr, 0));
    EXPECT_STREQ("new five", text);
    EXPECT_EQ(nullptr, nameToExactTrap("linkDown"));
    EXPECT_STREQ("Diagnosis", EMScategories[5]);
    EXPECT_STREQ("", EMScategories[2]);

    // A file that does not read names itself and its line, from the thread
    // that read it; what is loaded stays.
    struct Bad {
        std::string content;  // empty: no such file
        std::string why;
    } bad[] = {
        {"VERSION 1\nx {1.3.6} 6 1 2 ab 1 0\n", other + " line 2: "},
        {"", "Cannot read " + dir_ + "/none.conf: "},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.why);
        std::string path = other;
        if (b.content.empty()) path = dir_ + "/none.conf";
        else qztest::writeFile(other, b.content);
        // Thread and join sit in one statement, so the captured variables outlive the thread. The
        // message comes back through the caller's own string, which keeps it tied to the read that
        // failed.
        std::thread([&] { read = QZtrapconfReadFile(path.c_str(), &why); }).join();
        EXPECT_EQ(nullptr, read);
        // The expected text must stand at the very start of the message; what follows it is left
        // open.
        EXPECT_EQ(0u, why.find(b.why)) << why;
        EXPECT_EQ(5, trp_format(1, &five, text, nullptr, nullptr, 0));
    }
    // One read and never installed is freed whole (the leak checker sees).
    qztest::writeFile(other, kConf);
    // A good file this time, so there is something to discard. The trap still gives 5 afterwards,
    // which shows that discarding leaves the installed configuration alone.
    read = QZtrapconfReadFile(other.c_str(), &why);
    ASSERT_NE(nullptr, read) << why;
    QZtrapconfDiscard(read);
    EXPECT_EQ(5, trp_format(1, &five, text, nullptr, nullptr, 0));
}

TEST_F(TrapconfTest, TrapsFindTheirFormatCategoryAndText) {
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err)) << err;
    std::vector<SnmpVarBindEMS> vars(3);
    vars[0].type = 0x04;
    std::memcpy(vars[0].val.string, "eth0", 4);
    vars[0].val_len = 4;
    vars[1].type = 0x02;
    vars[1].val.integer = -7;
    vars[1].val_len = 1;
    vars[2].type = 0x40;
    const uint8_t ip[4] = {10, 1, 2, 3};
    std::memcpy(vars[2].val.string, ip, 4);
    vars[2].val_len = 4;

    // A null label means that no format may match, and a null text that the text is not checked.
    // In the acmeAny text $# gives 3, $E the enterprise numbers, $e its name, $G/$S 6/5, $T 55, $C
    // pub and $N the label. $$ yields a single dollar sign, so $$3 becomes $3, and the unknown $Q
    // stays as written.
    struct Case {
        const char* what;
        std::vector<ObjectID> ent;
        int generic, specific;
        const char* agent;
        int category;        // -1: no format
        const char* label;
        const char* text;
    } cases[] = {
        {"generic trap of any enterprise", {1, 3, 6, 1, 4, 1, 9}, 2, 0, "10.0.0.1", 2, "linkDown",
         "Agent 10.0.0.1 interface eth0 down"},
        {"exact enterprise", {1, 3, 6, 1, 4, 1, 4242}, 6, 5, "10.0.0.1", 7, "acmeAny",
         "acme five: eth0 -7 10.1.2.3; 3 vars, 1.3.6.1.4.1.4242 (acme) 6/5 at 55 from pub as "
         "acmeAny costs $3 $Q"},
        {"enterprise below a known one", {1, 3, 6, 1, 4, 1, 4242, 8, 1}, 6, 5, "10.0.0.1", 7,
         "acmeAny", nullptr},
        {"format limited to another node", {1, 3, 6, 1, 4, 1, 4242, 1}, 6, 9, "10.0.0.1", -1,
         nullptr, ""},
        {"format limited to this node", {1, 3, 6, 1, 4, 1, 4242, 1}, 6, 9, "10.0.0.9", 2,
         "acmeOnNode", "only for 10.0.0.9"},
        {"unknown specific", {1, 3, 6, 1, 4, 1, 4242}, 6, 6, "10.0.0.1", -1, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snmp_trap_infoEMS t = makeTrap(c.ent, c.generic, c.specific, c.agent);
        t.vars = 3;
        // Filled with z so that a text left unwritten or unterminated cannot look like the
        // expected one, the empty text included.
        std::vector<char> text(QZTC_FORMAT_TEXT, 'z');
        // 99 is a marker: a trap without a format must set the index to -1, not leave it as it
        // was.
        int index = 99;
        EXPECT_EQ(c.category, trp_format(3, &t, text.data(), vars.data(), &index, 1));
        if (c.text) {
            EXPECT_STREQ(c.text, text.data());
        }
        trap_info* entry = nullptr;
        enterprise_info* other = nullptr;
        if (!c.label) {
            EXPECT_EQ(-1, index);
            continue;
        }
        // The index from trp_format leads the look-up back to the same entry. The enterprise
        // returned is the entry's own, so for 4242.8.1 it is 4242 and not the one in the trap.
        ASSERT_EQ(1, find_trap_format(t.enterprise, t.elen, t.generic, t.specific, &entry, &other,
                                      index));
        EXPECT_STREQ(c.label, entry->label);
        EXPECT_EQ(entry->enterprise, other);
    }
}

TEST_F(TrapconfTest, AFormatTextNeverOverrunsItsBuffer) {
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err));
    const ObjectID ent[] = {1, 3, 6, 1, 4, 1, 4242};
    enterprise_info* e = find_enterprise(ent, 7, nullptr);
    ASSERT_NE(nullptr, e);
    std::string fmt;
    // The loop gives 300 references to the first variable, each standing for QZE_MAX_VALUE
    // letters, far more than the text buffer takes.
    for (int i = 0; i < 100; ++i) fmt += "$1$1$1";
    // Command, display, description and event class may be null when a record has none.
    ASSERT_NE(nullptr, insertMallocTrapRecord(e, "big", 6, 77, nullptr, 0, 1, 'x', fmt.c_str(),
                                              nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0,
                                              nullptr, nullptr));
    SnmpVarBindEMS v{};
    v.type = 0x04;
    std::memset(v.val.string, 'q', QZE_MAX_VALUE);
    v.val_len = QZE_MAX_VALUE;
    snmp_trap_infoEMS t = makeTrap({1, 3, 6, 1, 4, 1, 4242}, 6, 77, "10.0.0.1");
    t.vars = 1;
    // The 64 extra bytes are a guard: the function is told nothing of them and must stop at
    // QZTC_FORMAT_TEXT, the terminator included.
    std::vector<char> text(QZTC_FORMAT_TEXT + 64, '#');
    ASSERT_EQ(1, trp_format(3, &t, text.data(), &v, nullptr, 1));
    EXPECT_EQ(size_t(QZTC_FORMAT_TEXT - 1), std::strlen(text.data()));
    EXPECT_EQ('#', text[QZTC_FORMAT_TEXT]);
}

// The fixture is not needed here, as the letter is worked out from the trap and the format passed
// in, with no file loaded.
TEST(TrapSourceLetter, OwnEventsTakeTheirLetterFromTheSourceNumber) {
    struct Case {
        int nvars;
        int type;
        int value;
        // Numbers 1, 14 and 21 give A, a and o. Both 0 and 22 lie outside the known sources and
        // fall back to d, as do a trap with four variables and a first variable that is not an
        // integer.
        char letter;
    } cases[] = {
        {5, 0x02, 1, 'A'}, {5, 0x02, 14, 'a'}, {5, 0x02, 21, 'o'}, {5, 0x02, 0, 'd'},
        {5, 0x02, 22, 'd'}, {4, 0x02, 3, 'd'}, {5, 0x04, 3, 'd'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        snmp_trap_infoEMS t{};
        std::memcpy(t.enterprise, QZ_EVENT_ENTERPRISE, sizeof QZ_EVENT_ENTERPRISE);
        t.elen = QZ_EVENT_ENTERPRISE_LEN;
        t.generic = 6;
        t.vars = c.nvars;
        // Five variables are present even in the case that announces four, so that fallback
        // follows from the count in the trap and not from the size of the array.
        std::vector<SnmpVarBindEMS> v(5);
        v[0].type = c.type;
        v[0].val.integer = c.value;
        EXPECT_EQ(c.letter, QZtrapSourceLetter(&t, v.data(), nullptr));
    }
    // Other enterprises keep the letter of their format.
    snmp_trap_infoEMS t{};
    // The enterprise length is zero here, so the trap does not count as an own event. The
    // variables can then be null, and the letter comes from the format.
    t.generic = 6;
    trap_info f{};
    f.source = 'N';
    EXPECT_EQ('N', QZtrapSourceLetter(&t, nullptr, &f));
}
