// The local registration file's reader: records as the tool sees them, every
// field's checks with the message each failure gives, and the expansion of
// the host's name and address into instances.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lrf.h"
#include "lrf_text.h"
#include "qzsmsg.h"

namespace {

// Feeds literal text to the record reader, the field splitter, the record parsers and the host and
// address expanders, and compares what comes back with tables of expected values. Messages raised
// on the way arrive through a sink as Said values, in the order they were given, in the fixture's
// said vector. The table loops that check messages clear that vector before a case, then expect it
// either empty or holding exactly one entry. Line counter and sink belong to the reader rather
// than to the fixture, so they are set up and taken down around the fixture's tests.
struct Said {
    int n;
    int status;
    std::string text;
};

class Lrf : public ::testing::Test {
protected:
    void SetUp() override {
        LRF_Reset();
        // The sink captures this fixture by pointer, so it must be removed before the fixture
        // dies; TearDown does that. Left in place, a later message would be written into a
        // destroyed vector.
        LRF_SetMessageSink([this](int n, int status, const std::string& text) { said.push_back({n, status, text}); });
    }
    void TearDown() override { LRF_SetMessageSink(nullptr); }

    // The records of a file of this text, each read with the size the tool
    // gives its kind of record.
    std::vector<std::string> records(const std::string& text, bool fatal = false) {
        // The stream reads straight from the caller's string, with its length given explicitly.
        // The cast is needed because fmemopen takes a non-const buffer; mode "r" never writes to
        // it. The string has to outlive the stream, which is closed before returning.
        FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        std::vector<std::string> out;
        std::string r;
        // k counts records handed back, not lines: lines the reader skips inside one call do not
        // advance it. A remark ahead of record 1 therefore leaves the next record still read with
        // Rec1Buf.
        for (int k = 0;; k++) {
            int size = k == 0 ? Rec1Buf : k == 1 ? Rec2Buf : RecNBuf;
            int rc = LRF_ReadRecord(&r, size, f, fatal && k < 2);
            // A positive result is a record, zero is the end of the file and a negative one a
            // fatal stop. The stop is turned into the "<fatal>" entry so that a table can tell the
            // two endings apart.
            if (rc <= 0) {
                if (rc < 0) out.push_back("<fatal>");
                break;
            }
            out.push_back(r);
        }
        std::fclose(f);
        return out;
    }

    std::vector<Said> said;
};

TEST_F(Lrf, RecordsLoseLineEndsCommentsAndTrailingBlanksAndCountEveryLine) {
    // Seven lines give five records. The remark at the start of a line and the empty line yield
    // nothing but are still counted, whereas blanks followed by a remark yield an empty record,
    // since the line is trimmed to nothing after it was accepted.
    std::vector<std::string> got = records(
        "# a remark\n"
        "\n"
        "x\n"            // two characters with its line end: a record
        "NAME:/bin/d   # where it is\n"
        "   # only blanks before the remark\n"
        "A:B:C\t \n"     // a tab is no blank
        "last:no:end");
    std::vector<std::string> want = {"x", "NAME:/bin/d", "", "A:B:C\t", "last:no:end"};
    EXPECT_EQ(want, got);
    EXPECT_EQ(7, LRF_RecNum);
    EXPECT_STREQ("7", LRF_RecNum_str);
    EXPECT_TRUE(said.empty());
}

TEST_F(Lrf, ALastLineOfOneCharacterIsSkipped) {
    // "e" has no line end, so its line is one character long and is dropped, although the counter
    // still reaches 3. With a line end it would be two characters and a record, like "x" in the
    // test above.
    EXPECT_EQ(std::vector<std::string>({"ab", "cd"}), records("ab\ncd\ne"));
    EXPECT_EQ(3, LRF_RecNum);
}

// The limits of the three kinds of record: the longest line each takes, and
// one more character, which gives message 7 and is fatal for the first two.
TEST_F(Lrf, LineLimitsOfTheThreeKindsOfRecord) {
    struct Case {
        const char* what;
        size_t len1, len2, lenN;
        std::vector<std::string> want;  // what is read; "<fatal>" when reading ended
        int message7Status;              // -1: no message 7
        // Line number the message must quote, as text; not looked at when message7Status is -1.
        const char* atLine;
    };
    const std::string a1(1531, 'a'), a2(3121, 'b'), aN(2480, 'c');
    const std::vector<Case> cases = {
        {"all at their limits", 1531, 3121, 2480, {a1, a2, aN, "end"}, -1, ""},
        {"record 1 too long", 1532, 3121, 2480, {"<fatal>"}, 1, "1"},
        {"record 2 too long", 1531, 3122, 2480, {a1, "<fatal>"}, 1, "2"},
        {"an object record too long", 1531, 3121, 2481, {a1, a2, "end"}, 0, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        said.clear();
        // Line numbers must start again at 1 for each case, or atLine would not match from the
        // second case on.
        LRF_Reset();
        std::string text = std::string(c.len1, 'a') + "\n" + std::string(c.len2, 'b') + "\n" +
                           std::string(c.lenN, 'c') + "\nend\n";
        EXPECT_EQ(c.want, records(text, true));
        if (c.message7Status < 0) {
            EXPECT_TRUE(said.empty());
        } else {
            ASSERT_EQ(1u, said.size());
            EXPECT_EQ(7, said[0].n);
            EXPECT_EQ(c.message7Status, said[0].status);
            EXPECT_EQ(std::string("ERROR:  Subfield in LRF file record ") + c.atLine +
                          " is too large to process. (QZs 1-7)\n",
                      said[0].text);
        }
    }
}

TEST_F(Lrf, AnEndlessLineCostsNoMoreThanItsLimit) {
    // The long line holds 4,194,304 characters. It must be dropped whole with a single message; if
    // its remainder were taken as further lines, there would be more messages or stray records
    // before "C:I:".
    std::string text = "N:/p\nQZs_NO_START\n" + std::string(1 << 22, 'x') + "\nC:I:\n";
    EXPECT_EQ(std::vector<std::string>({"N:/p", "QZs_NO_START", "C:I:"}), records(text));
    ASSERT_EQ(1u, said.size());
    EXPECT_EQ(7, said[0].n);
}

TEST(LrfFields, SplitAtColonsWithoutATrailingField) {
    struct Case {
        const char* record;
        std::vector<std::string> want;
    };
    // A colon closes a field, and nothing after the last colon means no further field. So "a:" is
    // one field while "a::" is two, the second empty; leading and middle empty fields are kept.
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a:", {"a"}},
        {"a::", {"a", ""}},
        {":a", {"", "a"}},
        {"a::b:", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, LRF_Fields(c.record)) << c.record;
}

// Every check of records 1 and 2: a failure is fatal (status 1) with the
// message and field named.
TEST_F(Lrf, RecordsOneAndTwo) {
    struct Case {
        bool rec1;
        std::string text;
        int message;  // 0: accepted
        const char* field;
        std::vector<std::string> want;  // name, path, qos / flag, F2..F7
    };
    // A name may have 500 characters; 501 is refused.
    const std::string n500(500, 'n'), n501(501, 'n');
    // A missing quality of service becomes QZs_CMOT_TCP and an empty flag QZs_NO_START. One
    // closing colon is harmless, but "MGR:/p:QZs_CMOT_TCP::" has an empty fourth field and fails
    // as Extra. In the name, \101 is octal 65 and becomes "A", while the control octet \001 stays
    // escaped.
    const std::vector<Case> cases = {
        {true, "MGR:/usr/QZ/bin/mgr:", 0, "", {"MGR", "/usr/QZ/bin/mgr", "QZs_CMOT_TCP"}},
        {true, "MGR:/p", 0, "", {"MGR", "/p", "QZs_CMOT_TCP"}},
        {true, "MGR:/p:QZs_SNMP_UDP", 0, "", {"MGR", "/p", "QZs_SNMP_UDP"}},
        {true, "MGR:/p:QZs_CMIP_EXP:", 0, "", {"MGR", "/p", "QZs_CMIP_EXP"}},
        {true, n500 + ":/p", 0, "", {n500, "/p", "QZs_CMOT_TCP"}},
        {true, "A\\001B\\101:/p", 0, "", {"A\\001BA", "/p", "QZs_CMOT_TCP"}},
        {true, n501 + ":/p", 6, "Name", {}},
        {true, ":/p", 6, "Name", {}},
        {true, "A\\9:/p", 6, "Name", {}},
        {true, "MGR", 6, "Path", {}},
        {true, "MGR::QZs_CMOT_TCP", 6, "Path", {}},
        {true, "MGR:/p:QZs_TCP", 13, "Quality Of Service", {}},
        {true, "MGR:/p:QZs_CMOT_TCP:x", 6, "Extra", {}},
        {true, "MGR:/p:QZs_CMOT_TCP::", 6, "Extra", {}},
        {false, "QZs_NO_START", 0, "", {"QZs_NO_START", "", "", "", "", "", ""}},
        {false, "", 0, "", {"QZs_NO_START", "", "", "", "", "", ""}},
        {false, ":dadi", 0, "", {"QZs_NO_START", "dadi", "", "", "", "", ""}},
        {false, "QZs_NO_START:dadi::QZs_WELL_BEHAVED:15:", 0, "",
         {"QZs_NO_START", "dadi", "", "QZs_WELL_BEHAVED", "15", "", ""}},
        {false, "QZs_NO_STOP:1:2:3:4:5:6", 0, "", {"QZs_NO_STOP", "1", "2", "3", "4", "5", "6"}},
        {false, "QZs_YES_START:1:2:3:4:5:6:7", 6, "Extra", {}},
        {false, "QZs_MAYBE", 13, "Initial Startup Flag", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        said.clear();
        std::vector<std::string> got;
        int rc;
        if (c.rec1) {
            LrfRec1 r;
            rc = LRF_ParseRec1(c.text, &r);
            if (rc == 0) got = {r.name, r.path, r.qos};
        } else {
            LrfRec2 r;
            rc = LRF_ParseRec2(c.text, &r);
            if (rc == 0) got = {r.flag, r.f[0], r.f[1], r.f[2], r.f[3], r.f[4], r.f[5]};
        }
        if (c.message == 0) {
            EXPECT_EQ(0, rc);
            EXPECT_EQ(c.want, got);
            EXPECT_TRUE(said.empty());
        } else {
            EXPECT_NE(0, rc);
            // Must be an ASSERT: the lines below index said[0], which does not exist if no message
            // came.
            ASSERT_EQ(1u, said.size());
            EXPECT_EQ(c.message, said[0].n);
            EXPECT_EQ(1, said[0].status);
            // The leading ", " and the closing " field." pin the whole field name, so "Class"
            // alone would not pass for "Object Class".
            EXPECT_NE(std::string::npos, said[0].text.find(std::string(", ") + c.field + " field."))
                << said[0].text;
        }
    }
}

// Object records: the checks in their order (the first failure decides, as
// a warning), the operation vector, stack and quality of service, and the
// password of the vector.
TEST_F(Lrf, ObjectRecords) {
    struct Case {
        std::string text;
        // Chooses the stack when the record names none: true gives QZs_ACMIP, false QZs_ACMOT. A
        // stack written in the record wins over it.
        bool osi;
        int message;
        const char* field;
        std::vector<std::string> want;  // class, instance, ops, stack, qos, password
    };
    // Longest class and instance accepted; the cases add one character to each to have them
    // refused.
    const std::string c50(50, 'c'), i2048(2048, 'i');
    const std::vector<Case> cases = {
        {"1.2.3:inst:QZs_GETR/QZs_DELE", false, 0, "",
         {"1.2.3", "inst", "YNNNNNYNNNN", "QZs_ACMOT", "QZs_CMOT_UDP", ""}},
        {"1.2.3:inst:QZs_GETR/*", false, 0, "", {"1.2.3", "inst", "YYYYYYYYNNY", "QZs_ACMOT", "QZs_CMOT_UDP", ""}},
        {"1.2.3:inst:*/QZs_BOGUS", false, 0, "",
         {"1.2.3", "inst", "YYYYYYYYNNY", "QZs_ACMOT", "QZs_CMOT_UDP", ""}},
        {"1.2.3:inst://QZs_EVTC//QZs_CANR/", false, 0, "",
         {"1.2.3", "inst", "NNNNNNNNYNY", "QZs_ACMOT", "QZs_CMOT_UDP", ""}},
        {"1.2.3:inst", false, 0, "", {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ACMOT", "QZs_CMOT_UDP", ""}},
        {"1.2.3:inst::", true, 0, "", {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ACMIP", "QZs_CMIP_EXP", ""}},
        {"1.2.3:inst::QZs_ACMIP", false, 0, "", {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ACMIP", "QZs_CMIP_EXP", ""}},
        {"1.2.3:inst::QZs_ACMOT", true, 0, "", {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ACMOT", "QZs_CMOT_UDP", ""}},
        {"1.2.3:inst::QZs_ASNMP", false, 0, "", {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ASNMP", "QZs_SNMP_UDP", ""}},
        {"1.2.3:inst::QZs_ACMOT_TCP", false, 0, "",
         {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ACMOT", "QZs_CMOT_TCP", ""}},
        {"1.2.3:inst::QZs_ACMOT_UDP", false, 0, "",
         {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ACMOT", "QZs_CMOT_UDP", ""}},
        {"1.2.3:inst:::key=v/QZs_Pwd=s\\145cret", false, 0, "",
         {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ACMOT", "QZs_CMOT_UDP", "secret"}},
        {"1.2.3:inst:::QZs_Pwd=a=b", false, 0, "", {"1.2.3", "inst", "NNNNNNNNNNN", "QZs_ACMOT", "QZs_CMOT_UDP", "a=b"}},
        {c50 + ":" + i2048 + ":*", false, 0, "", {c50, i2048, "YYYYYYYYNNY", "QZs_ACMOT", "QZs_CMOT_UDP", ""}},
        {"", false, 6, "Object Class", {}},
        {c50 + "c:inst", false, 6, "Object Class", {}},
        {"1.2.3", false, 6, "Object Instance", {}},
        {"1.2.3:" + i2048 + "i", false, 6, "Object Instance", {}},
        {"1.2.3:inst:QZs_GETR/QZs_PUT", false, 6, "Operation", {}},
        {"1.2.3:inst::QZs_OSI", false, 13, "Stack", {}},
        {"1.2.3:inst:::QZs_Pwd=a/QZs_Pwd=b", false, 6, "Vector", {}},
        {"1.2.3:inst:::QZs_Pwd=", false, 6, "Vector", {}},
        {"1.2.3:inst:::key", false, 6, "Vector", {}},
        {"1.2.3:inst:::a=b//c=d", false, 6, "Vector", {}},
        {"1.2.3:inst:::=v", false, 6, "Vector", {}},
        {"1.2.3:inst:::QZs_Pwd=\\8", false, 6, "Vector", {}},
        {"1.2.3:inst:::QZs_Pwd=" + std::string(257, 'p'), false, 6, "Vector", {}},
        // The sixth field is looked at first, then the class.
        {":inst:QZs_BAD:QZs_BAD:x:extra", false, 6, "Extra", {}},
        {":inst:QZs_BAD:QZs_BAD", false, 6, "Object Class", {}},
        {"1.2.3:inst:QZs_BAD:QZs_BAD", false, 6, "Operation", {}},
        {"1.2.3:inst::QZs_BAD:QZs_Pwd", false, 13, "Stack", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 70));
        said.clear();
        LrfObject o;
        // The second argument is the quality of service for a plain QZs_ACMOT stack. The _TCP and
        // _UDP forms, QZs_ACMIP and QZs_ASNMP bring their own.
        int rc = LRF_ParseRecN(c.text, "QZs_CMOT_UDP", c.osi, &o);
        if (c.message == 0) {
            ASSERT_EQ(0, rc);
            EXPECT_EQ(c.want, std::vector<std::string>({o.objectClass, o.instance, o.ops, o.stack, o.qos, o.password}));
            EXPECT_TRUE(said.empty());
        } else {
            EXPECT_NE(0, rc);
            ASSERT_EQ(1u, said.size());
            EXPECT_EQ(c.message, said[0].n);
            EXPECT_EQ(0, said[0].status) << "an object record's failure is a warning";
            EXPECT_NE(std::string::npos, said[0].text.find(std::string(", ") + c.field + " field.")) << said[0].text;
        }
    }
}

TEST(LrfOperations, KeywordPositions) {
    // The order is the contract: a keyword's index here is its position in the eleven-letter
    // operation vector that object records carry.
    const char* keys[] = {"QZs_GETR", "QZs_SETC", "QZs_SETU", "QZs_ACTC", "QZs_ACTU", "QZs_CREA",
                          "QZs_DELE", "QZs_GETN", "QZs_EVTC", "QZs_EVTU", "QZs_CANR"};
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(i, LRF_OpIndex(keys[i]));
        std::string v;
        ASSERT_TRUE(LRF_OpVector(keys[i], &v));
        std::string want(11, 'N');
        want[static_cast<size_t>(i)] = 'Y';
        EXPECT_EQ(want, v);
    }
    EXPECT_EQ(-1, LRF_OpIndex("qzs_getr"));
    // "*" is a wildcard for the vector and has no position of its own.
    EXPECT_EQ(-1, LRF_OpIndex("*"));
}

TEST(LrfText, CanonicalForm) {
    struct Case {
        std::string in;
        size_t max;
        bool ok;
        std::string out;
    };
    // The maximum counts octets, not characters of text: "\001\002\003" is twelve characters yet
    // fits a limit of 3. An escape needs three octal digits and a value up to \377; \400 would be
    // 256.
    const std::vector<Case> cases = {
        {"plain", 500, true, "plain"},
        {"\\101\\102", 500, true, "AB"},
        {"a\\134b", 500, true, "a\\134b"},  // a backslash stays escaped
        {"tab\\011", 500, true, "tab\\011"},
        {"\\377", 500, true, "\\377"},
        {"\\400", 500, false, ""},
        {"\\12", 500, false, ""},
        {"end\\", 500, false, ""},
        {"\\08a", 500, false, ""},
        {std::string(3, 'x'), 3, true, "xxx"},
        {std::string(4, 'x'), 3, false, ""},
        {"\\001\\002\\003", 3, true, "\\001\\002\\003"},
        {"\\001\\002\\003\\004", 3, false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(c.ok, LRF_Canonical(c.in, c.max, &out)) << c.in;
        if (c.ok) {
            EXPECT_EQ(c.out, out) << c.in;
        }
    }
    std::string raw;
    // Appending one octet at a time keeps the zero octet, at which a C string would end.
    for (int i = 0; i < 256; i++) raw += static_cast<char>(i);
    std::string back;
    ASSERT_TRUE(QZsstr2octets(QZsoctets2str(raw), 256, &back));
    EXPECT_EQ(raw, back) << "every octet survives its canonical text";
}

TEST_F(Lrf, InstanceExpansion) {
    struct Case {
        std::string in, host, addr;
        bool ok;
        std::string out;
        int message;  // 21 when it is said
    };
    // An escaped mark is literal: \041 ends as "!" and \176 as "~", without being replaced. Digits
    // 8 and 9 are taken by weight, so \089 is 8*8+9 = 73, "I". A missing host or address matters
    // only where its mark occurs. With "gamma" put in, 2040 characters grow to 2045 and pass,
    // while 2044 grow to 2049 and fail.
    const std::vector<Case> cases = {
        {"host=!,addr=~", "gamma", "10.1.2.3", true, "host=gamma,addr=10.1.2.3", 0},
        {"!!~~", "g", "1.2.3.4", true, "gg1.2.3.41.2.3.4", 0},
        {"lit=\\041", "gamma", "10.1.2.3", true, "lit=!", 0},
        {"lit=\\176", "gamma", "10.1.2.3", true, "lit=~", 0},
        {"bs=\\134", "gamma", "", true, "bs=\\134", 0},
        {"ctl=\\001", "gamma", "", true, "ctl=\\001", 0},
        {"raw=\x01", "gamma", "", true, "raw=\\001", 0},
        {"nine=\\089", "gamma", "", true, "nine=I", 0},
        {"cut=\\04", "gamma", "", false, "", 0},
        {"bad=\\x41", "gamma", "", false, "", 0},
        {"noaddr=~", "gamma", "", false, "", 21},
        {"nohost=!", "", "1.2.3.4", false, "", 21},
        {"plain", "", "", true, "plain", 0},
        {std::string(2040, 'i') + "!", "gamma", "", true, std::string(2040, 'i') + "gamma", 0},
        {std::string(2044, 'i') + "!", "gamma", "", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 40));
        said.clear();
        std::string mid, out;
        // The address step works on the host step's output, and && skips it when the first fails,
        // so one case gives at most one message.
        bool ok = LRF_ExpandHost(c.in, c.host, &mid) && LRF_ExpandAddr(mid, c.addr, &out);
        EXPECT_EQ(c.ok, ok);
        if (c.ok) {
            EXPECT_EQ(c.out, out);
        }
        // Message 21 is for a mark with no value to put in. Bad escapes and results that are too
        // long fail without a message.
        if (c.message) {
            ASSERT_EQ(1u, said.size());
            EXPECT_EQ(21, said[0].n);
            EXPECT_EQ(0, said[0].status);
        } else {
            EXPECT_TRUE(said.empty());
        }
    }
}

TEST(LrfMessages, PositionalValuesAndFieldNames) {
    // Values fill the text by position: "4" is the record number, the field name comes second.
    EXPECT_EQ("ERROR:  Syntax error on LRF record #4, Vector field. (QZs 1-6)\n",
              LRF_MessageText(6, {"4", LRF_FieldName(LRF_F_VECTOR)}));
    EXPECT_EQ("qzdelobj - Static Registration Utility\n", LRF_MessageText(1, {"qzdelobj"}));
    EXPECT_EQ("ERROR:  Option '' requires an argument. (QZs 1-24)\n", LRF_MessageText(24, {}))
        << "a missing value is left empty";
    // A number without a text gives an empty string.
    EXPECT_EQ("", LRF_MessageText(38, {}));
    const char* names[] = {"Name",         "Path",         "Quality Of Service", "Extra", "Initial Startup Flag",
                           "Object Class", "Object Instance", "Operation",       "Stack", "Vector"};
    // Field numbers start at 1 and the array at 0, hence i - 1.
    for (int i = 1; i <= 10; i++) EXPECT_STREQ(names[i - 1], LRF_FieldName(i));
}

}  // namespace
