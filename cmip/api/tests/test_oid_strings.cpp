// Object identifiers as text: the strict reader's codes, the lenient
// reader's separators and arc values, and the writer whose text the lenient
// reader takes back for every arc value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qzcoidstr.h"

namespace {

// Copies the arcs out so that a vector comparison checks count and values together; an empty
// identifier with a null array gives an empty vector.
std::vector<QZcOIdType> arcsOf(const QZcObjectId& o) { return std::vector<QZcOIdType>(o.id, o.id + o.length); }

TEST(OidStrict, EachTextGivesItsArcsOrItsCodeAndAFailureLeavesTheLengthAlone) {
    struct Case {
        const char* text;
        // -512 stands for an arc without digits, which includes the empty text, and -513 for a
        // character that is no digit or an arc above 4294967295. A single dot at the end is taken,
        // a second one is not.
        int rc;
        std::vector<QZcOIdType> arcs;
    } cases[] = {
        {"1.3.6.1.4.1", 0, {1, 3, 6, 1, 4, 1}},
        {"1.3.", 0, {1, 3}},
        {"0", 0, {0}},
        {"2147483647.4294967295", 0, {2147483647u, 4294967295u}},
        {"", -512, {}},
        {".1", -512, {}},
        {"1..3", -512, {}},
        {"1.3..", -512, {}},
        {"1.3a", -513, {}},
        {"a", -513, {}},
        {"1,3", -513, {}},
        {"-1", -513, {}},
        {"1 .3", -513, {}},
        {" 1", -513, {}},
        // An arc that does not fit is refused, not wrapped into another one.
        {"1.4294967296", -513, {}},
        {"1.99999999999999999999999", -513, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QZcOIdType room[16];
        // The 77s and the length of 99 are marks: they show which elements and whether the length
        // were written.
        for (QZcOIdType& r : room) r = 77;
        QZcObjectId oid{99, room};
        EXPECT_EQ(QZcStr2Oid(c.text, &oid), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(arcsOf(oid), c.arcs);
            // The reader writes a 0 behind the last arc, so the caller's array needs one element
            // more than there are arcs.
            EXPECT_EQ(room[c.arcs.size()], 0u) << "the element after the last arc";
        } else {
            EXPECT_EQ(oid.length, 99u);
        }
        QZcOIdType worker[16];
        // The worker returns the number of arcs where the outer function returns 0, and the same
        // negative codes.
        EXPECT_EQ(QZc_str2elem(c.text, worker), c.rc == 0 ? static_cast<int>(c.arcs.size()) : c.rc);
    }
    QZcOIdType room[2];
    QZcObjectId oid{5, room};
    EXPECT_EQ(QZcStr2Oid(nullptr, &oid), -512);
    EXPECT_EQ(oid.length, 5u);
}

// Runs of dots and blanks count as one separator. Each piece is read up to its first non-digit, so
// "x9" gives 0 and "12abc" gives 12. Values are kept modulo 2^32: "-5" becomes 4294967291 and
// "4294967296" becomes 0.
TEST(OidLenient, SeparatorsRunsAndSignsGiveTheseArcs) {
    struct Case {
        std::string text;
        std::vector<QZcOIdType> arcs;
    } cases[] = {
        {" 1 3.6..1 ", {1, 3, 6, 1}},
        {"1.3.6", {1, 3, 6}},
        {"-5", {4294967291u}},
        {"+7.x9.12abc", {7, 0, 12}},
        {"-2147483648.-1", {2147483648u, 4294967295u}},
        {"4294967296", {0}},
        {" .. . ", {}},
        {"", {}},
    };
    {
        // 2047 characters is the reader's whole area: taken.
        QZcObjectId o{};
        std::string edge(1023, '1');
        edge += std::string(1024, '.');
        ASSERT_EQ(edge.size(), 2047u);
        ASSERT_EQ(StringToQZcObjId(edge.c_str(), &o), 0);
        EXPECT_EQ(o.length, 1u);
        // The reader allocates the array and the caller releases it with free.
        free(o.id);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QZcObjectId o{};
        ASSERT_EQ(StringToQZcObjId(c.text.c_str(), &o), 0);
        EXPECT_EQ(arcsOf(o), c.arcs);
        free(o.id);
    }
    // One character beyond the area is refused, nothing allocated.
    convErr = 0;
    // The null pointer lets the test see that a refused text leaves no array behind.
    QZcObjectId o{3, nullptr};
    EXPECT_EQ(StringToQZcObjId(std::string(2048, '1').c_str(), &o), -1);
    EXPECT_EQ(convErr, -5);
    EXPECT_EQ(o.id, nullptr);
}

// Arcs from 2147483648 up come out as negative numbers, 4294967295 as "-1". The strict reader
// refuses the minus sign, so only the lenient one can take such text back.
TEST(OidWriter, WritesSignedArcsThatTheLenientReaderTakesBack) {
    struct Case {
        std::vector<QZcOIdType> arcs;
        const char* text;
    } cases[] = {
        {{1, 3, 6}, "1.3.6"},
        {{}, ""},
        {{0}, "0"},
        {{2147483647u, 2147483648u, 4294967295u}, "2147483647.-2147483648.-1"},
    };
    for (const Case& c : cases) {
        std::vector<QZcOIdType> arcs = c.arcs;
        QZcObjectId oid{static_cast<uint16_t>(arcs.size()), arcs.data()};
        // Filled with x so that the end of the text must come from the writer.
        std::string out(QZcOidTextRoom(arcs.size()), 'x');
        QZcObjIdToString(&oid, &out[0]);
        EXPECT_STREQ(out.c_str(), c.text);
        QZcObjectId back{};
        ASSERT_EQ(StringToQZcObjId(out.c_str(), &back), 0);
        EXPECT_EQ(arcsOf(back), c.arcs);
        free(back.id);
    }
    // The widest arcs fill the room the writer asks for, and no more.
    std::vector<QZcOIdType> widest(40, 2147483648u);
    QZcObjectId oid{40, widest.data()};
    std::string out(QZcOidTextRoom(40), '\0');
    QZcObjIdToString(&oid, &out[0]);
    // Each arc is "-2147483648", 11 characters, and 39 dots separate the 40 arcs: 479 in all. The
    // room must be larger still, for the terminator.
    EXPECT_EQ(std::string(out.c_str()).size(), 40u * 11 + 39);
    EXPECT_LT(std::string(out.c_str()).size(), QZcOidTextRoom(40));
}

}  // namespace
