// Octet strings: ownership, the text form both ways and the error state.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "zrotoctet.h"

namespace {

// encode() hands out an array that the caller must free with delete[]. A null result becomes
// "<null>", so that a failure can't pass for an empty text.
std::string textOf(const OctetString& s) {
    char* t = s.encode();
    std::string out = t != nullptr ? t : "<null>";
    delete[] t;
    return out;
}

TEST(OctetStringText, FormReadsBackToTheSameBytes) {
    // Which bytes count as printable depends on the locale. Fixing it keeps 0xFF and 0xC3 escaped,
    // as the table expects.
    setlocale(LC_ALL, "C");
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {std::string("A\\\0\n\xFF", 5), "A\\\\\\00\n\\FF"},
        {"\\", "\\\\"},
        {std::string("\x07\xC3", 2), "\\07\\C3"},
        {"plain text\t", "plain text\t"},
        {"", ""},
    };
    for (const Case& c : cases) {
        OctetString s(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
        EXPECT_EQ(c.text, textOf(s));
        // doEncode() is told no size, so the buffer must fit the longest form: three characters a
        // byte and the terminator. The first case turns 5 bytes into 10 characters.
        char buffer[64];
        EXPECT_EQ(static_cast<int>(c.text.size()), s.doEncode(buffer));
        EXPECT_EQ(c.text, std::string(s.static_encode()));
        OctetString back(c.text.c_str());
        EXPECT_TRUE(back == s) << c.text;
    }
}

TEST(OctetStringText, ReaderStopsAtTheEndOfItsText) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"\\\\", "\\"},
        {"ab\\4", "ab\\4"},  // an escape cut off by the end stands for itself
        {"ab\\", "ab\\"},
        {"\\41\\4", "A\\4"},
    };
    for (const Case& c : cases) {
        // In the last case \41 is a whole escape, the byte 0x41 or 'A'; the \4 after it lacks a
        // digit, so both its characters stay and three bytes result.
        OctetString s(c.text);
        EXPECT_EQ(c.bytes, std::string(s.getStrPtr() != nullptr ? s.getStrPtr() : "", s.getLen())) << c.text;
    }
}

TEST(OctetStringText, StaticFormNeverCutsSilently) {
    std::string fits(342, '\x01');
    OctetString a(fits.data(), static_cast<unsigned>(fits.size()));
    EXPECT_EQ(1026u, strlen(a.static_encode()));
    // Each byte takes three characters: the 342 above make 1026 and fit, while these 400 would
    // need 1200. The cut must fall between escapes, so the last one before the dots is still
    // whole.
    std::string longer(400, '\x01');
    OctetString b(longer.data(), static_cast<unsigned>(longer.size()));
    std::string shown = b.static_encode();
    EXPECT_LE(shown.size(), 1027u);
    EXPECT_EQ("...", shown.substr(shown.size() - 3));
    EXPECT_EQ("\\01", shown.substr(shown.size() - 6, 3));
}

// New bytes taken from the string's own, or from a string that shares
// them (a copy's view), of another length: the old bytes must outlive the
// copy out of them.
TEST(OctetStringOwnership, SetFromBytesItHoldsItself) {
    struct Case {
        const char* what;
        unsigned from, length;
        const char* want;
    } cases[] = {
        {"a shorter middle", 2, 3, "cde"},
        {"a shorter head", 0, 1, "a"},
        {"the same length", 0, 6, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OctetString s("abcdef", 6);
        ASSERT_EQ(0, s.setOct(s.getStrPtr() + c.from, c.length));
        ASSERT_EQ(c.length, s.getLen());
        EXPECT_EQ(std::string(c.want), s.getStrPtr());
    }
    // Bytes lent by a view of the target's own.
    OctetString target("abcdef", 6), view;
    view.copy(target);
    ASSERT_EQ(0, target.setOct(view.getStrPtr() + 4, 2));
    EXPECT_EQ(std::string("ef"), target.getStrPtr());
    // The view still points to the array that target has replaced. restart() forgets the pointer
    // without freeing it; otherwise the view's destructor would release that array a second time.
    view.restart();
}

TEST(OctetStringOwnership, SetCopyRestartAndClear) {
    OctetString s("abc", 3);
    const char* before = s.getStrPtr();
    EXPECT_EQ(0, s.setOct("xyz", 3));
    EXPECT_EQ(before, s.getStrPtr());  // same length: the array is reused
    EXPECT_EQ(0, s.setOct("wxyz", 4));
    EXPECT_EQ(4u, s.getLen());
    EXPECT_EQ(0, s.setOct("", 0));
    EXPECT_EQ(0u, s.getLen());
    EXPECT_EQ(nullptr, s.getStrPtr());
    s.clear();
    s.clear();

    OctetString source("moved", 5), target;
    // copy() shares the array and neither side knows of the other, so one of the two must be
    // restarted before both are destroyed.
    target.copy(source);
    source.restart();
    EXPECT_EQ(std::string("moved"), target.getStrPtr());  // released once, by target

    OctetString empty1, empty2, x("ab", 2), y("ac", 2);
    EXPECT_TRUE(empty1 == empty2);
    EXPECT_TRUE(x != y);
    x = empty1;
    EXPECT_EQ(0u, x.getLen());
    x.clear();
    x = "text";
    EXPECT_EQ(4u, x.getLen());
    // A null text gives an empty string; it is not read.
    x = static_cast<const char*>(nullptr);
    EXPECT_EQ(0u, x.getLen());

    OctetString* both = OctetString("ab", 2) + OctetString("cd", 2);
    ASSERT_NE(nullptr, both);
    EXPECT_EQ(std::string("abcd"), both->getStrPtr());
    delete both;
    char* e = empty1.encode();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ('\0', e[0]);
    delete[] e;
}

}  // namespace
