// The registration database as its owner writes it: the header kept true by
// every change, deletions in place, lines that cannot be written refused
// before anything is, a file left torn by a killed writer mended on open, and
// an index that follows changes made by another writer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "orsfrw.h"
#include "orsstreamsum.h"
#include "qztest.h"

namespace {

// The gid that SetUp binds to the group name qz, so the ownership checks can compare st_gid with a
// fixed number whatever groups the machine itself has.
const unsigned kQzGid = 4242;

// Gives each test a directory of its own with the database path in it. No database exists when a
// test body starts: the test either writes one by hand with write() or lets the first ORSfrw on
// the path create it.
class OrsDb : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid)) << "the test runs in its own namespaces";
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/orsdbXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
        path_ = dir_ + "/qzors";
    }
    // gtest runs TearDown even when an ASSERT in SetUp has failed. dir_ is then still empty, and
    // rm -rf without an operand removes nothing.
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    // Reads the bytes straight from the path, past any object that has the database open, so a
    // test sees what is really in the file. A file that cannot be opened gives an empty string.
    std::string read() const {
        std::ifstream f(path_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Truncates and refills the file under the same inode, so a writer that already has it open
    // goes on looking at the same file with other contents. Replacing the file by a new inode is
    // done with rename() in the tests that need it. The stream is closed on return, so the bytes
    // are there for the next reader.
    void write(const std::string& text) const {
        std::ofstream f(path_, std::ios::binary | std::ios::trunc);
        f << text;
    }
    // The password stays empty and the time is no part of an entry. Two calls with the same
    // arguments therefore give the same nine fields, which is what DeleteLine and Conflict go by.
    static QZsOrsEntry entry(const std::string& instance, const std::string& agent = "AGENT",
                             const std::string& host = "hostA") {
        QZsOrsEntry e;
        e.objectClass = "1.2.3";
        e.objectInstance = instance;
        e.operations = "YYNNNNNNNNY";
        e.stack = "QZs_ACMOT";
        e.qos = "QZs_CMOT_TCP";
        e.agent = agent;
        e.targetHost = "target";
        e.hostName = host;
        return e;
    }
    // Tests cut and patch the result by position: the status is at 0, a colon at 1, the time's
    // eight digits at 2 to 9, then the colon at 10 that opens the rest. Every field ends in a
    // colon, the last one directly before the line end, which makes eleven colons in a line.
    static std::string line(char status, const std::string& time, const QZsOrsEntry& e) {
        std::string out;
        int err = 0;
        EXPECT_TRUE(ORSfrw::FormatLine(status, time, e, &out, &err));
        return out;
    }
    std::string header() const { return read().substr(0, ORS_HEADER_LEN); }

    std::string dir_, path_;
};

TEST_F(OrsDb, NewFileGetsEmptyHeaderGroupReadableOnly) {
    {
        ORSfrw db(path_.c_str());
        ASSERT_TRUE(db.IsOpen());
    }
    // 4 + 8 + 8 + 256 characters of fields, four colons and the line end make 281 bytes. The sum
    // is at 0, the collection time at 5, the modification time at 14 and the owner, padded with
    // spaces, at 23. Other tests cut the header at these offsets.
    EXPECT_EQ("0000:00000000:00000000:" + std::string(256, ' ') + ":\n", read());
    struct stat st {};
    ASSERT_EQ(0, stat(path_.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777) << "the file holds passwords";
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(kQzGid, st.st_gid) << "readable by the station's group";
}

// The header's modification time is the greatest time written so far, not the latest one given:
// 5e000010 followed by 5e000001 stays 5e000010. The rows with ffffffff fail if the times are
// compared as signed numbers, where it would be -1 and lose to 00000001.
TEST_F(OrsDb, ModificationTimeOnlyGrows) {
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"5e000010", "5e000001", "5e000010"},
        {"5e000001", "5e000010", "5e000010"},
        {"00000001", "ffffffff", "ffffffff"},  // compared unsigned
        {"ffffffff", "7fffffff", "ffffffff"},
    };
    for (const Case& c : cases) {
        // Each case needs a header that starts at zero, otherwise the ffffffff of the third row
        // would decide the fourth. In the first round there is nothing to remove and the failure
        // is ignored.
        unlink(path_.c_str());
        ORSfrw db(path_.c_str());
        ASSERT_EQ(0, db.AddEntry(c.first, entry("a=1")));
        ASSERT_EQ(0, db.AddEntry(c.second, entry("a=2")));
        std::string mod;
        ASSERT_EQ(0, db.GetGlobalInfo(nullptr, nullptr, &mod, nullptr));
        EXPECT_EQ(c.expected, mod) << c.first << " then " << c.second;
    }
}

// A deletion overwrites the status and the time and nothing else: "0:5e000002" becomes
// "1:5e000009", ten bytes for ten, so no line after it moves. Deleted lines add nothing to the
// sum, which is why it returns to the value it had before the line was added.
TEST_F(OrsDb, DeleteKeepsLineLengthAndRestoresSum) {
    ORSfrw db(path_.c_str());
    ASSERT_EQ(0, db.AddEntry("5e000001", entry("keep=1")));
    std::string before;
    ASSERT_EQ(0, db.GetGlobalInfo(&before, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, db.AddEntry("5e000002", entry("go=1")));
    std::string after;
    ASSERT_EQ(0, db.GetGlobalInfo(&after, nullptr, nullptr, nullptr));
    EXPECT_NE(before, after) << "every line changes the sum";
    size_t size = read().size();
    ASSERT_EQ(0, db.DeleteLine(line('0', "5e000002", entry("go=1")), "5e000009"));
    std::string sum, mod;
    ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, &mod, nullptr));
    EXPECT_EQ(before, sum);
    EXPECT_EQ("5e000009", mod);
    EXPECT_EQ(size, read().size());
    EXPECT_NE(std::string::npos, read().find(line('1', "5e000009", entry("go=1"))));
    // GetGlobalInfo gives the sum stored in the header, CsumFile computes it from the lines.
    // Comparing the two is how these tests show that a change kept the header in step.
    EXPECT_EQ(sum, std::string(db.CsumFile().c_str()));
}

// The status and time of the line passed in do not select the entry. Here the entry was added at
// 5e000001 and is deleted through a line that says 5e0000aa; with no separate deletion time given,
// that time is the one written into the file.
TEST_F(OrsDb, DeleteLineFindsLiveEntryByItsFields) {
    ORSfrw db(path_.c_str());
    ASSERT_EQ(0, db.AddEntry("5e000001", entry("x=1")));
    // A deletion line (status '1', its own time) deletes with that time.
    ASSERT_EQ(0, db.DeleteLine(line('1', "5e0000aa", entry("x=1")), nullptr));
    EXPECT_NE(std::string::npos, read().find(line('1', "5e0000aa", entry("x=1"))));
    // Only a deleted entry matches now.
    EXPECT_EQ(ORS_NOT_FOUND, db.DeleteLine(line('0', "5e000001", entry("x=1")), nullptr));
    // An entry that was never there gets the same answer as one already deleted, also when a
    // deletion time is given.
    EXPECT_EQ(ORS_NOT_FOUND, db.DeleteLine(line('0', "5e000001", entry("never=1")), "5e000003"));
}

// With the check on, AddLine refuses a line that is already there with the same time. The same
// nine fields at 5e000002 are accepted, so two live lines for one entry can exist. With the check
// off even the identical line goes in again. Conflict and CreateEntry are stricter: they go by the
// fields alone.
TEST_F(OrsDb, AddLineDuplicateCheckIsExact) {
    ORSfrw db(path_.c_str());
    std::string l = line('0', "5e000001", entry("d=1"));
    ASSERT_EQ(0, db.AddLine(l, true));
    std::string file = read();
    EXPECT_EQ(ORS_DUPLICATE, db.AddLine(l, true));
    EXPECT_EQ(file, read()) << "a refused line changes nothing";
    EXPECT_EQ(0, db.AddLine(line('0', "5e000002", entry("d=1")), true));
    EXPECT_EQ(0, db.AddLine(l, false));
}

TEST_F(OrsDb, LineLengthLimitAndFieldsThatWouldBreakTheLine) {
    ORSfrw db(path_.c_str());
    // Ten fields of 3412 characters in all (the time's eight among them) fit.
    auto sized = [](size_t total) {
        QZsOrsEntry e = entry("i");
        // The password is the one field left empty, so it takes up whatever is missing from the
        // total. The total must not be below the fixed part: the subtraction is unsigned and would
        // wrap to a huge length.
        size_t fixed = 8 + e.objectClass.size() + e.objectInstance.size() + e.operations.size() + e.stack.size() +
                       e.qos.size() + e.agent.size() + e.targetHost.size() + e.hostName.size();
        e.password = std::string(total - fixed, 'p');
        return e;
    };
    // The two sized rows stand on either side of the limit. The row with a NUL passes the length 5
    // explicitly; built from the bare literal, the string would end at the NUL and become the
    // valid host "ho".
    struct Case {
        const char* what;
        QZsOrsEntry e;
        int rc;
    } cases[] = {
        {"3412 characters", sized(3412), 0},
        {"3413 characters", sized(3413), ORS_TOO_LONG},
        {"colon in the instance", entry("a:b"), ORS_BAD_ARG},
        {"line end in the agent", entry("a=1", "AG\nENT"), ORS_BAD_ARG},
        {"return in the host", entry("a=1", "AGENT", "ho\rst"), ORS_BAD_ARG},
        {"NUL in the host", entry("a=1", "AGENT", std::string("ho\0st", 5)), ORS_BAD_ARG},
    };
    for (const Case& c : cases) {
        std::string file = read();
        EXPECT_EQ(c.rc, db.AddEntry("5e000001", c.e)) << c.what;
        // CreateEntry is tried on the refused rows alone. The row that fits has just been added,
        // so creating it would be answered as a duplicate and would say nothing about the length.
        if (c.rc) {
            EXPECT_EQ(file, read()) << c.what;
            EXPECT_EQ(c.rc, db.CreateEntry(c.e, nullptr)) << c.what;
        }
    }
    QZsOrsEntry colonInPassword = entry("p=1");
    colonInPassword.password = "se:cret";
    EXPECT_EQ(ORS_BAD_ARG, db.CreateEntry(colonInPassword, nullptr));
    EXPECT_EQ(ORS_BAD_ARG, db.AddEntry("5e00001", entry("t=1"))) << "a time of seven digits";
}

// An owner can be claimed when there is none or when the same name claims again; another name gets
// ORS_DUPLICATE. SetGCTime refuses a time of seven digits before it touches the header.
TEST_F(OrsDb, HeaderFieldsAndOwnership) {
    ORSfrw db(path_.c_str());
    std::string h = header();
    EXPECT_EQ(ORS_BAD_ARG, db.SetGCTime("5e00001"));
    EXPECT_EQ(h, header());
    EXPECT_EQ(0, db.SetGCTime("5e000777"));
    std::string gc;
    ASSERT_EQ(0, db.GetGlobalInfo(nullptr, &gc, nullptr, nullptr));
    EXPECT_EQ("5e000777", gc);

    // One character more than the 256 the owner's field holds.
    EXPECT_EQ(ORS_BAD_ARG, db.ClaimOwner(std::string(257, 'n')));
    EXPECT_EQ(0, db.ClaimOwner("nodeA"));
    EXPECT_EQ(0, db.ClaimOwner("nodeA"));
    EXPECT_EQ(ORS_DUPLICATE, db.ClaimOwner("nodeB"));
    EXPECT_STREQ("nodeA", db.MasterName());
    // No line was ever added, so the header alone makes up the file: owner and time are written
    // over it in place, never appended.
    EXPECT_EQ(ORS_HEADER_LEN, static_cast<int>(read().size()));

    // The claim is held in the file and not in the object that made it, so a second writer on the
    // same path is refused as well.
    ORSfrw other(path_.c_str());
    EXPECT_EQ(ORS_DUPLICATE, other.ClaimOwner("nodeB"));
}

// The checksum is computed a second time by a separate Python program. The tests that compare
// header and CsumFile would not notice a wrong sum if both came from the same mistaken
// calculation; this one would.
TEST_F(OrsDb, IndependentReaderAgreesWithCsumFile) {
    {
        ORSfrw db(path_.c_str());
        // 10 + i runs from 10 to 49, so the times always have the eight digits AddEntry insists
        // on.
        for (int i = 0; i < 40; i++) ASSERT_EQ(0, db.AddEntry("5e0000" + std::to_string(10 + i), entry("n=" + std::to_string(i))));
        for (int i = 0; i < 40; i += 3)
            ASSERT_EQ(0, db.DeleteLine(line('0', "5e000000", entry("n=" + std::to_string(i))), "5e0000ff"));
        // The deletions hit i = 0, 3, ..., 39, which is 14 of the 40 entries and leaves 26. They
        // name the time 5e000000, which none of the entries has; the fields find them.
        ASSERT_EQ(26u, db.LiveCount());
    }
    ORSf reader(path_.c_str());
    ASSERT_TRUE(reader.IsOpen());
    std::string sum;
    ASSERT_EQ(0, reader.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
    // ORS_PY_READER is a string literal joined with its neighbours at compile time. The script's
    // line has to hold the header's sum, the sum it computed and the number of live entries.
    FILE* p = popen(("python3 " ORS_PY_READER " " + path_).c_str(), "r");
    ASSERT_NE(nullptr, p);
    char out[128] = {};
    ASSERT_NE(nullptr, fgets(out, sizeof out, p));
    ASSERT_EQ(0, pclose(p));
    EXPECT_EQ(sum + " " + reader.CsumFile().c_str() + " 26\n", std::string(out));
}

// It is the Repair() call that mends, not the constructor: on a file just opened it still returns
// 1 where something was wrong. 0 means that nothing had to be changed.
TEST_F(OrsDb, TornFilesAreMendedOnOpen) {
    std::string h = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    std::string a = line('0', "5e000001", entry("a=1"));
    std::string b = line('0', "5e000002", entry("b=1"));
    std::string dead = line('1', "5e000003", entry("c=1"));
    // Three of the files start out empty here because they need a header whose sum is right, and
    // that has to be taken from a file the writer itself made. They are filled in below, along
    // with the live count of the first.
    struct Case {
        const char* what;
        std::string file;
        int rc;
        size_t live;
    } cases[] = {
        {"clean", "", 0, 0},
        {"line written, header not", h + a, 1, 1},
        {"half a line at the end", "", 1, 1},
        {"deleted line, header not", "", 1, 1},
    };
    // The clean file is one whose header agrees.
    {
        unlink(path_.c_str());
        ORSfrw db(path_.c_str());
        db.AddEntry("5e000001", entry("a=1"));
        cases[0].file = read();
        cases[0].live = 1;
    }
    // The first 20 bytes of a line hold no line end, as if the writer had died during the append.
    // The header was not changed yet, so cutting those bytes off is enough to make it true again.
    cases[2].file = cases[0].file + b.substr(0, 20);
    cases[3].file = cases[0].file.substr(0, ORS_HEADER_LEN) + a + dead;
    // A deleted line does not count in the sum, so the header taken over from the clean file would
    // still carry the right one. Overwriting its four characters makes the header disagree with
    // the lines.
    cases[3].file.replace(0, 4, "dead");
    for (const Case& c : cases) {
        write(c.file);
        ORSfrw db(path_.c_str());
        ASSERT_TRUE(db.IsOpen()) << c.what;
        EXPECT_EQ(c.rc, db.Repair()) << c.what;
        EXPECT_EQ(c.live, db.LiveCount()) << c.what;
        std::string sum;
        ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
        EXPECT_EQ(sum, std::string(db.CsumFile().c_str())) << c.what;
        EXPECT_EQ('\n', read().back()) << c.what;
        EXPECT_EQ(0, db.Repair()) << c.what << ": a mended file needs nothing more";
        // Appending after a cut line starts a line of its own.
        EXPECT_EQ(0, db.AddEntry("5e000010", entry("z=1"))) << c.what;
        // QZsOrsRead is the other reader of the format. Were the new line glued to the remains of
        // the cut one, it would find a line that is no entry, and skipped would not be 0.
        QZsOrsFile parsed;
        ASSERT_EQ(0, QZsOrsRead(path_.c_str(), &parsed));
        EXPECT_EQ(0, parsed.skipped) << c.what;
    }
}

// Both objects are open for the whole test and each keeps an index of its own. Before it answers
// or changes something, a writer must notice that the file has moved on since it last looked,
// whether by an append, a deletion in place or another file under the same name.
TEST_F(OrsDb, WritersInTwoObjectsSeeEachOthersChanges) {
    ORSfrw a(path_.c_str());
    ORSfrw b(path_.c_str());
    ASSERT_EQ(0, a.CreateEntry(entry("s=1"), nullptr));
    EXPECT_EQ(ORS_DUPLICATE, b.CreateEntry(entry("s=1"), nullptr)) << "b's index follows a's append";
    EXPECT_EQ(ORS_DUPLICATE, b.Conflict(entry("s=1")));
    // CreateEntry was given no time, so the line here carries a made-up one. It still finds the
    // entry, as only the fields count.
    ASSERT_EQ(0, b.DeleteLine(line('0', "5e000001", entry("s=1")), "5e000002"));
    EXPECT_EQ(0, a.Conflict(entry("s=1")));
    EXPECT_EQ(ORS_NOT_FOUND, a.DeleteLine(line('0', "5e000001", entry("s=1")), "5e000003"));

    // A new file renamed over the old one (as a collection does).
    std::string fresh = dir_ + "/qzors.new";
    {
        ORSfrw n(fresh.c_str());
        ASSERT_EQ(0, n.AddEntry("5e000005", entry("r=1")));
    }
    ASSERT_EQ(0, rename(fresh.c_str(), path_.c_str()));
    // The rename leaves a's open descriptor on the old inode, which the path no longer reaches.
    // The answer can only be right if a goes back to the path and takes up the new file.
    EXPECT_EQ(ORS_DUPLICATE, a.Conflict(entry("r=1")));
    ASSERT_EQ(0, a.DeleteLine(line('0', "5e000005", entry("r=1")), "5e000006"));
    std::string sum;
    ASSERT_EQ(0, a.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
    // r=1 was the one live line of the new file; with it deleted the sum is back at the value of a
    // file without lines.
    EXPECT_EQ("0000", sum);
    EXPECT_EQ(sum, std::string(a.CsumFile().c_str()));
}

// Each writer answers the header's fields as the file holds them, whoever
// changed it last and however: its own changes, another writer's, a
// rewrite by hand of the same size.
TEST_F(OrsDb, HeaderFieldsOfEitherWriterAreTheFilesAfterEveryChange) {
    ORSfrw a(path_.c_str());
    ORSfrw b(path_.c_str());
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps run in this order on one file and build on each other: h=1 has to exist before b
    // can delete it, and the hand edit relies on b having set an owner of five letters.
    const std::vector<Step> steps = {
        {"a creates", [&] { ASSERT_EQ(0, a.CreateEntry(entry("h=1"), nullptr)); }},
        {"a creates again", [&] { ASSERT_EQ(0, a.CreateEntry(entry("h=2"), nullptr)); }},
        {"b deletes a's entry", [&] { ASSERT_EQ(0, b.DeleteLine(line('0', "00000000", entry("h=1")), "7f000001")); }},
        {"a's owner set by b", [&] { ASSERT_EQ(0, b.SetOwner("nodeB")); }},
        {"a creates after b's changes", [&] { ASSERT_EQ(0, a.AddEntry("7f000002", entry("h=3"))); }},
        {"a collection time set by a", [&] { ASSERT_EQ(0, a.SetGCTime("7f000003")); }},
        {"a deletes", [&] { ASSERT_EQ(0, a.DeleteLine(line('0', "7f000002", entry("h=3")), "7f000004")); }},
        {"the owner rewritten by hand",
         [&] {
             std::string text = read();
             // The owner starts at 23, after 4 + 1 + 8 + 1 + 8 + 1 characters. nodeC is as long as
             // the nodeB it replaces, so neither the file's size nor its inode gives the change
             // away; a writer that watched just these two would go on answering nodeB.
             text.replace(23, 5, "nodeC");
             write(text);
         }},
        {"b creates", [&] { ASSERT_EQ(0, b.CreateEntry(entry("h=4"), nullptr)); }},
    };
    for (const Step& st : steps) {
        st.change();
        const std::string h = header();
        std::string owner = h.substr(23, 256);
        // Takes off the padding. For an owner of spaces alone find_last_not_of returns npos, npos
        // + 1 wraps to 0 and the whole string is erased, which is the empty owner GetGlobalInfo is
        // expected to give.
        owner.erase(owner.find_last_not_of(' ') + 1);
        // Both writers are asked after each step, so the one that made the change and the one that
        // has to discover it are held to the same bytes.
        for (ORSfrw* w : {&a, &b}) {
            std::string sum, gc, mod, own;
            ASSERT_EQ(0, w->GetGlobalInfo(&sum, &gc, &mod, &own)) << st.what;
            EXPECT_EQ(h.substr(0, 4), sum) << st.what << (w == &a ? " (a)" : " (b)");
            EXPECT_EQ(h.substr(5, 8), gc) << st.what << (w == &a ? " (a)" : " (b)");
            EXPECT_EQ(h.substr(14, 8), mod) << st.what << (w == &a ? " (a)" : " (b)");
            EXPECT_EQ(owner, own) << st.what << (w == &a ? " (a)" : " (b)");
        }
        EXPECT_EQ(h.substr(0, 4), std::string(a.CsumFile().c_str())) << st.what;
    }
}

// Starts from lines written by hand, so the index is built by parsing and not by AddEntry. Each
// malformed line differs from a good one in a single respect and has an instance of its own, so a
// failing Conflict points at the rule that was not applied.
TEST_F(OrsDb, IndexTakenFromTheFileKnowsEveryLiveLineAndOnlyThose) {
    std::string h = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    std::string a = line('0', "5e000001", entry("a=1"));
    std::string twin = line('0', "5e000009", entry("a=1"));
    std::string upper = line('0', "5e0000ab", entry("u=1"));
    // The hex digits of the time may be in capitals; the line is still a live entry.
    upper.replace(2, 8, "5E0000AB");
    std::string dead = line('1', "5e000003", entry("d=1"));
    std::string noColon = line('0', "5e000004", entry("n=1"));
    // size() - 2 is the colon that closes the last field, directly before the line end.
    noColon.erase(noColon.size() - 2, 1);
    std::string extraField = line('0', "5e000005", entry("e=1"));
    extraField.insert(extraField.size() - 1, "x:");
    std::string badTime = line('0', "5e000000", entry("g=1"));
    badTime[9] = 'g';
    std::string badStatus = line('0', "5e000006", entry("s=1"));
    badStatus[0] = '2';
    std::string colonInTime = line('0', "5e000010", entry("c=1"));
    colonInTime[6] = ':';
    std::string noColonAfterStatus = line('0', "5e000011", entry("k=1"));
    noColonAfterStatus[1] = ';';
    std::string fieldsMoved = line('0', "5e000012", entry("f=1"));
    // The final colon turns into an x and a new colon goes in after the f, giving "f:=1". There
    // are still eleven colons, so counting them is not enough: the last one must also stand right
    // before the line end.
    fieldsMoved[fieldsMoved.size() - 2] = 'x';
    fieldsMoved.insert(fieldsMoved.find("f=1") + 1, ":");
    std::string tooLong = "0:5e000007:" + std::string(ORS_LINE_BUF, 'l') + ":\n";
    struct Case {
        const char* what;
        const std::string& text;
        const char* instance;
        bool indexed;
    } cases[] = {
        {"live line", a, "a=1", true},
        {"time in capitals", upper, "u=1", true},
        {"deleted line", dead, "d=1", false},
        {"last field without its colon", noColon, "n=1", false},
        {"a tenth field", extraField, "e=1", false},
        {"time that is not hex", badTime, "g=1", false},
        {"status neither 0 nor 1", badStatus, "s=1", false},
        {"a colon among the time's digits", colonInTime, "c=1", false},
        {"no colon after the status", noColonAfterStatus, "k=1", false},
        {"eleven colons, the last not before the line end", fieldsMoved, "f=1", false},
    };
    std::string file = h;
    size_t live = 0;
    for (const Case& c : cases) {
        file += c.text;
        live += c.indexed;
    }
    // The same nine fields live twice, and a last line still being written.
    file += twin + line('0', "5e000008", entry("torn=1")).substr(0, 30);
    write(file);
    {
        ORSfrw db(path_.c_str());
        ASSERT_TRUE(db.IsOpen());
        // Twins are counted one by one: a=1 and u=1 from the table plus the twin make three.
        EXPECT_EQ(live + 1, db.LiveCount());
        for (const Case& c : cases)
            EXPECT_EQ(c.indexed ? ORS_DUPLICATE : 0, db.Conflict(entry(c.instance))) << c.what;
        EXPECT_EQ(0, db.Conflict(entry("torn=1"))) << "a line without its end is no entry";
        // Twins go in the file's order, each once.
        ASSERT_EQ(0, db.DeleteLine(twin, "5e000020"));
        // The line passed in was the twin's, with its time 5e000009, yet the earlier line at
        // 5e000001 is the one marked deleted. Position in the file decides between equal entries,
        // not the time.
        EXPECT_NE(std::string::npos, read().find("1:5e000020" + a.substr(10)));
        EXPECT_NE(std::string::npos, read().find(twin)) << "the later twin is still live";
        ASSERT_EQ(0, db.DeleteLine(twin, "5e000021"));
        EXPECT_EQ(ORS_NOT_FOUND, db.DeleteLine(twin, "5e000022"));
        // Both lines for a=1 are gone by now, so of the three only u=1 is left.
        EXPECT_EQ(live - 1, db.LiveCount());
    }
    // A line longer than any entry can be is no entry, as the others that
    // are not: passed over.
    write(h + tooLong);
    ORSfrw taken(path_.c_str());
    EXPECT_TRUE(taken.IsOpen());
    EXPECT_EQ(0u, taken.LiveCount());
}

// A line longer than any entry may be (one the writers never make: a hand
// edit, another program's) is passed over by the writer's index and by the
// reader's walk alike, wherever it stands, as a line of normal length that
// is no entry is; the header is mended to the lines around it, a collection
// leaves it out, and one still being written at the end is cut as a torn
// line is.
TEST_F(OrsDb, ALineLongerThanAnyEntryIsPassedOver) {
    const std::string h = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    const std::string a = line('0', "5e000001", entry("a=1"));
    const std::string b = line('0', "5e000002", entry("b=1"));
    // Just over the longest line, and longer than a reader's chunk.
    for (size_t len : {static_cast<size_t>(ORS_LINE_BUF + 1), static_cast<size_t>(200000)}) {
        // Its text is an entry's up to the room an entry has.
        std::string text = line('0', "5e000003", entry("long=1"));
        // The line end comes off so that the filler continues the same line. What results is len
        // bytes and one line end.
        text.pop_back();
        const std::string longLine = text + std::string(len - text.size(), 'x') + "\n";
        struct Case {
            const char* what;
            std::string file;
            size_t kept;  // the file's length once mended
        } cases[] = {
            {"in the middle", h + a + longLine + b, h.size() + a.size() + longLine.size() + b.size()},
            {"first", h + longLine + a + b, h.size() + longLine.size() + a.size() + b.size()},
            {"last, still being written", h + a + b + longLine.substr(0, longLine.size() - 1), h.size() + a.size() + b.size()},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(len) + " bytes");
            write(c.file);
            {
                ORSfrw db(path_.c_str());
                ASSERT_TRUE(db.IsOpen());
                // The header is all zeros while two live lines follow, so there is something to
                // mend in each case, also where nothing has to be cut.
                EXPECT_EQ(1, db.Repair());
                EXPECT_EQ(c.kept, read().size());
                EXPECT_EQ(2u, db.LiveCount());
                EXPECT_EQ(ORS_DUPLICATE, db.Conflict(entry("b=1")));
                EXPECT_EQ(0, db.Conflict(entry("long=1")));
                ORSf reader(path_.c_str());
                std::string sum;
                ASSERT_EQ(0, reader.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
                EXPECT_EQ(sum, reader.CsumFile().str());
                std::vector<std::string> walked;
                QZsOrsEntry e;
                // Get is called until it reports the end. An unfinished pass would keep the lock
                // shared and hold off the AddEntry further down.
                ASSERT_EQ(0, reader.Top());
                int rc;
                while ((rc = reader.Get(&e)) == 0) walked.push_back(e.objectInstance);
                EXPECT_EQ(ORS_NOT_FOUND, rc);
                EXPECT_EQ((std::vector<std::string>{"a=1", "b=1"}), walked);
                EXPECT_EQ(0, db.AddEntry("5e000010", entry("z=1")));
                EXPECT_EQ(3u, db.LiveCount());
            }
            QZsOrsFile parsed;
            ASSERT_EQ(0, QZsOrsRead(path_.c_str(), &parsed));
            EXPECT_EQ(3u, parsed.entries.size());
        }
    }
}

// A file of many megabytes is read in parts side by side: what it gives is
// what one reading of it gives, wherever the parts' edges fall. Lines of
// every kind are strewn over the whole file, twins sit far apart, the nodes'
// own entries lie in different parts.
TEST_F(OrsDb, LargeFileReadInPartsIsIndexedAsOneReadingWould) {
    const std::string h = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    // The size matters: the test is about a file large enough to be read in parts, and a small one
    // would leave that path untried.
    constexpr int kLines = 200000;  // about 20 MB
    auto role = [&](const char* cls, const std::string& host) {
        QZsOrsEntry e = entry("role=" + host, "AGENT", host);
        e.objectClass = cls;
        return e;
    };
    std::string body;
    std::vector<int> live;
    std::string oneTwin = line('0', "00000100", entry("twin"));
    for (int i = 0; i < kLines; i++) {
        // The branches are tested in this order, so a number that fits two of them takes the
        // first. This one is taken for i = 17, 50017, 100017 and 150017, the first and third as
        // masters and the others as slaves.
        if (i % 50000 == 17) {
            body += line('0', "00000100", role(i % 100000 == 17 ? ORS_MASTER_CLASS : ORS_SLAVE_CLASS, "n" + std::to_string(i)));
        } else if (i % 70001 == 3) {
            body += oneTwin;
        } else if (i % 9 == 4) {
            body += line('1', "00000200", entry("x=" + std::to_string(i)));
        } else if (i % 1001 == 5) {
            body += "not an entry " + std::to_string(i) + "\n";
        } else {
            // Odd lines get the time 00000110 and even ones 00000120, so a question for changes
            // since 120 has to leave out a good part of the live lines.
            body += line('0', "000001" + std::string(i % 2 ? "10" : "20"), entry("x=" + std::to_string(i)));
            live.push_back(i);
        }
    }
    struct Case {
        const char* what;
        std::string tail;
        bool opens;
    };
    const Case cases[] = {
        {"whole lines", "", true},
        {"a torn last line", line('0', "00000300", entry("torn")).substr(0, 50), true},
        {"a line longer than any entry", std::string(ORS_LINE_BUF + 10, 'l') + "\n", true},
    };
    for (const Case& c : cases) {
        write(h + body + c.tail);
        ORSfrw db(path_.c_str());
        ASSERT_EQ(c.opens, db.IsOpen()) << c.what;
        if (!c.opens) continue;
        ORSf reader(path_.c_str());
        // The sums and the end of the lines as one reading takes them: the
        // header is mended to what a reader computes, and a torn line cut.
        ASSERT_GE(db.Repair(), 0) << c.what;
        EXPECT_EQ(reader.CsumFile().str(), header().substr(0, 4)) << c.what;
        // A torn line is cut; a whole line that is no entry stays.
        EXPECT_EQ(h.size() + body.size() + (!c.tail.empty() && c.tail.back() == '\n' ? c.tail.size() : 0), read().size()) << c.what;
        EXPECT_EQ(0, db.Repair()) << c.what << ": nothing left to mend";
        size_t want = live.size() + 3 + 4;  // three twins and the nodes' entries
        EXPECT_EQ(want, db.LiveCount()) << c.what;
        for (int i : {live.front(), live[live.size() / 3], live[live.size() / 2], live.back()})
            EXPECT_EQ(ORS_DUPLICATE, db.Conflict(entry("x=" + std::to_string(i)))) << c.what << ": " << i;
        // 4 % 9 is 4, so x=4 was written as a deleted line and never as a live one.
        EXPECT_EQ(0, db.Conflict(entry("x=4"))) << c.what << ": a deleted line";
        // The nodes' entries in the file's order, as a walk finds them.
        std::vector<QZsOrsEntry> fromIndex, fromWalk;
        ASSERT_EQ(0, db.LiveOfClasses(ORS_MASTER_CLASS, ORS_SLAVE_CLASS, &fromIndex));
        ASSERT_EQ(0, reader.ORSf::LiveOfClasses(ORS_MASTER_CLASS, ORS_SLAVE_CLASS, &fromWalk));
        ASSERT_EQ(fromWalk.size(), fromIndex.size()) << c.what;
        for (size_t k = 0; k < fromWalk.size(); k++) EXPECT_EQ(fromWalk[k].hostName, fromIndex[k].hostName) << c.what;
        // Twins far apart go in the file's order.
        std::string removed;
        ASSERT_EQ(0, db.DeleteLine(oneTwin, "00000400", &removed)) << c.what;
        // body.find gives the first twin's place, and a deletion does not move lines, so the place
        // still holds after it. From offset 10 on the line must be unchanged.
        EXPECT_EQ("1:00000400" + oneTwin.substr(10), read().substr(h.size() + body.find(oneTwin), oneTwin.size()))
            << c.what << ": the first twin goes first";
        // The changed lines from the times, as a pass finds them.
        std::vector<std::pair<std::string, bool>> changed;
        // The time may be given without its leading zeros. At this point it takes in the even live
        // lines at 120, the deleted ones at 200 and the twin just deleted at 400, but not the
        // lines at 100 and 110.
        ASSERT_EQ(0, db.ChangedSince("120", &changed));
        size_t passCount = 0;
        std::string l;
        ASSERT_EQ(0, reader.Top());
        while (reader.GetRaw(&l, "120") >= 0) passCount++;
        EXPECT_EQ(passCount, changed.size()) << c.what;
    }
}

// a builds its index while it appends, then keeps using it for its own deletions; b's deletions
// reach it only through the file. The answers for entries a added itself must follow those as
// well.
TEST_F(OrsDb, EntriesAddedAfterTheIndexIsBuiltAreFoundUntilAnotherWriterChangesTheFile) {
    ORSfrw a(path_.c_str());
    ORSfrw b(path_.c_str());
    // Short and long instances: keys kept in place and keys of their own.
    std::vector<std::string> names;
    // Even numbers give a short instance such as "i=k0", odd ones have 60 letters k before the
    // number, so both ways of keeping a key see additions and deletions.
    for (int i = 0; i < 200; i++) names.push_back("i=" + std::string(i % 2 ? 60 : 1, 'k') + std::to_string(i));
    for (const std::string& n : names) ASSERT_EQ(0, a.AddEntry("5e000001", entry(n)));
    EXPECT_EQ(names.size(), a.LiveCount());
    for (size_t i = 0; i < names.size(); i += 2)
        ASSERT_EQ(0, a.DeleteLine(line('0', "5e000001", entry(names[i])), "5e000002")) << names[i];
    // b takes the file up afresh, a goes on with its own index.
    for (size_t i = 1; i < names.size(); i += 4)
        ASSERT_EQ(0, b.DeleteLine(line('0', "5e000001", entry(names[i])), "5e000003")) << names[i];
    for (size_t i = 0; i < names.size(); i++) {
        // The even ones were deleted by a and 1, 5, 9, ... by b. What stays live is every i with i
        // % 4 == 3, which is 50 of 200 and the quarter that LiveCount is compared with below.
        int want = i % 2 == 0 || i % 4 == 1 ? 0 : ORS_DUPLICATE;
        EXPECT_EQ(want, a.Conflict(entry(names[i]))) << names[i];
    }
    EXPECT_EQ(names.size() / 4, a.LiveCount());
    std::string sum;
    ASSERT_EQ(0, a.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
    EXPECT_EQ(sum, std::string(a.CsumFile().c_str()));
}

// The index's keys are the lines as the file held them when it was taken
// up: its own deletions, which rewrite lines in place, lines it appends past
// that end, its repair of a torn end and a new file renamed in by another
// writer leave every answer what a fresh reading of the file gives.
TEST_F(OrsDb, IndexTakenFromTheFileFollowsChangesInPlaceAndNewFiles) {
    const std::string h = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    constexpr int kLines = 3000;
    std::string body;
    for (int i = 0; i < kLines; i++) body += line('0', "5e000001", entry("m=" + std::to_string(i)));
    write(h + body + line('0', "5e000001", entry("torn")).substr(0, 40));
    ORSfrw db(path_.c_str());
    ASSERT_TRUE(db.IsOpen());
    ASSERT_EQ(1, db.Repair()) << "the torn end is cut, the header mended";
    // want[i] is the answer Conflict has to give for m=i. It is kept up by hand next to each
    // change, so the index is checked against the test's own account.
    std::vector<int> want(kLines, ORS_DUPLICATE);
    for (int i = 0; i < kLines; i += 3) {
        ASSERT_EQ(0, db.DeleteLine(line('0', "5e000001", entry("m=" + std::to_string(i))), "5e000002")) << i;
        want[i] = 0;
    }
    // Of these 50, the multiples of three come back after their deletion and the others get a
    // second live line. Both must end up as duplicates.
    for (int i = 0; i < 50; i++) ASSERT_EQ(0, db.AddEntry("5e000003", entry("m=" + std::to_string(i)))) << i;
    for (int i = 0; i < 50; i++) want[i] = ORS_DUPLICATE;
    auto agrees = [&](ORSfrw& w, const char* when) {
        for (int i = 0; i < kLines; i++)
            ASSERT_EQ(want[i], w.Conflict(entry("m=" + std::to_string(i)))) << when << ": m=" << i;
        EXPECT_EQ(0, w.Conflict(entry("torn"))) << when;
        std::string sum;
        ASSERT_EQ(0, w.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
        EXPECT_EQ(sum, std::string(w.CsumFile().c_str())) << when;
        // A new object has nothing but the file to go by. Comparing the counts shows a twin that
        // was lost or counted twice, which Conflict cannot, since it says the same for one live
        // line as for two.
        ORSfrw fresh(path_.c_str());
        EXPECT_EQ(fresh.LiveCount(), w.LiveCount()) << when;
    };
    agrees(db, "after changes in place");
    // Twins: the line added again is the later one, the first goes first.
    ASSERT_EQ(0, db.DeleteLine(line('0', "5e000001", entry("m=1")), "5e000004"));
    EXPECT_EQ(ORS_DUPLICATE, db.Conflict(entry("m=1"))) << "the line added later is still live";
    // Makes m=1 a twin again before the collection, which has to carry both lines over.
    ASSERT_EQ(0, db.AddEntry("5e000004", entry("m=1")));
    // Another writer collects the garbage: a new file under the same name.
    {
        ORSfrw other(path_.c_str());
        // This replaces the file under db, whose notes on where lines stand belong to the old one.
        // The deletion of m=100 afterwards checks that db finds places in the new file; 100 is no
        // multiple of three and above 49, so it has a single live line.
        ASSERT_EQ(0, other.CollectGarbage("hostA", "5e000005"));
    }
    agrees(db, "after a collection elsewhere");
    ASSERT_EQ(0, db.DeleteLine(line('0', "5e000001", entry("m=100")), "5e000006"));
    want[100] = 0;
    agrees(db, "after a deletion in the collected file");
}

// StampHeader works on a bare descriptor and sets just the collection time and the owner. The sum
// and the modification time stay as they were. The seed file has a value in each of these fields,
// so one that was wrongly cleared would show.
TEST_F(OrsDb, HeaderStampedInPlaceKeepsTheLines) {
    std::string body;
    {
        ORSfrw db(path_.c_str());
        ASSERT_EQ(0, db.AddEntry("5e000001", entry("a=1")));
        ASSERT_EQ(0, db.SetGCTime("5e0000ff"));
        ASSERT_EQ(0, db.SetOwner("old"));
        body = read();
    }
    // Unlike the modification time, the collection time may go back: the seed has 5e0000ff and
    // 00000000 replaces it. An empty owner is accepted, and 256 characters fill the field exactly.
    struct Case {
        const char* what;
        std::string gc, owner;
        int rc;
    } cases[] = {
        {"owner with a colon", "00000000", "a:b", ORS_BAD_ARG},
        {"owner with a line end", "00000000", "a\nb", ORS_BAD_ARG},
        {"owner too long", "00000000", std::string(257, 'o'), ORS_BAD_ARG},
        {"time too short", "0000000", "node", ORS_BAD_ARG},
        {"longest owner", "00000000", std::string(256, 'o'), 0},
        {"no owner", "5e000010", "", 0},
        {"owner", "00000000", "nodeM", 0},
    };
    for (const Case& c : cases) {
        write(body);
        int fd = open(path_.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // Owner and time must both be checked before the first byte is written, as the refused
        // rows expect the file to be untouched.
        EXPECT_EQ(c.rc, ORSfrw::StampHeader(fd, c.gc, c.owner)) << c.what;
        close(fd);
        std::string now = read();
        EXPECT_EQ(body.substr(ORS_HEADER_LEN), now.substr(ORS_HEADER_LEN)) << c.what;
        if (c.rc != 0) {
            EXPECT_EQ(body, now) << c.what << ": a refused stamp changes nothing";
            continue;
        }
        ORSf check(path_.c_str());
        std::string sum, gc, mod, owner;
        ASSERT_EQ(0, check.GetGlobalInfo(&sum, &gc, &mod, &owner)) << c.what;
        EXPECT_EQ(c.gc, gc) << c.what;
        EXPECT_EQ(c.owner, owner) << c.what;
        EXPECT_EQ(body.substr(0, 4), sum) << c.what;
        EXPECT_EQ(body.substr(14, 8), mod) << c.what;
    }
    // A file whose first line is no header is left as it is.
    std::string noHeader = line('0', "5e000001", entry("a=1"));
    // The first line is an ordinary entry. The filler makes the file longer than a header, so the
    // refusal has to come from what the bytes are and not from there being too few of them.
    noHeader += std::string(ORS_HEADER_LEN, 'x') + "\n";
    write(noHeader);
    int fd = open(path_.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ORS_IO_ERROR, ORSfrw::StampHeader(fd, "00000000", "nodeM"));
    close(fd);
    EXPECT_EQ(noHeader, read());
}

// Agent and host must both match: m=3 has the right agent on another host, m=4 the right host with
// another agent, and both stay. The result is the number of entries deleted. The callback may be
// null, and a second call finds nothing because deleted lines no longer match.
TEST_F(OrsDb, DelMgrDeletesOneAgentsEntriesOfOneHost) {
    ORSfrw db(path_.c_str());
    ASSERT_EQ(0, db.AddEntry("5e000001", entry("m=1", "MGR", "hostA")));
    ASSERT_EQ(0, db.AddEntry("5e000002", entry("m=2", "MGR", "hostA")));
    ASSERT_EQ(0, db.AddEntry("5e000003", entry("m=3", "MGR", "hostB")));
    ASSERT_EQ(0, db.AddEntry("5e000004", entry("m=4", "OTHER", "hostA")));
    std::vector<std::string> seen;
    int n = db.DelMgr("MGR", "hostA", [&](const std::string& l, const std::string& t, int deleted, ORSfrw*) {
        EXPECT_EQ(1, deleted);
        EXPECT_EQ(8u, t.size());
        seen.push_back(l);
    });
    EXPECT_EQ(2, n);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ('0', seen[0][0]) << "the callback gets the line as it was";
    EXPECT_EQ(2u, db.LiveCount());
    EXPECT_EQ(0, db.DelMgr("MGR", "hostA", nullptr));
}

// GetRaw hands out deleted lines too, returning 0 for a live and 1 for a deleted one, and passes
// over lines older than the given time. The deletion turned g=1's time from 10 into 30 in its old
// place, so the walk meets it first: since 20 gives {1, 0}, since 21 drops g=2, and since 31 drops
// both.
TEST_F(OrsDb, RecentLinesIncludeTheSinceSecond) {
    ORSfrw db(path_.c_str());
    ASSERT_EQ(0, db.AddEntry("00000010", entry("g=1")));
    ASSERT_EQ(0, db.AddEntry("00000020", entry("g=2")));
    ASSERT_EQ(0, db.DeleteLine(line('0', "00000010", entry("g=1")), "00000030"));
    struct Case {
        const char* since;
        std::vector<int> kinds;  // 0 live, 1 deleted
        int end;
    } cases[] = {
        {"0", {1, 0}, ORS_NOT_FOUND},
        {"20", {1, 0}, ORS_NOT_FOUND},
        {"21", {1}, ORS_NOT_FOUND},
        {"30", {1}, ORS_NOT_FOUND},
        {"31", {}, ORS_NOT_FOUND},
        {"000000000030", {}, ORS_BAD_ARG},  // over 11 characters
        {"zz", {}, ORS_BAD_ARG},
        {"", {}, ORS_BAD_ARG},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, db.Top());
        std::vector<int> kinds;
        std::string l;
        int rc;
        while ((rc = db.GetRaw(&l, c.since)) >= 0) kinds.push_back(rc);
        // Top() began a pass before GetRaw had looked at the time. Ending it here covers the rows
        // where the loop stopped on a refused time and not at the end of the file.
        db.EndPass();
        EXPECT_EQ(c.kinds, kinds) << c.since;
        EXPECT_EQ(c.end, rc) << c.since;
    }
}

// The writer's answer from its times is the reader's pass over the file, in
// every phase of a file's life: lines from the file, lines added and deleted
// by this writer (a deletion moves a line's time, later or earlier), changes
// by another writer, lines that are no entries and a torn last line, a
// collection.
TEST_F(OrsDb, ChangedLinesFromTheTimesAreThoseAPassOverTheFileFinds) {
    using Lines = std::vector<std::pair<std::string, bool>>;
    write("0000:00000000:00000000:" + std::string(256, ' ') + ":\n" + line('0', "00000010", entry("t=1")) +
          "not an entry line\n" + line('1', "00000040", entry("t=2")) + line('0', "00000020", entry("t=3")));
    ORSfrw db(path_.c_str());
    ORSfrw other(path_.c_str());
    // Most times that occur in the file are asked for together with the value just after them, so
    // a limit that is off by one shows up. Both ends of the range are there too.
    const char* sinces[] = {"0", "10", "11", "20", "21", "30", "40", "41", "50", "51", "60", "ffffffff"};
    // A new reader for each question, so the expected answer depends on the file alone. The flag
    // in the pair is true for a live line.
    auto pass = [&](const char* since) {
        ORSf reader(path_.c_str());
        Lines out;
        std::string l;
        EXPECT_EQ(0, reader.Top());
        int rc;
        while ((rc = reader.GetRaw(&l, since)) >= 0) out.emplace_back(l, rc == 0);
        EXPECT_EQ(ORS_NOT_FOUND, rc) << since;
        return out;
    };
    auto expectAgree = [&](const char* phase) {
        for (const char* since : sinces) {
            Lines got;
            ASSERT_EQ(0, db.ChangedSince(since, &got)) << phase << ", since " << since;
            // Comparing the vectors compares the order as well: the answer must come in the order
            // of the file, not in that of the times.
            EXPECT_EQ(pass(since), got) << phase << ", since " << since;
        }
    };
    expectAgree("as the file was opened");
    ASSERT_EQ(0, db.AddEntry("00000050", entry("t=4")));
    ASSERT_EQ(0, db.AddEntry("00000030", entry("t=5")));
    expectAgree("after appends");
    ASSERT_EQ(0, db.DeleteLine(line('0', "00000010", entry("t=1")), "00000060"));
    // This entry was added at 50 and its line now says 20. It has to disappear from the answers
    // since 21 and later; the deletion before it moves a line the other way, from 10 to 60.
    ASSERT_EQ(0, db.DeleteLine(line('0', "00000050", entry("t=4")), "00000020"));
    expectAgree("after deletions");
    ASSERT_EQ(0, other.AddEntry("00000041", entry("t=6")));
    ASSERT_EQ(0, other.DeleteLine(line('0', "00000030", entry("t=5")), "00000051"));
    expectAgree("after another writer's changes");
    {
        std::ofstream torn(path_, std::ios::binary | std::ios::app);
        torn << line('0', "00000060", entry("t=7")).substr(0, 30);
    }
    expectAgree("with a torn last line");
    ASSERT_EQ(1, db.Repair());
    ASSERT_EQ(0, db.CollectGarbage("me", "00000070"));
    expectAgree("after a collection");
    Lines none;
    // "-1" is refused although strtoul would accept a sign, and the last string has twelve
    // characters, one more than is allowed.
    for (const char* bad : {"", "zz", "-1", "000000000030"}) EXPECT_EQ(ORS_BAD_ARG, db.ChangedSince(bad, &none)) << bad;
}

// A download checks its header against the sum taken from the bytes as they
// came: for any cut of the stream into blocks it is the sum a reader of the
// finished file computes, and empty where that reader gives nothing.
TEST_F(OrsDb, SumOfTheArrivingBytesIsTheFilesChecksumForEveryCutIntoBlocks) {
    const std::string header = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    std::string many;
    for (int i = 0; i < 300; i++) many += line(i % 3 ? '0' : '1', "00000010", entry("s=" + std::to_string(i)));
    struct Case {
        const char* what;
        std::string body;
    };
    // The row with junk cuts the lines at byte 2000, which falls inside one of them. Its two
    // halves become lines that are no entries, and the sum must pass over both.
    const Case cases[] = {
        {"no lines", ""},
        {"live and deleted lines", many},
        {"lines that are no entries", "junk\n" + many.substr(0, 2000) + "\n:\n" + many.substr(2000)},
        {"a torn last line", many + line('0', "00000010", entry("torn")).substr(0, 40)},
        {"a line longer than any entry", many + std::string(4000, 'x') + "\n" + many},
        {"a long line without its end", many + std::string(4000, 'x')},
    };
    for (const Case& c : cases) {
        write(header + c.body);
        ORSf reader(path_.c_str());
        const std::string want = reader.CsumFile().str();
        const std::string all = header + c.body;
        // Blocks of one byte split every field and line end, 281 is exactly the header, and the
        // last size hands over the whole file in one call.
        for (size_t block : {size_t(1), size_t(7), size_t(100), size_t(281), size_t(8192), all.size() + 1}) {
            // The object carries its state from one Feed to the next, including a line not yet
            // finished, so each block size needs a new one.
            ORSstreamSum sum;
            for (size_t at = 0; at < all.size(); at += block)
                sum.Feed(reinterpret_cast<const unsigned char*>(all.data()) + at, std::min(block, all.size() - at));
            EXPECT_EQ(want, sum.Sum()) << c.what << ", blocks of " << block;
        }
    }
}

// The master's download snapshot: the file's bytes as they are at the call,
// whatever stood at the path before (a stale copy, a link that is not
// followed), readable by the station's group only; changes after it do not
// reach it, and the writer goes on with its own file.
TEST_F(OrsDb, CopyIsTheFileAsItWasAndReplacesWhateverStoodAtItsPath) {
    const std::string copy = dir_ + "/qzorsdnld";
    const std::string elsewhere = dir_ + "/elsewhere";
    struct Case {
        const char* what;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"nothing at the path", [] {}},
        {"a stale copy", [&] { std::ofstream(copy) << std::string(100000, 's'); }},
        {"a link to another file", [&] {
             std::ofstream(elsewhere) << "keep";
             ASSERT_EQ(0, symlink(elsewhere.c_str(), copy.c_str()));
         }},
    };
    int round = 0;
    // The copy's path is cleared for each case, but the database is not: its entries add up from
    // round to round. The round number in the instance keeps the names apart.
    for (const Case& c : cases) {
        unlink(copy.c_str());
        unlink(elsewhere.c_str());
        ORSfrw db(path_.c_str());
        for (int i = 0; i < 2000; i++) ASSERT_EQ(0, db.AddEntry("00000010", entry("c" + std::to_string(round) + "=" + std::to_string(i))));
        round++;
        c.before();
        const std::string was = read();
        ASSERT_EQ(0, db.CopyTo(copy)) << c.what;
        std::ifstream in(copy, std::ios::binary);
        std::stringstream got;
        got << in.rdbuf();
        EXPECT_EQ(was, got.str()) << c.what;
        struct stat st {};
        ASSERT_EQ(0, lstat(copy.c_str(), &st)) << c.what;
        // lstat looks at the path itself. stat would follow a link left there and report the
        // regular file behind it.
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
        EXPECT_EQ(0640u, st.st_mode & 07777) << c.what;
        if (std::string(c.what) == "a link to another file") {
            // Had the copy been written through the link, this file would hold the database now.
            EXPECT_EQ("keep", qztest::readFile(elsewhere)) << c.what;
        }
        ASSERT_EQ(0, db.AddEntry("00000020", entry("after")));
        // round has already been counted up, so round - 1 names this case's entries.
        ASSERT_EQ(0, db.DeleteLine(line('0', "00000010", entry("c" + std::to_string(round - 1) + "=0")), "00000030"));
        std::ifstream again(copy, std::ios::binary);
        std::stringstream still;
        still << again.rdbuf();
        EXPECT_EQ(was, still.str()) << c.what << ": later changes stay out of the copy";
        EXPECT_EQ(ORS_DUPLICATE, db.Conflict(entry("after"))) << c.what;
        ORSf reader(path_.c_str());
        EXPECT_EQ(reader.CsumFile().str(), header().substr(0, 4)) << c.what;
    }
}

// The probe opens the lock file for itself. The lock belongs to that open file description, so it
// competes with the reader's although both are in one process. TryExclusive answers at once, where
// Exclusive would wait for a pass that this same thread has yet to finish.
TEST_F(OrsDb, PassHoldsOffWritersOfOtherObjects) {
    ORSfrw db(path_.c_str());
    ASSERT_EQ(0, db.AddEntry("00000010", entry("l=1")));
    ORSf reader(path_.c_str());
    OrsLock probe;
    ASSERT_TRUE(probe.Open(ORSf::LockPath(path_)));
    ASSERT_EQ(0, reader.Top());
    EXPECT_FALSE(probe.TryExclusive()) << "a pass holds the lock shared";
    QZsOrsEntry e;
    EXPECT_EQ(0, reader.Get(&e));
    // Coming to the end gives up the lock, so EndPass is not needed after a complete walk. A pass
    // that stops earlier does need it.
    EXPECT_EQ(ORS_NOT_FOUND, reader.Get(&e));
    EXPECT_TRUE(probe.TryExclusive()) << "the end of the walk ends the pass";
    probe.ReleaseExclusive();
}

// The lock is an open file description's, which the kernel's lock table
// lists without a pid: the waiter is told by the call it sleeps in.
bool waitsInFcntl(pid_t pid) {
    // /proc/<pid>/syscall starts with the number of the call the process is blocked in. The space
    // after the number keeps a longer number with the same first digits from matching, and a
    // process that is running shows a word there instead.
    const std::string call = std::to_string(SYS_fcntl) + " ";
    return qztest::eventually(
        [&] { return qztest::readFile("/proc/" + std::to_string(pid) + "/syscall").compare(0, call.size(), call) == 0; },
        20000);
}

TEST_F(OrsDb, ReadersWaitForAChangeInProgress) {
    {
        ORSfrw db(path_.c_str());
        ASSERT_EQ(0, db.AddEntry("00000010", entry("w=1")));
    }
    // Both readers of the format: the postmaster's whole-file read and a
    // pass of the class.
    const std::vector<std::function<int()>> readers = {
        [&] {
            QZsOrsFile f;
            return QZsOrsRead(path_.c_str(), &f) == 0 && f.entries.size() == 1 ? 0 : 1;
        },
        [&] {
            ORSf r(path_.c_str());
            QZsOrsEntry e;
            return r.Top() == 0 && r.Get(&e) == 0 ? 0 : 1;
        },
    };
    for (size_t i = 0; i < readers.size(); i++) {
        OrsLock writer;
        ASSERT_TRUE(writer.Open(ORSf::LockPath(path_)));
        // The lock has to be held before the fork, or the child could read the file before there
        // is anything to wait for.
        ASSERT_TRUE(writer.Exclusive());
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child's reader opens the lock file anew, so the lock held through the inherited
        // descriptor stands in its way like that of any other process. _exit ends the child
        // without gtest's and stdio's exit work; the status is its whole answer.
        if (child == 0) _exit(readers[i]());
        // Must be seen before the lock is released. Otherwise a reader that takes no lock at all,
        // or a child that is merely slow to start, would pass as well.
        EXPECT_TRUE(waitsInFcntl(child)) << "reader " << i << " waits for the writer";
        writer.ReleaseExclusive();
        int st = qztest::waitExit(child, 20000);
        ASSERT_TRUE(WIFEXITED(st)) << i;
        EXPECT_EQ(0, WEXITSTATUS(st)) << i;
    }
}

// A collection writes the live lines to a new file and renames it over the old one. Dropping
// deleted lines leaves the sum as it was, since they never counted in it.
TEST_F(OrsDb, CollectionKeepsLiveLinesAndReplacesTheFileWhole) {
    ORSfrw db(path_.c_str());
    ORSfrw other(path_.c_str());
    ASSERT_EQ(0, db.SetOwner("nodeA"));
    std::vector<std::string> live;
    for (int i = 0; i < 6; i++) {
        std::string t = "5e00001" + std::to_string(i);
        ASSERT_EQ(0, db.AddEntry(t, entry("c=" + std::to_string(i))));
        // The odd numbers are deleted, so c=0, c=2 and c=4 stay live with their times 5e000010,
        // 5e000012 and 5e000014.
        if (i % 2) {
            ASSERT_EQ(0, db.DeleteLine(line('0', t, entry("c=" + std::to_string(i))), "5e000020"));
        } else {
            live.push_back(line('0', t, entry("c=" + std::to_string(i))));
        }
    }
    std::string sum, mod;
    ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, &mod, nullptr));
    struct stat before {};
    ASSERT_EQ(0, stat(path_.c_str(), &before));

    struct Case {
        const char* owner;
        const char* time;
        int rc;
    } refused[] = {{"nodeA", "5e00003", ORS_BAD_ARG}, {"no:de", "5e000030", ORS_BAD_ARG}};
    for (const Case& c : refused) EXPECT_EQ(c.rc, db.CollectGarbage(c.owner, c.time)) << c.owner << " " << c.time;

    ASSERT_EQ(0, db.CollectGarbage("nodeB", "5e000030"));
    std::string file = read();
    // nodeB and 251 spaces fill the 256 characters of the owner. The modification time stays at
    // 5e000020 even though the collection is later: collecting is no change to the entries.
    std::string expectHeader = sum + ":5e000030:" + mod + ":nodeB" + std::string(251, ' ') + ":\n";
    EXPECT_EQ(expectHeader, file.substr(0, ORS_HEADER_LEN)) << "the same sum, the collection time, the new owner";
    std::string body;
    for (const std::string& l : live) body += l;
    EXPECT_EQ(body, file.substr(ORS_HEADER_LEN)) << "live lines as they were, deleted ones gone";
    struct stat after {};
    ASSERT_EQ(0, stat(path_.c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file, renamed in";
    EXPECT_EQ(0640u, after.st_mode & 0777);
    EXPECT_EQ(kQzGid, after.st_gid);
    EXPECT_NE(0, access((path_ + ".gc").c_str(), F_OK)) << "no work file left";
    EXPECT_EQ(std::string(db.CsumFile().c_str()), sum);

    // Both objects go on with the new file.
    EXPECT_EQ(3u, db.LiveCount());
    EXPECT_EQ(0, db.AddEntry("5e000040", entry("after=1")));
    // The other object was opened on the file that has since been replaced, so this answer shows
    // that it moved to the new one.
    EXPECT_EQ(ORS_DUPLICATE, other.Conflict(entry("after=1")));
    EXPECT_EQ(0, other.DeleteLine(live[0], "5e000041"));
    EXPECT_EQ(ORS_NOT_FOUND, db.DeleteLine(live[0], "5e000042"));
    std::string now;
    ASSERT_EQ(0, other.GetGlobalInfo(&now, nullptr, nullptr, nullptr));
    EXPECT_EQ(now, std::string(db.CsumFile().c_str()));

    // A work file a killed collection left behind goes (its name as the
    // whole-file call makes one, its writer's lock gone with it).
    const size_t slash = path_.rfind('/');
    const std::string left = path_.substr(0, slash + 1) + "." + path_.substr(slash + 1) + ".new-killedcollct";
    qztest::writeFile(left, "half of a file");
    // Dated an hour back, so that the file looks left over and not like one another collection is
    // just writing.
    const struct timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, left.c_str(), past, 0));
    ASSERT_EQ(0, db.CollectGarbage("nodeB", "5e000050"));
    // c=0 was deleted after the first collection and after=1 was added, so c=2, c=4 and after=1
    // remain.
    EXPECT_EQ(3u, db.LiveCount());
    EXPECT_NE(0, access(left.c_str(), F_OK));
}

}  // namespace

namespace {

// An entry whose two host fields are the same, so DelMgr with the agent QZORS_M and the host's
// name picks out the entries of one node.
QZsOrsEntry nodeEntry(const std::string& objectClass, const std::string& host) {
    QZsOrsEntry e;
    e.objectClass = objectClass;
    e.objectInstance = "1.3.6.1.4.1.59413.2.2.3.35=" + host;
    e.operations = "YYYYYYYYNNY";
    e.stack = "QZs_ACMOT";
    e.qos = "QZs_CMOT_TCP";
    e.agent = "QZORS_M";
    e.targetHost = e.hostName = host;
    return e;
}

// Makes lists of entries comparable as text, in their order and with their status. The time is set
// to zeros for all of them, so a difference in time does not show. An entry that cannot be written
// becomes a marker line and does not vanish silently.
std::string textOf(const std::vector<QZsOrsEntry>& entries) {
    std::string out;
    for (const QZsOrsEntry& e : entries) {
        std::string l;
        int err = 0;
        if (!ORSfrw::FormatLine(e.live ? '0' : '1', "00000000", e, &l, &err)) l = "(unwritable)\n";
        out += l;
    }
    return out;
}

// The live entries of the classes, as a plain walk over every entry finds them.
std::string walked(const std::string& path, const char* a, const char* b) {
    ORSf reader(path.c_str());
    std::vector<QZsOrsEntry> found;
    QZsOrsEntry e;
    // The marker matches nothing textOf returns, so a file that could not be read never looks like
    // one without such entries.
    if (reader.Top() != 0) return "(unreadable)";
    while (reader.Get(&e) == 0)
        if (e.objectClass == a || (b && e.objectClass == b)) found.push_back(e);
    return textOf(found);
}

}  // namespace

TEST_F(OrsDb, NodesEntriesFromTheIndexAreThoseAWalkFindsThroughEveryChange) {
    const std::string M = ORS_MASTER_CLASS, S = ORS_SLAVE_CLASS;
    std::string h = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    std::string tenth = line('0', "5e000004", nodeEntry(S, "ten"));
    // Puts a tenth field before the line end, which makes the line no entry although its class is
    // a node's.
    tenth.insert(tenth.size() - 1, "x:");
    // Classes that share the node classes' first characters are no node's.
    write(h + line('0', "5e000001", nodeEntry(M, "m1")) + line('0', "5e000001", entry("a=1")) +
          line('0', "5e000001", nodeEntry(S, "s1")) + line('1', "5e000002", nodeEntry(S, "gone")) +
          line('0', "5e000003", nodeEntry(S.substr(0, S.size() - 1), "shorter")) +
          line('0', "5e000003", nodeEntry(S + "0", "longer")) + tenth + line('0', "5e000005", nodeEntry(S, "s2")));
    ORSfrw w(path_.c_str());
    ORSfrw other(path_.c_str());
    ASSERT_TRUE(w.IsOpen() && other.IsOpen());
    struct Step {
        const char* what;
        std::function<void()> change;
        size_t nodes;  // live master and slave entries after it
    };
    // The counts follow from the live nodes: m1, s1 and s2 at first; m2 and s3 make 5; without s1
    // 4; s2 added and one of the two deleted, still 4; s4 in for m1, still 4; without s3 3; and
    // the new file holds s9 and m9.
    const std::vector<Step> steps = {
        {"the file as found", [] {}, 3},
        {"added by this writer", [&] {
             ASSERT_EQ(0, w.AddEntry("5e000010", nodeEntry(M, "m2")));
             ASSERT_EQ(0, w.AddEntry("5e000010", entry("b=1")));
             ASSERT_EQ(0, w.AddEntry("5e000010", nodeEntry(S, "s3")));
         }, 5},
        {"deleted by this writer", [&] {
             ASSERT_EQ(0, w.DeleteLine(line('0', "5e000001", nodeEntry(S, "s1")), "5e000011"));
         }, 4},
        {"the same entry twice, one deleted", [&] {
             ASSERT_EQ(0, w.AddEntry("5e000012", nodeEntry(S, "s2")));
             ASSERT_EQ(0, w.DeleteLine(line('0', "5e000005", nodeEntry(S, "s2")), "5e000013"));
         }, 4},
        {"added and deleted by another writer", [&] {
             ASSERT_EQ(0, other.AddEntry("5e000014", nodeEntry(S, "s4")));
             ASSERT_EQ(0, other.DeleteLine(line('0', "5e000001", nodeEntry(M, "m1")), "5e000015"));
         }, 4},
        {"one host's entries deleted by this writer", [&] { EXPECT_EQ(1, w.DelMgr("QZORS_M", "s3", nullptr)); }, 3},
        {"a new file renamed in", [&] {
             const std::string fresh = dir_ + "/qzors.new";
             {
                 ORSfrw n(fresh.c_str());
                 ASSERT_EQ(0, n.AddEntry("5e000020", nodeEntry(S, "s9")));
                 ASSERT_EQ(0, n.AddEntry("5e000020", nodeEntry(M, "m9")));
             }
             ASSERT_EQ(0, rename(fresh.c_str(), path_.c_str()));
         }, 2},
    };
    // The same two classes are asked for in both orders, and the answer must come in the file's
    // order each time. A null second class means one class alone, and 1.2.3 is a class that is no
    // node's.
    const std::vector<std::pair<const char*, const char*>> asked = {
        {ORS_MASTER_CLASS, ORS_SLAVE_CLASS}, {ORS_SLAVE_CLASS, ORS_MASTER_CLASS}, {ORS_SLAVE_CLASS, nullptr},
        {ORS_MASTER_CLASS, nullptr}, {"1.2.3", nullptr}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        for (const auto& q : asked) {
            SCOPED_TRACE(std::string(q.first) + (q.second ? std::string(" ") + q.second : ""));
            const std::string want = walked(path_, q.first, q.second);
            std::vector<QZsOrsEntry> got;
            EXPECT_EQ(0, w.LiveOfClasses(q.first, q.second, &got));
            EXPECT_EQ(want, textOf(got)) << "the writer's index";
            ORSf reader(path_.c_str());
            // got still holds the writer's answer here, so LiveOfClasses has to replace what is in
            // the vector and not add to it.
            EXPECT_EQ(0, reader.LiveOfClasses(q.first, q.second, &got));
            EXPECT_EQ(want, textOf(got)) << "a reader's walk";
        }
        std::vector<QZsOrsEntry> nodes;
        EXPECT_EQ(0, w.LiveOfClasses(ORS_MASTER_CLASS, ORS_SLAVE_CLASS, &nodes));
        EXPECT_EQ(s.nodes, nodes.size());
    }
}

// The change is made after db has opened the file, so Repair cannot rest on what was found at
// opening. The writer's own changes keep the header true and give 0. What another program does
// without minding the header gives 1.
TEST_F(OrsDb, RepairAfterChangesGoesByTheLinesAsTheyAreNow) {
    struct Case {
        const char* what;
        std::function<void(ORSfrw&)> change;
        int rc;  // of the Repair that follows
    };
    const std::string kept = line('0', "5e000001", entry("k=1"));
    const std::vector<Case> cases = {
        {"nothing", [](ORSfrw&) {}, 0},
        {"an entry added", [](ORSfrw& db) { ASSERT_EQ(0, db.AddEntry("5e000009", entry("n=1"))); }, 0},
        {"an entry deleted", [&](ORSfrw& db) { ASSERT_EQ(0, db.DeleteLine(kept, "5e000009")); }, 0},
        {"one host's entries deleted", [](ORSfrw& db) { EXPECT_EQ(1, db.DelMgr("AGENT", "hostB", nullptr)); }, 0},
        {"owner and collection time", [](ORSfrw& db) {
             ASSERT_EQ(0, db.SetOwner("someone"));
             ASSERT_EQ(0, db.SetGCTime("5e000009"));
         }, 0},
        {"a line appended by another program", [&](ORSfrw&) {
             std::ofstream f(path_, std::ios::binary | std::ios::app);
             f << line('0', "5e00000a", entry("o=1"));
         }, 1},
        {"the sum overwritten by another program", [&](ORSfrw&) {
             int fd = open(path_.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             // The four bytes at offset 0 are the header's sum; the lines and the file's size stay
             // as they were.
             ASSERT_EQ(4, pwrite(fd, "beef", 4, 0));
             close(fd);
         }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path_.c_str());
        {
            ORSfrw seed(path_.c_str());
            ASSERT_EQ(0, seed.AddLine(kept, false));
            ASSERT_EQ(0, seed.AddEntry("5e000002", entry("b=1", "AGENT", "hostB")));
        }
        ORSfrw db(path_.c_str());
        ASSERT_TRUE(db.IsOpen());
        c.change(db);
        EXPECT_EQ(c.rc, db.Repair());
        std::string sum, mod;
        ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, &mod, nullptr));
        EXPECT_EQ(std::string(db.CsumFile().c_str()), sum);
        // Eight hex digits in lower case sort as text in the same order as the numbers they stand
        // for. The later seed entry has 5e000002, and mending must not set the modification time
        // below that.
        EXPECT_GE(mod, std::string("5e000002"));
        EXPECT_EQ(0, db.Repair()) << "once mended, nothing more";
    }
}
