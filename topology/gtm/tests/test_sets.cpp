// The model's set operations, and octet strings read from and printed to a
// stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gtmobjset.h"
#include "gtmreports.h"
#include "gtmtesttext.h"
#include "qztest.h"

namespace {

// Small integers stand in for element pointers, so the set operations can be checked by value and
// order without allocating any objects; the pointers are never dereferenced here. The set tests
// fill lists, apply an operation and read the cells back in order through items. The octet string
// tests push text through temporary files and compare what the reader stores, returns and writes
// to stderr, then compare printed output with exact text.
void* E(intptr_t v) { return reinterpret_cast<void*>(v); }

void fill(ObjectLstSet& s, std::initializer_list<intptr_t> v) {
    for (intptr_t x : v) s.append(E(x));
}

// Follows the cells directly from the first to the null link, so duplicates and order show up
// exactly as stored.
std::vector<intptr_t> items(const ObjectLstSet& s) {
    std::vector<intptr_t> out;
    for (ObjectListElement* c = s.firstCell(); c != nullptr; c = c->next)
        out.push_back(reinterpret_cast<intptr_t>(c->elementPtr));
    return out;
}

// Each case starts with fresh sets and checks only a afterwards. The cases that pass a as its own
// argument matter because the operation then changes the list it is reading: duplicating {1, 2}
// into itself must stop at {1, 2, 1, 2}, not chase its own new cells.
TEST(ObjectLstSet, Operations) {
    struct Case {
        const char* what;
        std::vector<intptr_t> a, b;
        void (*op)(ObjectLstSet&, ObjectLstSet&);
        std::vector<intptr_t> result;
    } cases[] = {
        {"merge keeps order, skips members", {1, 2}, {3, 2, 4}, [](ObjectLstSet& a, ObjectLstSet& b) { a.merge(b); },
         {1, 2, 3, 4}},
        {"merge into empty", {}, {5, 6}, [](ObjectLstSet& a, ObjectLstSet& b) { a.merge(b); }, {5, 6}},
        {"merge with itself", {1, 2}, {}, [](ObjectLstSet& a, ObjectLstSet&) { a.merge(a); }, {1, 2}},
        {"difference", {1, 2, 3}, {2, 9}, [](ObjectLstSet& a, ObjectLstSet& b) { a.difference(b); }, {1, 3}},
        {"difference with empty", {1, 2}, {}, [](ObjectLstSet& a, ObjectLstSet& b) { a.difference(b); }, {1, 2}},
        {"difference on empty", {}, {1}, [](ObjectLstSet& a, ObjectLstSet& b) { a.difference(b); }, {}},
        {"difference with itself", {1, 2}, {}, [](ObjectLstSet& a, ObjectLstSet&) { a.difference(a); }, {}},
        {"duplicate once", {}, {7}, [](ObjectLstSet& a, ObjectLstSet& b) { a.duplicate(b); }, {7}},
        {"duplicate twice", {}, {7},
         [](ObjectLstSet& a, ObjectLstSet& b) {
             // Unlike merge, duplicate appends without looking for members, so the second call
             // adds another 7.
             a.duplicate(b);
             a.duplicate(b);
         },
         {7, 7}},
        {"duplicate itself", {1, 2}, {}, [](ObjectLstSet& a, ObjectLstSet&) { a.duplicate(a); }, {1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        ObjectLstSet a, b;
        for (intptr_t x : c.a) a.append(E(x));
        for (intptr_t x : c.b) b.append(E(x));
        c.op(a, b);
        EXPECT_EQ(c.result, items(a)) << c.what;
    }
}

TEST(ObjectLstSet, CompareAddAndRemove) {
    ObjectLstSet a, b, c, empty1, empty2;
    fill(a, {1, 2, 3});
    fill(b, {3, 1, 2});
    fill(c, {1, 2});
    EXPECT_EQ(0, a.compare(b)) << "order does not matter";
    EXPECT_EQ(1, a.compare(c));
    EXPECT_EQ(0, empty1.compare(empty2));
    EXPECT_EQ(1, empty1.compare(a));
    ObjectLstSet d;
    fill(d, {1, 2, 4});
    // Both sets have three elements and differ only in 3 against 4, so equal lengths alone do not
    // make sets equal.
    EXPECT_EQ(1, a.compare(d));
    // Adding returns -1 for a new element and otherwise the position of the existing one: 9 sits
    // at position 2 of {1, 2, 9}, counted from zero.
    EXPECT_EQ(-1, c.addElement(E(9)));
    EXPECT_EQ(2, c.addElement(E(9)));
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 9}), items(c));
    // A successful removal returns 2 here, which matches the number of elements left; removing an
    // absent element returns -1 and changes nothing.
    EXPECT_EQ(2, c.removeElement(E(1)));
    EXPECT_EQ(-1, c.removeElement(E(1)));
    EXPECT_EQ((std::vector<intptr_t>{2, 9}), items(c));
}

TEST(ObjectLstSet, HeaderExchangeHandsTheCellsOver) {
    ObjectLstSet* giver = new ObjectLstSet;
    fill(*giver, {4, 5});
    ObjectLstSet taker;
    taker.takeHeader(*giver);
    EXPECT_EQ(0, giver->length());
    delete giver;  // releases nothing: the cells are the taker's
    EXPECT_EQ((std::vector<intptr_t>{4, 5}), items(taker));
    ObjectLstSet view;
    view.viewHeader(taker);
    EXPECT_EQ(items(taker), items(view));
    // The view shares the taker's cells, so it has to drop them before it is destroyed. The length
    // check after it shows that restart leaves the owner's cells alone.
    view.restart();
    EXPECT_EQ(2, taker.length());
}

// A stream with the given text, read back by the reader.
struct Read {
    bool any;
    OctetString s;
    std::string err;
};

// Stderr is captured around the read alone, so err holds only what the reader itself wrote. Text
// is written with its size, which also allows an empty stream.
Read readFrom(const std::string& text) {
    std::string path = qztest::makeTempDir("octet") + "/in";
    FILE* w = fopen(path.c_str(), "w");
    fwrite(text.data(), 1, text.size(), w);
    fclose(w);
    FILE* in = fopen(path.c_str(), "r");
    Read r;
    testing::internal::CaptureStderr();
    r.any = readOctetStringLine(in, r.s);
    r.err = testing::internal::GetCapturedStderr();
    // What follows the line stays in the stream.
    fclose(in);
    return r;
}

TEST(OctetStringConsole, ReadsOneLine) {
    GtmReports reports;
    // An error is set first so that the check below can see it being cleared.
    GtmError(gtmCode(GTM_INTERNAL_ERROR), "earlier");
    Read r = readFrom("\nnext\n");
    EXPECT_TRUE(r.any);
    EXPECT_EQ(0u, r.s.getLen());
    EXPECT_EQ(0, GtmGetError()) << "an empty line clears the gtm error";

    r = readFrom("abc\nrest\n");
    EXPECT_EQ(3u, r.s.getLen());
    EXPECT_EQ(std::string("abc"), std::string(r.s.getStrPtr(), 3));

    // The end of the stream ends the line; at the very end nothing is read.
    r = readFrom("tail");
    EXPECT_TRUE(r.any);
    EXPECT_EQ(std::string("tail"), std::string(r.s.getStrPtr(), r.s.getLen()));
    // The return value is what separates the end of the stream from an empty line, since both
    // leave a length of 0.
    r = readFrom("");
    EXPECT_FALSE(r.any);
    EXPECT_EQ(0u, r.s.getLen());

    // 255 characters are kept; the rest of a longer line is dropped with a
    // warning, and the next line is read as it stands.
    std::string longLine(300, 'x');
    // Index 254 is the 255th character, the last one kept. Finding the E there shows that the cut
    // falls after it and drops the remaining 45.
    longLine[254] = 'E';
    r = readFrom(longLine + "\n");
    EXPECT_EQ(255u, r.s.getLen());
    EXPECT_EQ('E', r.s.getStrPtr()[254]);
    EXPECT_NE(std::string::npos, r.err.find("warning")) << r.err;
    // Exactly 255 characters is still within the limit, so no warning may appear.
    r = readFrom(std::string(255, 'y') + "\n");
    EXPECT_EQ(255u, r.s.getLen());
    EXPECT_EQ("", r.err);
}

TEST(OctetStringConsole, ReadingLeavesTheNextLineInTheStream) {
    std::string path = qztest::makeTempDir("octet") + "/in";
    FILE* w = fopen(path.c_str(), "w");
    fputs("one\ntwo\n", w);
    fclose(w);
    FILE* in = fopen(path.c_str(), "r");
    OctetString a, b;
    EXPECT_TRUE(readOctetStringLine(in, a));
    EXPECT_TRUE(readOctetStringLine(in, b));
    EXPECT_EQ(std::string("two"), std::string(b.getStrPtr(), b.getLen()));
    // After both lines the stream is at its end, so a third read must report that nothing was
    // read.
    EXPECT_FALSE(readOctetStringLine(in, b));
    fclose(in);
}

std::string printed(const OctetString* s) {
    return gtmtest::captured([&](FILE* f) { printOctetString(s, f); });
}

TEST(OctetStringConsole, Print) {
    OctetString abc("abc", 3);
    EXPECT_EQ("Octet Length: 3\nOctet String: abc\n", printed(&abc));
    // The explicit length keeps the bytes after the zero, at which a plain C string would end.
    OctetString nul("a\0b", 3);
    EXPECT_EQ("Octet Length: 3\nOctet String: a b\n", printed(&nul)) << "a zero byte prints as a blank";
    OctetString empty;
    EXPECT_EQ("Octet Length: 0\nOctet String: \n", printed(&empty));
    // A null pointer has its own output, distinct from that of an empty string.
    EXPECT_EQ("Octet String = NULL\n", printed(nullptr));
}

}  // namespace
