// Every value form through QZcEncode and back through QZcDecode: the octets
// are pinned where the form's writing is fixed, the value read back must be
// the one written, pyasn1 with a type of the form must read the same value
// from our octets, and our reader must read pyasn1's own writing of it. The
// rooms are tested at their exact edges: one octet short gives -2026 (encode)
// or -5 (decode), and nothing is written past the room.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

#include "qzcmapi.h"
#include "require.h"
#include "values.h"

using namespace mapitest;

namespace {

// Drives QZcEncode and QZcDecode from tables of values. Three tests share the table built by
// cases(): one for octets and round trips, one for exact rooms, and one that exchanges files with
// a pyasn1 script. The later tests bring tables or values of their own for foreign writings, bit
// lengths, nesting, time zones and refusals. Values are made through a Values object that lives as
// long as the test, and differ() returns an empty string when two values match. Times are built
// with months counted from 0, as in the record, so month 1 is February.
QZcGenTime gt(int year, int mon, int mday, int hour, int minute, int sec, int msec, int ofsHour, int ofsMin, int utc) {
    QZcGenTime t{};
    t.year = static_cast<int16_t>(year);
    t.mon = static_cast<int16_t>(mon);
    t.mday = static_cast<int16_t>(mday);
    t.hour = static_cast<int16_t>(hour);
    t.minute = static_cast<int16_t>(minute);
    t.sec = static_cast<int16_t>(sec);
    t.msec = static_cast<int16_t>(msec);
    t.ofs_hour = static_cast<int16_t>(ofsHour);
    t.ofs_min = static_cast<int16_t>(ofsMin);
    t.utc = static_cast<int16_t>(utc);
    return t;
}

struct Case {
    // Also the stem of the row's file names in the pyasn1 test and the key of its output line, so
    // it must be unique and fit for a path.
    std::string name;
    QZcValue value;
    std::string hex;   // our octets; empty where only the reading is pinned
    std::string type;  // the pyasn1 type (tests/oracle.py)
    // Compared character by character with what the script prints, so the quotes, the 0x and the
    // braces are part of the expectation.
    std::string text;  // the value as pyasn1 shows it
};

// Rows sit at the edges of their forms. -129 takes two octets, ff7f, because one octet ends at
// -128. The counter 4294967295 takes five, because without the leading 00 the top bit would make
// it negative.
std::vector<Case> cases(Values& v) {
    // Identifier arcs are written in groups of seven bits, and the first two arcs share one
    // number. In 1.3.6.1.4.1.59413 the start is 40 + 3 = 43, or 2b, and the last arc is 83 d0 15,
    // which is 3 * 16384 + 80 * 128 + 21. In 2.999 the shared number is 80 + 999 = 1079, or 88 37.
    // Tag number 200 follows the same scheme as 81 48.
    return {
        {"number-zero", v.number(0), "020100", "INT", "0"},
        {"number-negative", v.number(-129), "0202ff7f", "INT", "-129"},
        {"number-max", v.number(INT32_MAX), "02047fffffff", "INT", "2147483647"},
        {"number-min", v.number(INT32_MIN), "020480000000", "INT", "-2147483648"},
        {"octets", v.octets("abc"), "0403616263", "OCTS", "0x616263"},
        {"octets-empty", v.octets(""), "0400", "OCTS", "0x"},
        {"oid-enterprise", v.oid({1, 3, 6, 1, 4, 1, 59413}), "06082b0601040183d015", "OID", "1.3.6.1.4.1.59413"},
        {"oid-joint", v.oid({2, 999, 3}), "0603883703", "OID", "2.999.3"},
        {"oid-max-arc", v.oid({1, 2, 4294967295u}), "06062a8fffffff7f", "OID", "1.2.4294967295"},
        {"ipaddress", v.ip(10, 1, 2, 3), "40040a010203", "IMPL(A,0,OCTS)", "0x0a010203"},
        {"counter-max", v.unsigned32(QZC_OS_COUNTER, 0xFFFFFFFFu), "410500ffffffff", "IMPL(A,1,INT)", "4294967295"},
        {"gauge", v.unsigned32(QZC_OS_GAUGE, 128), "42020080", "IMPL(A,2,INT)", "128"},
        {"ticks-zero", v.unsigned32(QZC_OS_TICKS, 0), "430100", "IMPL(A,3,INT)", "0"},
        {"opaque", v.opaque("\x01\x02"), "44020102", "IMPL(A,4,OCTS)", "0x0102"},
        {"null", v.null(), "0500", "NULL", "null"},
        {"sysid-arbitrary", v.sysidText(QZC_SYSID_ARBITRARY, "x"), "a203800178", "SYSID", "0x78"},
        {"sysid-proxy", v.sysidProxy(-2), "a2038101fe", "SYSID", "-2"},
        {"sysid-inet", v.sysidInet(192, 0, 2, 1), "a2068204c0000201", "SYSID", "0xc0000201"},
        {"sysid-domain", v.sysidText(QZC_SYSID_DOMAIN, "a.b"), "a2058303612e62", "SYSID", "0x612e62"},
        {"sysid-mac802", v.sysidText(QZC_SYSID_MAC802, std::string("\x08\x00\x2b\x01\x02\x03", 6)), "a2088406"
                                                                                     "08002b010203", "SYSID", "0x08002b010203"},
        {"sysid-x121", v.sysidText(QZC_SYSID_X121, "31"), "a20485023331", "SYSID", "0x3331"},
        {"sysid-nsap", v.sysidText(QZC_SYSID_NSAP, std::string("\x47\x00", 2)), "a20486024700", "SYSID", "0x4700"},
        {"sysid-netbios", v.sysidText(QZC_SYSID_NETBIOS, "PC"), "a20487025043", "SYSID", "0x5043"},
        {"sysid-sna", v.sysidText(QZC_SYSID_SNA, "SNA1"), "a206880453 4e4131", "SYSID", "0x534e4131"},
        {"sysid-admin", v.sysidAdmin({1, 3, 6}), "a20489022b06", "SYSID", "1.3.6"},
        {"any-utf8", v.any({0x0c, 0x02, 0xc3, 0xa9}), "0c02c3a9", "UTF8", "'\xc3\xa9'"},
        {"sequence", v.record(0, {v.number(5), v.octets("x")}), "3006020105040178", "SEQ(INT,OCTS)", "{5,0x78}"},
        {"set", v.record(1, {v.null()}), "31020500", "SET(NULL)", "{null}"},
        {"sequence-empty", v.record(0, {}), "3000", "SEQ()", "{}"},
        {"sequence-nested", v.record(0, {v.record(0, {v.null()}), v.boolean(true)}), "30073002050001 01ff",
         "SEQ(SEQ(NULL),BOOL)", "{{null},true}"},
        {"tag-context-explicit", v.tagged(QZC_CLASS_CONTEXT, 0, false, v.number(7)), "a003020107", "EXPL(C,0,INT)", "7"},
        {"tag-context-implicit", v.tagged(QZC_CLASS_CONTEXT, 5, true, v.octets("hi")), "85026869", "IMPL(C,5,OCTS)",
         "0x6869"},
        {"tag-application-explicit", v.tagged(QZC_CLASS_APPLICATION, 7, false, v.null()), "67020500",
         "EXPL(A,7,NULL)", "null"},
        {"tag-private-high-implicit",
         v.tagged(QZC_CLASS_PRIVATE, 40, true, v.record(0, {v.number(1), v.number(2)})), "ff2806020101020102",
         "IMPL(P,40,SEQ(INT,INT))", "{1,2}"},
        {"tag-nested", v.tagged(QZC_CLASS_CONTEXT, 1, false, v.tagged(QZC_CLASS_CONTEXT, 200, false, v.ip(1, 2, 3, 4))),
         "a10abf814806400401020304", "EXPL(C,1,EXPL(C,200,IMPL(A,0,OCTS)))", "0x01020304"},
        {"boolean-true", v.boolean(true), "0101ff", "BOOL", "true"},
        {"boolean-false", v.boolean(false), "010100", "BOOL", "false"},
        {"bitstring", v.bits("\xa5\x01"), "030300a501", "BITS", "0xa501"},
        {"objdescriptor", v.text(QZC_UNIV_OBJDESCRIPTOR, "d"), "070164", "OBJDESC", "'d'"},
        {"real-half", v.real(0.5), "090380ff01", "REAL", "0.5"},
        {"real-negative", v.real(-3.0), "0903c00003", "REAL", "-3.0"},
        {"real-zero", v.real(0.0), "0900", "REAL", "0.0"},
        {"real-large", v.real(1e300), "", "REAL", "1e+300"},
        {"real-tiny", v.real(5e-324), "", "REAL", "5e-324"},
        {"real-inf", v.real(std::numeric_limits<double>::infinity()), "090140", "REAL", "inf"},
        {"real-minus-inf", v.real(-std::numeric_limits<double>::infinity()), "090141", "REAL", "-inf"},
        {"enumerated", v.enumerated(-1), "0a01ff", "ENUM", "-1"},
        {"enumerated-max", v.enumerated(INT16_MAX), "0a027fff", "ENUM", "32767"},
        {"numeric", v.text(QZC_UNIV_NUMERIC, "123"), "1203313233", "NUMERIC", "'123'"},
        {"printable", v.text(QZC_UNIV_PRINTABLE, "Ab"), "13024162", "PRINTABLE", "'Ab'"},
        {"teletex", v.text(QZC_UNIV_TELETEX, "t"), "140174", "TELETEX", "'t'"},
        {"videotex", v.text(QZC_UNIV_VIDEOTEX, "v"), "150176", "VIDEOTEX", "'v'"},
        {"ia5", v.text(QZC_UNIV_IA5, "a@b"), "1603614062", "IA5", "'a@b'"},
        {"ia5-empty", v.text(QZC_UNIV_IA5, ""), "1600", "IA5", "''"},
        {"graphic", v.text(QZC_UNIV_GRAPHIC, "g"), "190167", "GRAPHIC", "'g'"},
        {"visible", v.text(QZC_UNIV_VISIBLE, "vis"), "1a03766973", "VISIBLE", "'vis'"},
        {"general", v.text(QZC_UNIV_GENERAL, "G"), "1b0147", "GENERAL", "'G'"},
        {"charstring", v.text(QZC_UNIV_CHARSTRING, "hi"), "1d026869", "CHARSTR", "0x6869"},
        {"utctime", v.time(QZC_UNIV_UTCTIME, gt(2024, 1, 29, 23, 59, 58, 0, 0, 0, 1)),
         "170d3234303232393233353935385a", "UTC", "'240229235958Z'"},
        {"utctime-1950-offset", v.time(QZC_UNIV_UTCTIME, gt(1950, 0, 1, 0, 0, 0, 0, 1, 30, 1)), "",
         "UTC", "'500101000000+0130'"},
        {"gentime-fraction-offset", v.time(QZC_UNIV_GENTIME, gt(1999, 11, 31, 0, 0, 0, 125, -5, -30, 1)), "",
         "GEN", "'19991231000000.125-0530'"},
        {"gentime-utc-half", v.time(QZC_UNIV_GENTIME, gt(9999, 11, 31, 23, 59, 59, 500, 0, 0, 1)), "",
         "GEN", "'99991231235959.5Z'"},
        {"gentime-year-zero", v.time(QZC_UNIV_GENTIME, gt(0, 0, 1, 12, 0, 0, 0, 12, 0, 1)), "",
         "GEN", "'00000101120000+1200'"},
    };
}

// Lets the tables break long hex texts with spaces; the octets from toHex are compared without
// them.
std::string strip(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The room of 65536 octets is far above what the rows need, so a failure here is about the value
// and not about space. The result code goes out through rc, and a result of 0 or less gives an
// empty vector.
Bytes encode(const QZcValue& v, int* rc) {
    Bytes out(1 << 16);
    *rc = QZcEncode(&v, out.data(), static_cast<int>(out.size()));
    out.resize(*rc > 0 ? static_cast<size_t>(*rc) : 0);
    return out;
}

// Binary mode keeps the octets as they are, with no change of line ends.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// Goes through the table twice per row, once with ample room and once with exactly the room that
// the first decode reported.
TEST(Codec, EveryFormRoundTripsAtItsPinnedOctets) {
    Values v;
    for (const Case& c : cases(v)) {
        SCOPED_TRACE(c.name);
        int rc;
        Bytes out = encode(c.value, &rc);
        ASSERT_GT(rc, 0);
        // Rows without pinned octets, such as 1e300, are still held to the round trip below.
        if (!c.hex.empty()) {
            EXPECT_EQ(strip(c.hex), toHex(out));
        }
        std::vector<unsigned char> buf(1 << 16);
        int used = QZcDecode(out.data(), static_cast<int>(out.size()), buf.data(), static_cast<int>(buf.size()));
        ASSERT_GT(used, 0) << QZcStrErr(0, used);
        // The decoder puts the top record at the first aligned place in the buffer. The vector's
        // storage is already aligned, so that place is the start.
        QZcValue* back = reinterpret_cast<QZcValue*>(buf.data());
        // Comparing with the original value, and not with the octets, also catches a mistake that
        // the encoder and the pinned hex might share.
        EXPECT_EQ("", differ(c.value, *back));
        // The reading lies inside what it reported as used.
        std::vector<unsigned char> exact(static_cast<size_t>(used) + 64, 0xEE);
        // The vector is 64 octets longer than the room passed in, and those octets hold 0xEE, so a
        // write past the room shows up as a changed octet without leaving the vector.
        ASSERT_EQ(used, QZcDecode(out.data(), static_cast<int>(out.size()), exact.data(), used));
        for (size_t i = static_cast<size_t>(used); i < exact.size(); i++) {
            ASSERT_EQ(0xEE, exact[i]) << "octet " << i;
        }
        // The tight decode must also give the right value, not merely the right count.
        EXPECT_EQ("", differ(c.value, *reinterpret_cast<QZcValue*>(exact.data())));
    }
}

// Tests both sides of each limit: the reported size has to be enough, and one octet less has to be
// refused.
TEST(Codec, RoomsAreExactInBothDirections) {
    Values v;
    for (const Case& c : cases(v)) {
        SCOPED_TRACE(c.name);
        int n;
        Bytes out = encode(c.value, &n);
        ASSERT_GT(n, 0);
        // Eight octets beyond the exact size are there to show a write past the room.
        std::vector<unsigned char> room(static_cast<size_t>(n) + 8, 0xEE);
        EXPECT_EQ(n, QZcEncode(&c.value, room.data(), n));
        // The successful encode has just filled the buffer, so the pattern must be restored before
        // the short one is tried.
        std::fill(room.begin(), room.end(), 0xEE);
        EXPECT_EQ(-2026, QZcEncode(&c.value, room.data(), n - 1));
        // Looks at the whole buffer, its beginning included: a refused encode must leave no
        // partial output, not just stay inside its room.
        for (unsigned char o : room) {
            ASSERT_EQ(0xEE, o) << "a short encode wrote into the buffer";
        }

        std::vector<unsigned char> buf(1 << 16);
        int used = QZcDecode(out.data(), n, buf.data(), static_cast<int>(buf.size()));
        ASSERT_GT(used, 0);
        // Decoding again with the reported size must report the same size, so a caller can use one
        // call to learn the room for the next.
        EXPECT_EQ(used, QZcDecode(out.data(), n, buf.data(), used));
        EXPECT_EQ(-5, QZcDecode(out.data(), n, buf.data(), used - 1));
        // The caller's own record: only what it points to takes room.
        QZcValue mine;
        // The top record goes to mine, so the result counts just the blocks it points to. For a
        // plain number that is 0, which is why the check below accepts 0 where the QZcDecode check
        // above does not.
        int outside = QZcDecodeValue(out.data(), n, buf.data(), static_cast<int>(buf.size()), &mine);
        ASSERT_GE(outside, 0);
        EXPECT_EQ("", differ(c.value, mine));
        EXPECT_EQ(outside, QZcDecodeValue(out.data(), n, buf.data(), outside, &mine));
        // With 0 octets needed there is no smaller room to try; one less would be a negative
        // length.
        if (outside > 0) {
            EXPECT_EQ(-5, QZcDecodeValue(out.data(), n, buf.data(), outside - 1, &mine));
        }
    }
    // A decode buffer that does not start aligned: the padding counts.
    Values w;
    // A record with a string inside has several blocks, so padding at the start and alignment
    // between the blocks both play a part.
    QZcValue seq = w.record(0, {w.number(1), w.octets("xyz")});
    int rc;
    Bytes out = encode(seq, &rc);
    // The fixed alignment makes buf + 1 misaligned on every run; a plain array might happen to
    // start at an address that hides the case.
    alignas(16) unsigned char buf[1024];
    int aligned = QZcDecode(out.data(), rc, buf, sizeof buf);
    int skewed = QZcDecode(out.data(), rc, buf + 1, sizeof buf - 1);
    ASSERT_GT(aligned, 0);
    // The skewed decode must count the octets skipped before the first record. If they were left
    // out, a caller who passed the reported size would come up short.
    EXPECT_GT(skewed, aligned);
    EXPECT_EQ(skewed, QZcDecode(out.data(), rc, buf + 1, skewed));
    // Finds the record as the decoder has to place it, by rounding the address up to the record's
    // alignment. With an alignment of 8, buf + 1 becomes buf + 8.
    uintptr_t at = (reinterpret_cast<uintptr_t>(buf + 1) + alignof(QZcValue) - 1) & ~(uintptr_t)(alignof(QZcValue) - 1);
    EXPECT_EQ("", differ(seq, *reinterpret_cast<QZcValue*>(at)));
    EXPECT_EQ(-5, QZcDecode(out.data(), rc, buf + 1, skewed - 1));
}

// Works in three steps: write the files for the rows, run the script once over the directory, then
// compare its lines and read its own encodings. One run for the table saves starting Python for
// each row.
TEST(Codec, PyasnReadsEveryFormAlikeAndWeReadItsWriting) {
    QZTEST_REQUIRE(system("python3 -c 'import pyasn1' 2>/dev/null") == 0, "python3-pyasn1",
                   "python3 cannot import pyasn1");
    // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/qzcmapi-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    Values v;
    std::vector<Case> all = cases(v);
    for (const Case& c : all) {
        int rc;
        Bytes out = encode(c.value, &rc);
        ASSERT_GT(rc, 0) << c.name;
        // The octets and the type go into two files with the same stem, so that the script can
        // pair them.
        writeFile(dir + "/" + c.name + ".ber", std::string(out.begin(), out.end()));
        writeFile(dir + "/" + c.name + ".type", c.type);
    }
    std::string cmd = std::string("python3 '") + QZCMAPI_ORACLE + "' '" + dir + "' > '" + dir + "/out.txt'";
    int status = system(cmd.c_str());
    std::ifstream in(dir + "/out.txt");
    std::map<std::string, std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        // The name ends at the first tab, and the rest of the line is the text, further tabs
        // included. Lines without a tab are passed over.
        size_t tab = line.find('\t');
        if (tab != std::string::npos) seen[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // The output has been read before the status is judged, and this check does not stop the test,
    // so the rows below still show which values differ.
    EXPECT_EQ(0, status) << "pyasn1 refused values (their lines say why)";
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        // A row the script left out gets an empty string from the map and fails here, under its
        // own name.
        EXPECT_EQ(c.text, seen[c.name]);
        std::ifstream re(dir + "/" + c.name + ".re", std::ios::binary);
        Bytes theirs((std::istreambuf_iterator<char>(re)), std::istreambuf_iterator<char>());
        // A file that is missing reads as empty, so this also catches a row that the script did
        // not write back.
        ASSERT_FALSE(theirs.empty());
        std::vector<unsigned char> buf(1 << 16);
        int used = QZcDecode(theirs.data(), static_cast<int>(theirs.size()), buf.data(), static_cast<int>(buf.size()));
        ASSERT_GT(used, 0) << toHex(theirs) << ": " << QZcStrErr(0, used);
        // The script may choose another valid writing, for instance of a real, so the values are
        // compared and not the octets.
        EXPECT_EQ("", differ(c.value, *reinterpret_cast<QZcValue*>(buf.data()))) << "pyasn1 wrote " << toHex(theirs);
    }
    // An ASSERT that fails returns from the test before this line, and then the directory stays
    // behind with the files of the failing row.
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}

// Elements no form holds exactly, other writings of a form, and what is not
// one element.
TEST(Codec, ReadsOtherWritingsAndRefusesWhatIsNotOneElement) {
    // Three outcomes are tested. Elements that a form cannot hold exactly come back as the "any"
    // form with their octets unchanged, so no information is lost. Other valid writings come back
    // as the plain form, such as 0481026869 for "hi", whose length is in the long form. Input that
    // is not exactly one element is refused.
    Values v;
    // The row "half an element" gets its hex after the table, by its index 20. Adding or removing
    // a row ahead of it means changing that index too. Its octets become 05 00 04, a whole NULL
    // followed by a lone 04, which is why trailing octets are expected and not a malformed
    // element.
    struct Read {
        const char* what;
        std::string hex;
        // A refused row names its exact code, and its value is left empty because it is not looked
        // at.
        int rc;           // 0: decoded
        QZcValue value;   // when decoded
    } reads[] = {
        {"integer beyond 32 bits is kept encoded", "020500ffffffff", 0, v.any(fromHex("020500ffffffff"))},
        {"bit string with unused bits is kept encoded", "030201a0", 0, v.any(fromHex("030201a0"))},
        {"constructed octet string is kept encoded", "2406040161040162", 0, v.any(fromHex("2406040161040162"))},
        {"an unknown universal type is kept encoded", "0c0161", 0, v.any(fromHex("0c0161"))},
        {"a boolean of two octets is kept encoded", "01020001", 0, v.any(fromHex("01020001"))},
        {"a time that is none is kept encoded", "170341425a", 0, v.any(fromHex("170341425a"))},
        {"counter of five octets beyond 32 bits is an implicit tag", "410501ffffffff", 0,
         v.tagged(QZC_CLASS_APPLICATION, 1, true, v.octets("\x01\xff\xff\xff\xff"))},
        {"address of three octets is an implicit tag", "4003010203", 0,
         v.tagged(QZC_CLASS_APPLICATION, 0, true, v.octets("\x01\x02\x03"))},
        {"indefinite sequence", "3080020101050000 00", 0, v.record(0, {v.number(1), v.null()})},
        {"indefinite inside indefinite", "a0803080050000000000", 0,
         v.tagged(QZC_CLASS_CONTEXT, 0, false, v.record(0, {v.null()}))},
        {"long-form length", "0481026869", 0, v.octets("hi")},
        {"four length octets", "048400000002 6869", 0, v.octets("hi")},
        {"decimal real", "090603352e452d31", 0, v.real(0.5)},
        {"real in base 16", "0903a0ff01", 0, v.real(1.0 / 16)},
        {"real minus zero", "090143", 0, v.real(-0.0)},
        {"gentime without seconds or zone", "180a32303234303130313132", 0,
         v.time(QZC_UNIV_GENTIME, gt(2024, 0, 1, 12, 0, 0, 0, 0, 0, 0))},
        {"gentime comma fraction", "181232303234303130313132303030302c32355a", 0,
         v.time(QZC_UNIV_GENTIME, gt(2024, 0, 1, 12, 0, 0, 250, 0, 0, 1))},
        {"implicit tag over two elements reads as a sequence", "a2060201010201 02", 0,
         v.tagged(QZC_CLASS_CONTEXT, 2, true, v.record(0, {v.number(1), v.number(2)}))},
        {"context [2] around a tag above 9 is no system id", "a2038a0101", 0,
         v.tagged(QZC_CLASS_CONTEXT, 2, false, v.tagged(QZC_CLASS_CONTEXT, 10, true, v.octets("\x01")))},
        {"empty input", "", QZC_MAPI_MALFORMED, {}},
        {"half an element", "0403616263"
                            "", QZC_MAPI_TRAILING, {}},
        {"length past the end", "040561", QZC_MAPI_MALFORMED, {}},
        {"five length octets", "04850000000001 61", QZC_MAPI_MALFORMED, {}},
        {"a length of 2^31", "048480000000", QZC_MAPI_MALFORMED, {}},
        {"indefinite primitive", "048061620000", QZC_MAPI_MALFORMED, {}},
        {"indefinite without its end", "30800500", QZC_MAPI_MALFORMED, {}},
        {"sequence holding half an element", "30030402 61", QZC_MAPI_MALFORMED, {}},
        {"octets after the element", "05000500", QZC_MAPI_TRAILING, {}},
        {"tag number beyond 31 bits", "1f8fffffffff7f00", QZC_MAPI_MALFORMED, {}},
    };
    // "half an element": one element followed by the start of another.
    reads[20].hex = "050004";
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        Bytes in = fromHex(strip(r.hex));
        std::vector<unsigned char> buf(4096);
        // An empty vector may return a null data pointer. Passing the buffer's address instead
        // makes sure that the empty row tests the length and not a null argument.
        int rc = QZcDecode(in.empty() ? buf.data() : in.data(), static_cast<int>(in.size()), buf.data(),
                           static_cast<int>(buf.size()));
        if (r.rc) {
            EXPECT_EQ(r.rc, rc);
            continue;
        }
        ASSERT_GT(rc, 0) << QZcStrErr(0, rc);
        EXPECT_EQ("", differ(r.value, *reinterpret_cast<QZcValue*>(buf.data())));
    }
}

// A bit string's length counts bits, as the record's readers and printers
// take it: 9 bits are written in 2 octets with 7 unused, and 2 octets read
// back as 16 bits.
TEST(Codec, BitStringLengthCountsBits) {
    // The ninth bit is the top bit of the second octet, and the seven bits after it are zero.
    uint8_t nine[] = {0xa5, 0x80};
    QZcValue v{};
    v.t = QZC_VAL_UNIV;
    v.u.univ.t = QZC_UNIV_BITSTRING;
    v.u.univ.u.bitString = {9, nine};
    int rc;
    Bytes out = encode(v, &rc);
    ASSERT_GT(rc, 0) << QZcStrErr(0, rc);
    // The contents are three octets: the count of unused bits, 16 - 9 = 7, then a5 and 80.
    EXPECT_EQ("030307a580", toHex(out));
    Bytes two = {0x03, 0x03, 0x00, 0xa5, 0x01};
    std::vector<unsigned char> buf(4096);
    ASSERT_GT(QZcDecode(two.data(), static_cast<int>(two.size()), buf.data(), static_cast<int>(buf.size())), 0);
    const QZcValue* back = reinterpret_cast<const QZcValue*>(buf.data());
    // The form is checked before the bit string member of the union is read, since another form
    // would give that length a different meaning.
    ASSERT_EQ(QZC_UNIV_BITSTRING, back->u.univ.t);
    EXPECT_EQ(16, back->u.univ.u.bitString.length);
}

// Deep values are refused both ways rather than taking the stack.
TEST(Codec, NestingIsBounded) {
    Values v;
    // Wraps a NULL in the given number of tags, so the value has one level more than that number.
    // Each value made by v.tagged becomes the inner value of the next.
    auto nest = [&](int depth) {
        QZcValue x = v.null();
        for (int i = 0; i < depth; i++) x = v.tagged(QZC_CLASS_CONTEXT, 0, false, x);
        return x;
    };
    int rc;
    // One tag less than the limit, plus the NULL inside, is exactly QZC_MAPI_MAX_DEPTH levels and
    // must pass in both directions.
    Bytes ok = encode(nest(QZC_MAPI_MAX_DEPTH - 1), &rc);
    ASSERT_GT(rc, 0);
    std::vector<unsigned char> buf(1 << 16);
    EXPECT_GT(QZcDecode(ok.data(), rc, buf.data(), static_cast<int>(buf.size())), 0);
    // One more tag goes over the limit, and the encoder has to refuse it with the depth code.
    encode(nest(QZC_MAPI_MAX_DEPTH), &rc);
    EXPECT_EQ(QZC_MAPI_TOO_DEEP, rc);
    // The same depth written by hand: a0 02 ... around NULL.
    Bytes deep = {0x05, 0x00};
    // The encoder refuses to write this value, so it is built by hand from the inside out, to show
    // that the decoder has a limit of its own.
    for (int i = 0; i < QZC_MAPI_MAX_DEPTH; i++) {
        Bytes w = {0xa0, static_cast<uint8_t>(deep.size())};
        // Lengths up to 127 take one octet; above that the long form 81 is needed, with one octet
        // for the length. Without it the octets would be malformed and the depth check would not
        // be reached.
        if (deep.size() > 127) w = {0xa0, 0x81, static_cast<uint8_t>(deep.size())};
        w.insert(w.end(), deep.begin(), deep.end());
        deep = w;
    }
    EXPECT_EQ(QZC_MAPI_TOO_DEEP, QZcDecode(deep.data(), static_cast<int>(deep.size()), buf.data(), static_cast<int>(buf.size())));
    // A tag at the last level whose value the reader makes itself (that of
    // a primitive tag, or the record of a constructed one without parts) is
    // one level deeper: the writer would refuse what was read.
    for (const Bytes& innermost : {Bytes{0x80, 0x00}, Bytes{0xa0, 0x00}}) {
        // 80 00 and a0 00 are tags with nothing inside, so the innermost value is not visible in
        // the octets. With the wrappers there are QZC_MAPI_MAX_DEPTH tags, and the value the
        // reader adds is the level too many.
        Bytes b = innermost;
        for (int i = 0; i < QZC_MAPI_MAX_DEPTH - 1; i++) {
            Bytes w = {0xa0, static_cast<uint8_t>(b.size())};
            if (b.size() > 127) w = {0xa0, 0x81, static_cast<uint8_t>(b.size())};
            w.insert(w.end(), b.begin(), b.end());
            b = w;
        }
        EXPECT_EQ(QZC_MAPI_TOO_DEEP, QZcDecode(b.data(), static_cast<int>(b.size()), buf.data(), static_cast<int>(buf.size())))
            << static_cast<int>(innermost[0]);
    }
}

// A time's zone both ways: a universal time keeps its offset, one without
// is Z, a local time is written as it always was and reads back as one, and
// what is no offset is refused in either direction.
TEST(Codec, TimesKeepTheirZone) {
    Values v;
    // Builds the element by hand so that expected octets do not come from the encoder under test.
    // The tag is 17 for a UTCTime and 18 for a GeneralizedTime, and the single length octet suits
    // texts of up to 127 characters.
    auto element = [](int form, const std::string& text) {
        Bytes b = {static_cast<unsigned char>(form == QZC_UNIV_UTCTIME ? 0x17 : 0x18),
                   static_cast<unsigned char>(text.size())};
        b.insert(b.end(), text.begin(), text.end());
        return b;
    };
    const int G = QZC_UNIV_GENTIME, U = QZC_UNIV_UTCTIME;
    struct Encoded {
        const char* what;
        int form;
        QZcGenTime time;
        const char* text;   // nullptr: refused
        // Kept apart from time because one row does not come back as it went out: a local time
        // with an offset of two hours is written as +0200 and reads back with utc set.
        QZcGenTime back;    // what the text reads as
    } encoded[] = {
        {"Z", G, gt(2003, 3, 7, 3, 4, 5, 0, 0, 0, 1), "20030407030405Z", gt(2003, 3, 7, 3, 4, 5, 0, 0, 0, 1)},
        {"+hhmm", G, gt(2003, 3, 7, 3, 4, 5, 0, 5, 30, 1), "20030407030405+0530", gt(2003, 3, 7, 3, 4, 5, 0, 5, 30, 1)},
        {"-hhmm", G, gt(2003, 3, 7, 3, 4, 5, 0, -3, -30, 1), "20030407030405-0330",
         gt(2003, 3, 7, 3, 4, 5, 0, -3, -30, 1)},
        {"-00mm", G, gt(2003, 3, 7, 3, 4, 5, 0, 0, -45, 1), "20030407030405-0045", gt(2003, 3, 7, 3, 4, 5, 0, 0, -45, 1)},
        {"+hh00 with a fraction", G, gt(2003, 3, 7, 3, 4, 5, 250, 12, 0, 1), "20030407030405.25+1200",
         gt(2003, 3, 7, 3, 4, 5, 250, 12, 0, 1)},
        {"UTCTime +hhmm", U, gt(2003, 3, 7, 3, 4, 5, 0, 1, 0, 1), "030407030405+0100", gt(2003, 3, 7, 3, 4, 5, 0, 1, 0, 1)},
        {"UTCTime -hhmm", U, gt(2049, 11, 31, 23, 59, 59, 0, -12, 0, 1), "491231235959-1200",
         gt(2049, 11, 31, 23, 59, 59, 0, -12, 0, 1)},
        {"local", G, gt(2003, 3, 7, 3, 4, 5, 0, 0, 0, 0), "20030407030405+0000", gt(2003, 3, 7, 3, 4, 5, 0, 0, 0, 0)},
        {"local with an offset reads as universal", G, gt(2003, 3, 7, 3, 4, 5, 0, 2, 0, 0), "20030407030405+0200",
         gt(2003, 3, 7, 3, 4, 5, 0, 2, 0, 1)},
        {"hours and minutes of opposite signs", G, gt(2003, 3, 7, 3, 4, 5, 0, 5, -30, 1), nullptr, {}},
        {"minutes and hours of opposite signs", G, gt(2003, 3, 7, 3, 4, 5, 0, -5, 30, 1), nullptr, {}},
        {"13 hours", G, gt(2003, 3, 7, 3, 4, 5, 0, 13, 0, 1), nullptr, {}},
        {"-13 hours", U, gt(2003, 3, 7, 3, 4, 5, 0, -13, 0, 1), nullptr, {}},
        {"60 minutes", G, gt(2003, 3, 7, 3, 4, 5, 0, 0, 60, 1), nullptr, {}},
    };
    for (const Encoded& e : encoded) {
        SCOPED_TRACE(e.what);
        int rc;
        Bytes out = encode(v.time(e.form, e.time), &rc);
        // A time without a text must be refused as a bad value. Its offset has fields of opposite
        // signs or lies outside 12 hours or 59 minutes.
        if (!e.text) {
            EXPECT_EQ(QZC_MAPI_BAD_VALUE, rc);
            continue;
        }
        ASSERT_GT(rc, 0);
        // Pins the text itself, so that an encoder and a decoder with the same mistake in the zone
        // cannot pass together.
        EXPECT_EQ(toHex(element(e.form, e.text)), toHex(out));
        std::vector<unsigned char> buf(1024);
        ASSERT_GT(QZcDecode(out.data(), static_cast<int>(out.size()), buf.data(), static_cast<int>(buf.size())), 0);
        EXPECT_EQ("", differ(v.time(e.form, e.back), *reinterpret_cast<QZcValue*>(buf.data())));
    }

    // Writings of peers: no zone, a zone of hours alone, and what is no zone.
    struct Read {
        const char* what;
        int form;
        const char* text;
        // False does not mean an error code: the decoder accepts the element but must hand it back
        // unread, in the "any" form.
        bool ok;
        QZcGenTime time;
    } reads[] = {
        {"none", G, "20030407030405", true, gt(2003, 3, 7, 3, 4, 5, 0, 0, 0, 0)},
        {"-0000", G, "20030407030405-0000", true, gt(2003, 3, 7, 3, 4, 5, 0, 0, 0, 0)},
        {"+hh", G, "20030407030405+05", true, gt(2003, 3, 7, 3, 4, 5, 0, 5, 0, 1)},
        {"UTCTime Z without seconds", U, "0304070304Z", true, gt(2003, 3, 7, 3, 4, 0, 0, 0, 0, 1)},
        {"UTCTime without a zone", U, "030407030405", false, {}},
        {"+13 hours", G, "20030407030405+1300", false, {}},
        {"60 minutes", G, "20030407030405+0560", false, {}},
        {"one digit", G, "20030407030405+5", false, {}},
        {"five digits", G, "20030407030405+05300", false, {}},
        {"letters", G, "20030407030405+ab00", false, {}},
        {"Z and an offset", G, "20030407030405Z+0100", false, {}},
        {"a sign alone", U, "030407030405-", false, {}},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        Bytes in = element(r.form, r.text);
        std::vector<unsigned char> buf(1024);
        int used = QZcDecode(in.data(), static_cast<int>(in.size()), buf.data(), static_cast<int>(buf.size()));
        // Positive for the rejected texts too, as the element around them is well formed.
        ASSERT_GT(used, 0) << QZcStrErr(0, used);
        const QZcValue& got = *reinterpret_cast<QZcValue*>(buf.data());
        // A text that is no time stays the element it came as.
        EXPECT_EQ("", differ(r.ok ? v.time(r.form, r.time) : v.any(in), got));
    }
}

// Covers the encoder's checks of its input. Out-of-range form codes, out-of-range fields and null
// pointers have separate codes, and each row pins the one it expects.
TEST(Codec, RefusesValuesOutsideTheirForms) {
    Values v;
    // Takes the value by copy, changes it and returns it, so a row starts from a valid value and
    // spoils one field. The refusal can then come from that field alone.
    auto with = [](QZcValue x, const std::function<void(QZcValue&)>& f) {
        f(x);
        return x;
    };
    struct Bad {
        const char* what;
        QZcValue value;
        int rc;
    } bads[] = {
        {"value form 6", with(v.null(), [](QZcValue& x) { x.t = 6; }), QZC_MAPI_BAD_FORM},
        {"value form -1", with(v.null(), [](QZcValue& x) { x.t = -1; }), QZC_MAPI_BAD_FORM},
        {"object syntax form 9", with(v.null(), [](QZcValue& x) { x.u.os.t = 9; }), QZC_MAPI_BAD_FORM},
        {"address not IP", with(v.ip(1, 2, 3, 4), [](QZcValue& x) { x.u.os.u.address.t = 1; }), QZC_MAPI_BAD_FORM},
        {"negative string length", with(v.octets("a"), [](QZcValue& x) { x.u.os.u.string.length = -1; }), QZC_MAPI_BAD_VALUE},
        {"string without octets", with(v.octets("a"), [](QZcValue& x) { x.u.os.u.string.value = nullptr; }), QZC_MAPI_NULL_ARGUMENT},
        {"identifier of one arc", v.oid({1}), QZC_MAPI_BAD_VALUE},
        {"identifier starting 3", v.oid({3, 1}), QZC_MAPI_BAD_VALUE},
        {"identifier 1.40", v.oid({1, 40}), QZC_MAPI_BAD_VALUE},
        {"system id form 10", with(v.sysidProxy(1), [](QZcValue& x) { x.u.sysid.t = 10; }), QZC_MAPI_BAD_FORM},
        {"any not encoded", with(v.any({5, 0}), [](QZcValue& x) { x.u.any.encoded = 0; }), QZC_MAPI_BAD_VALUE},
        {"any of no octets", with(v.any({5, 0}), [](QZcValue& x) { x.u.any.len = 0; }), QZC_MAPI_BAD_VALUE},
        {"record of -1", with(v.record(0, {}), [](QZcValue& x) { x.u.rec.n = -1; }), QZC_MAPI_BAD_VALUE},
        {"record without its array", with(v.record(0, {}), [](QZcValue& x) { x.u.rec.n = 1; }), QZC_MAPI_NULL_ARGUMENT},
        {"a bad component", v.record(0, {v.null(), with(v.null(), [](QZcValue& x) { x.t = 9; })}), QZC_MAPI_BAD_FORM},
        {"tag class 4", v.tagged(4, 0, false, v.null()), QZC_MAPI_BAD_FORM},
        {"tag number -1", v.tagged(QZC_CLASS_CONTEXT, -1, false, v.null()), QZC_MAPI_BAD_VALUE},
        {"tag without value", with(v.tagged(QZC_CLASS_CONTEXT, 0, false, v.null()), [](QZcValue& x) { x.u.tag.value = nullptr; }),
         QZC_MAPI_NULL_ARGUMENT},
        {"universal form 16", v.text(16, "x"), QZC_MAPI_BAD_FORM},
        {"time without record", with(v.time(QZC_UNIV_GENTIME, gt(2000, 0, 1, 0, 0, 0, 0, 0, 0, 1)),
                                     [](QZcValue& x) { x.u.univ.u.timeVal = nullptr; }), QZC_MAPI_NULL_ARGUMENT},
        {"month 12", v.time(QZC_UNIV_GENTIME, gt(2000, 12, 1, 0, 0, 0, 0, 0, 0, 1)), QZC_MAPI_BAD_VALUE},
        {"hour 24", v.time(QZC_UNIV_GENTIME, gt(2000, 0, 1, 24, 0, 0, 0, 0, 0, 1)), QZC_MAPI_BAD_VALUE},
        {"msec 1000", v.time(QZC_UNIV_GENTIME, gt(2000, 0, 1, 0, 0, 0, 1000, 0, 0, 1)), QZC_MAPI_BAD_VALUE},
        {"offset 13 hours", v.time(QZC_UNIV_GENTIME, gt(2000, 0, 1, 0, 0, 0, 0, 13, 0, 0)), QZC_MAPI_BAD_VALUE},
        {"year 10000", v.time(QZC_UNIV_GENTIME, gt(10000, 0, 1, 0, 0, 0, 0, 0, 0, 1)), QZC_MAPI_BAD_VALUE},
        {"UTCTime of 2050", v.time(QZC_UNIV_UTCTIME, gt(2050, 0, 1, 0, 0, 0, 0, 0, 0, 1)), QZC_MAPI_BAD_VALUE},
        {"UTCTime with a fraction", v.time(QZC_UNIV_UTCTIME, gt(2000, 0, 1, 0, 0, 0, 5, 0, 0, 1)), QZC_MAPI_BAD_VALUE},
    };
    // The room of 256 octets is ample for these small values, so a refusal cannot be about space.
    for (const Bad& b : bads) {
        unsigned char buf[256];
        EXPECT_EQ(b.rc, QZcEncode(&b.value, buf, sizeof buf)) << b.what;
    }
    unsigned char buf[8];
    EXPECT_EQ(QZC_MAPI_NULL_ARGUMENT, QZcEncode(nullptr, buf, sizeof buf));
    QZcValue n = v.null();
    // The length of 8 would be enough for a NULL, so the missing buffer is the one thing wrong
    // with this call.
    EXPECT_EQ(QZC_MAPI_NULL_ARGUMENT, QZcEncode(&n, nullptr, 8));
    // A NULL takes two octets, 05 00. With a valid buffer and a length of 0 the answer is the code
    // for lack of room and not the one for a null argument.
    EXPECT_EQ(-2026, QZcEncode(&n, buf, 0));
}

}  // namespace
