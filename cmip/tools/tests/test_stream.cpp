// The operation stream reader and the record printer: a script written by
// the Python generator (every item, value, filter, error and operation
// code, counts at their limits) read and printed against a golden file;
// streams that are bad or cut short, rooms too small and the retry, and
// many filter values in one operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzefake.h"
#include "qzems.h"
#include "qztest.h"
#include "script_bytes.h"

namespace {

using scriptbytes::s16;
using scriptbytes::s32;
using scriptbytes::oid;
using scriptbytes::integer;

// Every keyword a reader may fill.
std::vector<QZcOpParmsPair> everyKeyword() {
    // Readers and printer get vv.data() without a length, so the pair with keyword 0 has to stay
    // last. The null variables are the slots a reader fills.
    std::vector<QZcOpParmsPair> v;
    for (int kw : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 22, 23, 24, 25, 26}) v.push_back({kw, nullptr});
    v.push_back({0, nullptr});
    return v;
}

// What the printer leaves out, printed the same way.
void printRest(const std::vector<QZcOpParmsPair>& vv) {
    FILE* out = fake_out();
    for (const QZcOpParmsPair& e : vv) {
        const void* v = e.variable;
        // A slot the operation didn't fill prints nothing.
        if (!v) continue;
        switch (e.keyword) {
            case 1: {
                auto* ac = static_cast<const QZcAccessControl*>(v);
                std::fprintf(out, "  ACCESS CONTROL: ctx %d encoding %d residue %d length %d oid ", ac->ctxid,
                             ac->encoding, ac->residue, ac->length);
                PrintObjectId(ac->oid);
                break;
            }
            case 2:
            case 9:
            case 10: {
                auto* any = static_cast<const QZcAnyType*>(v);
                std::fprintf(out, "  ANY %d: encoded %d length %d\n", e.keyword, any->encoded, any->len);
                // The flag decides what ptr means: encoded bytes for PrintAnyType, or else the
                // address of a QZcAgentTrap. Information of another unencoded kind must not get
                // here.
                if (any->encoded) {
                    PrintAnyType("    ", any);
                } else {
                    auto* t = reinterpret_cast<const QZcAgentTrap*>(any->ptr);
                    std::fprintf(out, "  TRAP: generic %d specific %d time %u community %.*s bindings %d\n",
                                 t->generic_trap, t->specific_trap, static_cast<unsigned>(t->time_stamp),
                                 t->community.length, reinterpret_cast<const char*>(t->community.value), t->vbl->n);
                    // Samples the list instead of printing it all. With 64 bindings the indexes
                    // are 0, 21, 42 and 63, so the first and the last are both among them.
                    for (int i = 0; i < t->vbl->n; i += 21) {
                        std::fputs("    BINDING: ", out);
                        PrintObjectId(&t->vbl->v[i]->name);
                        std::fprintf(out, "    VALUE: %d\n", t->vbl->v[i]->value.u.number);
                    }
                }
                break;
            }
            case 5: PrintAttrIdList(static_cast<const QZcAttrIdList*>(v)); break;
            case 13: {
                // 1 << 14 words of eight bytes are the 8 << 14 bytes passed as room, 131072.
                std::vector<uint64_t> buf(1 << 14);
                QZcAttribute* a = nullptr;
                int r = QZeCnvFilter(static_cast<const QZcFilter*>(v), buf.data(), 8 << 14, &a);
                // A positive result is printed as 0, which keeps sizes out of the golden file,
                // while a failure shows its own code. a stays null unless the call sets it.
                std::fprintf(out, "  FILTER: %d\n", r > 0 ? 0 : r);
                if (a) PrintValue("    ", &a->attributeValue);
                break;
            }
            case 17: {
                auto* s = static_cast<const QZcScope*>(v);
                std::fprintf(out, "  SCOPE: %d %d\n", s->t, s->scope);
                break;
            }
            case 23: std::fputs("  REFERENCE:\n", out); PrintInstance(static_cast<const QZcObjectInstance*>(v)); break;
            case 24: std::fprintf(out, "  SYNC: %d\n", *static_cast<const int32_t*>(v)); break;
            default: break;
        }
    }
}

// The streams are bound for the whole process. SetUp binds the output and input() binds the
// reader, each passing null for the other side, so the tests count on null leaving that side as it
// was.
class Stream : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("stream");
        outPath_ = dir_ + "/out";
        out_ = std::fopen(outPath_.c_str(), "w+");
        ASSERT_NE(out_, nullptr);
        FakeBindStreams(nullptr, out_);
    }
    void TearDown() override {
        // Null in tests that print without reading a script.
        if (in_) std::fclose(in_);
        std::fclose(out_);
    }
    // Each call writes a new file, in0, in1 and so on, and binds it, so a test can feed one stream
    // after another and each starts at position 0.
    void input(const std::string& bytes) {
        if (in_) std::fclose(in_);
        std::string path = dir_ + "/in" + std::to_string(n_++);
        qztest::writeFile(path, bytes);
        in_ = std::fopen(path.c_str(), "r");
        ASSERT_NE(in_, nullptr);
        FakeBindStreams(in_, nullptr);
    }
    // The file is read back by its path, past the buffer of out_, so that has to be flushed first.
    // The result is everything printed since SetUp; a caller after one piece must cut it out
    // itself.
    std::string output() {
        std::fflush(out_);
        return qztest::readFile(outPath_);
    }
    // The position of the same FILE the reader uses, which makes a rewind visible.
    long position() const { return std::ftell(in_); }

    std::string dir_, outPath_;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    int n_ = 0;
};

// The reader of each operation of the generated script, in its order.
enum Op { kGet, kSet, kAction, kEvent, kCreate };

// Reads one operation with the reader op names, prints what came back in a fixed order and returns
// the reader's result. Pointers the chosen reader doesn't set stay null and their sections are
// skipped. After a failure just the result line is printed.
int readOne(Op op, std::vector<unsigned char>& buf, std::vector<QZcOpParmsPair>& vv) {
    QZcObject* o = nullptr;
    QZcCreateObject* co = nullptr;
    bool confirmed = false;
    QZcModList* mods = nullptr;
    QZcActionType* at = nullptr;
    QZcEventType* et = nullptr;
    int room = static_cast<int>(buf.size());
    // Stays if no case of the switch runs, and then counts as a failure.
    int r = -9;
    switch (op) {
        case kGet: r = FakeGetInd(nullptr, nullptr, buf.data(), room, &o, vv.data()); break;
        case kSet: r = FakeSetInd(nullptr, nullptr, buf.data(), room, &o, &confirmed, &mods, vv.data()); break;
        case kAction: r = FakeActionInd(nullptr, nullptr, buf.data(), room, &o, &confirmed, &at, vv.data()); break;
        case kEvent: r = FakeEventInd(nullptr, nullptr, buf.data(), room, &o, &confirmed, &et, vv.data()); break;
        case kCreate: r = FakeCreateInd(nullptr, nullptr, buf.data(), room, &co, vv.data()); break;
    }
    FILE* out = fake_out();
    // Success prints as "ok" and not as the number of bytes, so the golden file holds no sizes.
    std::fprintf(out, "== result %s confirmed %d\n", r >= 0 ? "ok" : std::to_string(r).c_str(), confirmed ? 1 : 0);
    if (r < 0) return r;
    if (o) PrintObject(o);
    if (co) PrintCreateObject(co);
    if (at) {
        // The action type, and the event type below, come back through their own pointers and not
        // in vv. Each is put in a list of one entry, with its keyword and the closing 0, to go
        // through PrintParmList.
        QZcOpParmsPair one[] = {{4, reinterpret_cast<QZcOpVarType>(at)}, {0, nullptr}};
        PrintParmList(one);
    }
    if (et) {
        QZcOpParmsPair one[] = {{12, reinterpret_cast<QZcOpVarType>(et)}, {0, nullptr}};
        PrintParmList(one);
    }
    // mods is null except after a set, so the loop tests it before its count.
    for (int i = 0; mods && i < mods->n; i++) {
        const QZcModifyItem* m = mods->v[i];
        std::fprintf(out, "  MOD: m %d operator %d id ", m->m, m->modifyOperator);
        if (m->attributeId.t == QZC_LOCAL_FORM) {
            std::fprintf(out, "local %d\n", m->attributeId.u.localForm);
        } else {
            PrintObjectId(&m->attributeId.u.globalForm);
        }
        // Bit 2 of m says that the modification carries a value; without it attributeValue is not
        // read.
        if (m->m & 2) PrintValue("    ", &m->attributeValue);
    }
    PrintParmList(vv.data());
    printRest(vv);
    // Every record lies in the caller's buffer.
    for (const QZcOpParmsPair& e : vv) {
        // Checks where each record starts, not where it ends.
        auto* p = reinterpret_cast<unsigned char*>(e.variable);
        if (p) {
            EXPECT_TRUE(p >= buf.data() && p < buf.data() + buf.size()) << "keyword " << e.keyword;
        }
    }
    return r;
}

TEST_F(Stream, GeneratedScriptReadsIntoTheRecordsItMeant) {
    const std::string script = dir_ + "/all.bin";
    qztest::RunResult g = qztest::runProgram({"/usr/bin/python3", QZE_STREAM_GEN, "all", script});
    ASSERT_EQ(g.status, 0) << g.err;
    input(qztest::readFile(script));
    // Has to follow the generator's order exactly. The test chooses the reader, and a wrong one
    // here would also put the reads after it out of step.
    const Op order[] = {kGet,   kGet,   kGet,   kSet,   kAction, kEvent, kEvent, kEvent, kCreate, kCreate,
                        kCreate, kGet,  kGet,   kGet,   kGet,    kGet,   kGet,   kGet};
    for (Op op : order) {
        // A fresh buffer and fresh slots for each operation, so nothing left by one can pass for a
        // result of the next.
        std::vector<unsigned char> buf(1 << 18);
        std::vector<QZcOpParmsPair> vv = everyKeyword();
        EXPECT_GE(readOne(op, buf, vv), 0);
    }
    // The whole script was taken.
    EXPECT_EQ(FakeReadShort(), -1);
    const std::string golden = std::string(QZE_GOLDEN_DIR) + "/stream_all.txt";
    if (std::getenv("QZE_UPDATE_GOLDEN")) qztest::writeFile(golden, output());
    EXPECT_EQ(output(), qztest::readFile(golden)) << "golden " << golden << " (QZE_UPDATE_GOLDEN=1 rewrites it)";
}

std::string emptyObject() { return s16(205) + oid({1, 2}) + s16(0); }
// Wraps a body in the codes that open and close a parameter list. The caller adds 202, the end of
// the operation, because some cases need a stream that stops before it.
std::string parms(const std::string& body) { return s16(203) + body + s16(301); }

TEST_F(Stream, BadAndShortStreamsFailWithoutReadingPastTheBuffer) {
    std::string arcs35 = s16(35);
    for (int i = 0; i < 35; i++) arcs35 += s32(i);
    std::string and17 = s16(502) + s16(17);
    // Just the count of 65, with no bindings behind it.
    std::string binds65 = s16(318) + s16(1) + s16(0) + s16(0) + s32(0) + s16(0) + s16(65);
    std::string parms21;
    // Each parameter is two bytes of code and four of value. The last case relies on that: the
    // first 20 * 6 = 120 bytes are 20 whole parameters, which are accepted where 21 are not.
    for (int i = 0; i < 21; i++) parms21 += s16(307) + s32(i);
    struct Case {
        const char* what;
        std::string bytes;
        int rc;
    };
    // The expected results are -1 for a stream that is bad or ends early and -5 for a room that is
    // too small. 0 stands for success, where the reader's own result may be any number from 0 up.
    const Case cases[] = {
        {"end inside an identifier", s16(205) + s16(3) + s32(1), -1},
        {"end inside a name", emptyObject().substr(0, 10), -1},
        {"end before the end code", emptyObject(), -1},
        {"end inside a parameter list", s16(203) + s16(307), -1},
        {"nothing at all", "", -1},
        {"unknown value code", parms(s16(311) + s16(1) + oid({-1}) + s16(499)) + s16(202), -1},
        {"value codes between the tables", parms(s16(311) + s16(1) + oid({-1}) + s16(414)) + s16(202), -1},
        {"unknown filter code", parms(s16(303) + s16(599)) + s16(202), -1},
        {"unknown item code", parms(s16(303) + s16(501) + s16(699)) + s16(202), -1},
        {"unknown error code", parms(s16(313) + s16(2)) + s16(202), -1},
        {"35 arcs", s16(205) + arcs35 + s16(0) + s16(202), -1},
        {"17 relative names", s16(205) + oid({1}) + s16(17) + s16(202), -1},
        {"7 assertions", s16(205) + oid({1}) + s16(1) + s16(7) + s16(202), -1},
        {"129 attributes", parms(s16(311) + s16(129)) + s16(202), -1},
        {"129 identifiers", parms(s16(302) + s16(129)) + s16(202), -1},
        {"129 modifications", s16(206) + s16(129) + s16(202), -1},
        {"17 filter members", parms(s16(303) + and17) + s16(202), -1},
        {"9 substrings", parms(s16(303) + s16(501) + s16(605) + s16(9)) + s16(202), -1},
        {"65 bindings", parms(binds65) + s16(202), -1},
        {"21 parameters", parms(parms21) + s16(202), -1},
        {"a negative count", parms(s16(311) + s16(-1)) + s16(202), -1},
        {"a negative length", parms(s16(311) + s16(1) + oid({-1}) + s16(402) + s16(-2) + "ab") + s16(202), -1},
        {"a negative bit count", parms(s16(311) + s16(1) + oid({-1}) + s16(420) + s16(-9)) + s16(202), -1},
        // Room for it is asked first; with the room the end is seen.
        {"a huge length in a small room", parms(s16(311) + s16(1) + oid({-1}) + s16(402) + s16(32767) + "ab"), -5},
        {"20 parameters are fine", parms(parms21.substr(0, 20 * 6)) + s16(202), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input(c.bytes);
        // A buffer of exactly its room, so a placement past it is seen.
        std::vector<unsigned char> buf(4096);
        std::vector<QZcOpParmsPair> vv = everyKeyword();
        // o and mods start as pointers that are not null, so finding null in o after a failure
        // proves that the reader cleared it.
        QZcObject* o = reinterpret_cast<QZcObject*>(&buf);
        bool confirmed;
        QZcModList* mods = reinterpret_cast<QZcModList*>(&buf);
        int r = FakeSetInd(nullptr, nullptr, buf.data(), 4096, &o, &confirmed, &mods, vv.data());
        if (c.rc == 0) {
            EXPECT_GE(r, 0);
            continue;
        }
        EXPECT_EQ(r, c.rc);
        EXPECT_EQ(o, nullptr);
        // Holds even where the stream broke after some parameters had been read: a failed call
        // leaves no slot pointing at a half-read operation.
        for (const QZcOpParmsPair& e : vv) EXPECT_EQ(e.variable, nullptr) << e.keyword;
    }
}

TEST_F(Stream, TooSmallARoomRewindsAndTheRetryReadsTheSameOperation) {
    const std::string script = dir_ + "/all.bin";
    qztest::RunResult g = qztest::runProgram({"/usr/bin/python3", QZE_STREAM_GEN, "all", script});
    ASSERT_EQ(g.status, 0) << g.err;
    input(qztest::readFile(script));
    std::vector<unsigned char> big(1 << 18);
    std::vector<QZcOpParmsPair> vv = everyKeyword();
    QZcObject* o = nullptr;
    // A first read with ample room gives the two values the retries must reproduce: the bytes
    // needed and the position after one operation.
    const int need = FakeGetInd(nullptr, nullptr, big.data(), static_cast<int>(big.size()), &o, vv.data());
    ASSERT_GT(need, 0);
    const long after = position();
    std::fseek(in_, 0, SEEK_SET);
    // Rooms of 64, 128, 256 and so on. The limit of 20 tries ends the loop should the reader
    // refuse for ever.
    int room = 64, tries = 0, r;
    std::vector<unsigned char> buf;
    do {
        // Exactly as large as the room passed, so the two can't disagree.
        buf.assign(static_cast<size_t>(room), 0);
        r = FakeGetInd(nullptr, nullptr, buf.data(), room, &o, vv.data());
        if (r == -5) {
            // A refusal has to put the stream back at the start of the operation, or the next try
            // would begin in the middle of it.
            EXPECT_EQ(position(), 0) << room;
            EXPECT_EQ(o, nullptr);
        }
        room *= 2;
        tries++;
    } while (r == -5 && tries < 20);
    // The size doesn't depend on the room: a tight buffer gives the same result as the large one.
    EXPECT_EQ(r, need);
    EXPECT_EQ(position(), after);
    // More than five tries means that the fifth, with 1024 bytes, was refused. The operation is
    // thus big enough to make the loop repeat.
    EXPECT_GT(tries, 5);
    // The result counts the last placement's padding: a room short of the
    // last placement is refused, exactly the result is enough.
    std::fseek(in_, 0, SEEK_SET);
    buf.assign(static_cast<size_t>(need), 0);
    // The refusal rewinds the stream, so the call after it reads the same operation without a
    // seek.
    EXPECT_EQ(FakeGetInd(nullptr, nullptr, buf.data(), need - 8, &o, vv.data()), -5);
    EXPECT_EQ(FakeGetInd(nullptr, nullptr, buf.data(), need, &o, vv.data()), need);
}

TEST_F(Stream, ManyFilterValuesInOneOperation) {
    // Each filter value of an operation used to double the filter area.
    std::string filterValue = s16(438) + s16(502) + s16(2) + s16(501) + s16(604) + oid({-7}) + s16(501) + s16(601) +
                              oid({1, 3, 6}) + integer(5);
    std::string list = s16(311) + s16(25);
    // A negative number stands for a local identifier: the last attribute is written as -25 and
    // read back below as local form 25.
    for (int i = 0; i < 25; i++) list += oid({-(i + 1)}) + filterValue;
    // The 100 after the end code belongs to no operation. Reading it afterwards shows that the
    // reader stopped right behind 202, and the -1 after it that nothing else was left.
    input(parms(list) + s16(202) + s16(100));
    std::vector<unsigned char> buf(1 << 20);
    // Asks for the attribute list alone, which makes it entry 0.
    std::vector<QZcOpParmsPair> vv = {{6, nullptr}, {0, nullptr}};
    QZcObject* o = nullptr;
    ASSERT_GT(FakeGetInd(nullptr, nullptr, buf.data(), static_cast<int>(buf.size()), &o, vv.data()), 0);
    auto* l = reinterpret_cast<QZcAttrList*>(vv[0].variable);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->n, 25);
    EXPECT_EQ(l->v[24]->attributeId.t, QZC_LOCAL_FORM);
    EXPECT_EQ(l->v[24]->attributeId.u.localForm, 25);
    // A filter used as an attribute value comes back as a tagged value.
    EXPECT_EQ(l->v[24]->attributeValue.t, QZC_VAL_TAG);
    EXPECT_EQ(FakeReadShort(), 100);
    EXPECT_EQ(FakeReadShort(), -1);
}

TEST_F(Stream, ReceiveHeaders) {
    // The first message, 108 and 111, names its request with 213 and comes back with 77. The
    // second, 106 and 112, has no 213 and gets 100. The 99 begins no message the reader accepts.
    input(s16(108) + s16(111) + s16(213) + s32(77) + s16(106) + s16(112) + s16(99) + s16(0));
    QZcPDUCntl c{};
    // With 1 as the second argument the call takes nothing from the stream: the next one still
    // gets the first message, with its 77.
    EXPECT_EQ(FakeReceive(0, 1, &c, 0, nullptr), 2048);
    ASSERT_EQ(FakeReceive(0, 0, &c, 0, nullptr), 1);
    EXPECT_EQ(c.u.msg.fu_type, 0);
    EXPECT_EQ(c.u.msg.primitive, 2);
    EXPECT_EQ(c.u.msg.req_id, 77);
    EXPECT_EQ(c.u.msg.addr.t, QZC_ADDR_LOCAL);
    EXPECT_EQ(c.u.msg.addr.u.laddr, 52);
    ASSERT_EQ(FakeReceive(0, 0, &c, 0, nullptr), 1);
    EXPECT_EQ(c.u.msg.fu_type, 3);
    EXPECT_EQ(c.u.msg.primitive, 1);
    EXPECT_EQ(c.u.msg.req_id, 100);
    // A confirmation must name its request with 213.
    EXPECT_EQ(FakeReceive(0, 0, &c, 0, nullptr), -1);
    EXPECT_EQ(FakeReceive(0, 0, &c, 0, nullptr), -1);
}

TEST_F(Stream, PrinterIndentsAndItsEdgeCases) {
    // A record in a tag in a record ... indents two blanks a level, and six
    // blanks once an indent reaches 38.
    std::vector<QZcValue> v(24);
    // Each value is a record of one member, the value after it, which makes 23 records inside one
    // another. The vector must not grow after this, as that would move the values the pointers
    // lead to. The last one is left out here because it closes the chain.
    for (size_t i = 0; i + 1 < v.size(); i++) {
        v[i].t = QZC_VAL_REC;
        v[i].u.rec.n = 1;
        v[i].u.rec.v = &v[i + 1];
    }
    v.back().t = QZC_VAL_OS;
    v.back().u.os.t = QZC_OS_EMPTY;
    PrintValue("", &v[0]);
    // All zero, with no bytes: prints as "No value".
    QZcAnyType none{};
    PrintAnyType("", &none);
    QZcErrors e21{};
    // A code the printer has no text for, which it must say instead of reading the union.
    e21.t = 21;
    PrintCmisError(&e21);
    std::vector<QZcOpParmsPair> vv = everyKeyword();
    // Each variable is null here, so the printer meets a full list with nothing in it.
    PrintParmList(vv.data());
    QZcOIdType arcs[] = {1, 3, 6, 1, 4, 1, 59413};
    QZcProcessingFailure pf{};
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    // The class uses the first two arcs of the array and the error identifier all seven, so the
    // two print differently.
    oc.u.globalForm = {2, arcs};
    pf.moc = &oc;
    pf.errorId = {7, arcs};
    // The BER encoding of NULL: tag 5, length 0.
    unsigned char null[] = {5, 0};
    QZcAnyType info{1, 2, null};
    pf.errorInfo = &info;
    QZcErrors e10{};
    // t has to agree with the union member: 10 goes with processingFailure.
    e10.t = 10;
    e10.u.processingFailure = &pf;
    PrintCmisError(&e10);
    const std::string golden = std::string(QZE_GOLDEN_DIR) + "/printer_edges.txt";
    if (std::getenv("QZE_UPDATE_GOLDEN")) qztest::writeFile(golden, output());
    const std::string got = output();
    EXPECT_EQ(got, qztest::readFile(golden));
    EXPECT_NE(got.find("Any Type\n    No value\n"), std::string::npos);
    EXPECT_NE(got.find("code 21 not implemented\n"), std::string::npos);
    EXPECT_NE(got.find("  ERROR ID: 1.3.6.1.4.1.59413  ERROR INFO TYPE: Any Type\n"), std::string::npos);
    EXPECT_NE(got.find("\n      RECORD TYPE:  Sequence\n"), std::string::npos);
}

TEST_F(Stream, OnlyTheNameFormsOfAnInstancePrintRelativeNames) {
    QZcOIdType arcs[] = {2, 5, 4, 3};
    QZcRelativeDistinguishedName rdn{};
    rdn.n = 1;
    rdn.ava[0].attributeType = {4, arcs};
    rdn.ava[0].attributeValue.t = QZC_VAL_OS;
    rdn.ava[0].attributeValue.u.os.t = QZC_OS_EMPTY;
    // Octets a peer chose: read as a name list they are a count and
    // pointers made of 'A's.
    std::vector<uint8_t> octets(512, 'A');
    // Both name forms must print exactly this text, down to the empty line at its end.
    const std::string name = "      REL DISTING NAME:\n        ATTRIBUTE ID: 2.5.4.3\n"
                             "        ATTRIBUTE VALUE TYPE: Object Syntax\n        OBJECT SYNTAX TYPE:  Empty\n\n";
    struct {
        int form;
        std::string printed;
    } cases[] = {{QZC_OI_DN, name}, {QZC_OI_LOCALDN, name}, {QZC_OI_NONSPECIFIC, "\n"}};
    for (const auto& c : cases) {
        // A new instance for each form, so nothing of the name set for one case remains in the
        // next.
        QZcObjectInstance oi{};
        oi.t = c.form;
        if (c.form == QZC_OI_NONSPECIFIC) {
            oi.u.nonSpecificForm = {static_cast<int32_t>(octets.size()), octets.data()};
        } else {
            oi.u.dn.n = 1;
            oi.u.dn.v[0] = &rdn;
        }
        // output() returns all the text so far. Its size before the call is where this instance's
        // own text begins.
        const size_t before = output().size();
        PrintInstance(&oi);
        EXPECT_EQ(c.printed, output().substr(before)) << "form " << c.form;
    }
}

}  // namespace
