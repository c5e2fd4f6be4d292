// The map database's records: their XDR streams byte by byte, older versions,
// limits, damaged streams, and the routines that make, copy and free them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "test_mapdb_support.h"

using namespace mapdbtest;

namespace {

// An XDR stream written by hand.
struct Stream {
    // Each writer adds a multiple of four bytes, so the stream stays word-aligned between calls.
    // The padding in str() depends on this, and so does appending one stream's bytes to another's.
    std::vector<uint8_t> b;
    Stream& u32(uint32_t v) {
        // The shift is a signed int so that the loop can end at -8. 0x01020304 goes out as 01 02
        // 03 04.
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
        return *this;
    }
    Stream& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Stream& f32(float f) {
        uint32_t v;
        // The float's bit pattern is copied, not its value converted: 2.0f becomes the word
        // 0x40000000.
        memcpy(&v, &f, 4);
        return u32(v);
    }
    // An object id: its bytes least significant first.
    Stream& id(uint32_t v) {
        for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
        return *this;
    }
    Stream& str(const char* s) {
        // A string starts with a presence word. Null is that word alone, as 0, while an empty
        // string is 1 followed by length 0, so the two stay distinct. "net" takes 12 bytes: 1, 3,
        // then 6e 65 74 00.
        if (!s) return u32(0);
        u32(1).u32(static_cast<uint32_t>(strlen(s)));
        // The terminating zero is not part of the data. Padding is worked out from the size of the
        // whole stream, which is right because everything before the string is already a multiple
        // of four.
        b.insert(b.end(), s, s + strlen(s));
        while (b.size() % 4) b.push_back(0);
        return *this;
    }
    std::string hex() const {
        std::string h;
        char buf[3];
        for (uint8_t c : b) {
            snprintf(buf, sizeof buf, "%02x", c);
            h += buf;
        }
        return h;
    }
};

std::string hexOf(const char* data, int length) {
    Stream s;
    // Storing into uint8_t turns a negative char into 0..255, so hex() prints two digits for a
    // byte such as 0xff.
    s.b.assign(data, data + length);
    return s.hex();
}

// Gives the stream as hex, or "refused" when the encoder returns 0; that word cannot be mistaken
// for hex digits. The encoder's buffer is freed here, while the record stays with the caller.
template <class R>
std::string encoded(R* record, int (*encode)(void*, char**, int*)) {
    char* data = nullptr;
    int length = 0;
    if (!encode(record, &data, &length)) return "refused";
    std::string h = hexOf(data, length);
    free(data);
    return h;
}

template <class R>
R* decoded(const Stream& s, void* (*decode)(char*, int)) {
    // Decoders take a non-const buffer, so they get a copy. It is gone once this function returns,
    // so a decoded record must own its strings and lists and not point into the stream.
    std::vector<uint8_t> copy = s.b;
    return static_cast<R*>(decode(reinterpret_cast<char*>(copy.data()), static_cast<int>(copy.size())));
}

// ---- golden streams of the versions written ----------------------------------

TEST(RecordStreams, MapRecordVersion3) {
    mapinfo* r = newMapInfo("net", "current", nullptr, "c", 99);
    r->state = 0x20000 | 0x2;
    // newMapInfo stamps the current time, so a fixed value has to replace it before the bytes can
    // be compared.
    r->creationTime = 0x01020304;
    r->lastClosedTime = 0;
    r->rootSubmapId = 1;
    r->homeSubmapId = 2;
    r->compoundScheme = 2;
    r->marginalThreshold = 30;
    r->criticalThreshold = 70;
    r->lastSymbolId = 5;
    r->lastSubmapId = 6;
    addMapAppInfo(r, "IP Map", 0x11223344);
    r->reserved = 7;
    Stream s;
    s.u32(3).str("net").str("current").u32(0x20002).str(nullptr).str("c").i32(0x01020304).i32(0).u32(1).u32(2);
    // After the last submap id 6 comes the application list: a count of 1, then the entry's own
    // version 1, its name and its id. The 99 given to newMapInfo and the reserved 7 close the
    // record.
    s.i32(2).i32(30).i32(70).u32(5).u32(6).u32(1).u32(1).str("IP Map").id(0x11223344).i32(99).i32(7);
    EXPECT_EQ(s.hex(), encoded(r, encodeMapInfo));
    // The same bytes frozen as text: the files on every station hold these.
    EXPECT_EQ(
              "0000000300000001000000036e657400000000010000000763757272656e740000020002000000000000000100000001"
              "6300000001020304000000000000000100000002000000020000001e0000004600000005000000060000000100000001"
              "00000001000000064950204d61700000443322110000006300000007",
              encoded(r, encodeMapInfo));
    freeMapInfo(r);
}

TEST(RecordStreams, ObjectSubmapAndSymbolRecordsOfTheNewestVersions) {
    objinfo* o = newObjInfo(0x0a0b0c0d, "router");
    o->state = 0x50000 | 0xff;
    o->reserved1 = 1;
    o->reserved2 = 2;
    Stream so;
    // The low state bits 0xff are written along with the high ones. The two 1s after the label are
    // defaults from newObjInfo; the last two words are the reserved fields.
    so.u32(2).id(0x0a0b0c0d).u32(0x500ff).str("router").u32(1).u32(1).i32(1).i32(2);
    EXPECT_EQ(so.hex(), encoded(o, encodeMapObject));
    // The object id lies least significant byte first, the version beside
    // it most significant first.
    EXPECT_EQ("000000020d0c0b0a", encoded(o, encodeMapObject).substr(0, 16));
    freeObjInfo(o);

    submapinfo* m = newSubmapInfo(12, "Root", "IP Map", 0x01000000, 0, 1, 0, 2);
    m->zoomFactor = 2.0f;
    m->zoomX = 99;  // in memory only
    m->busLastX = 4;
    Stream sm;
    sm.u32(2).u32(12).u32(0).str("Root").str(nullptr).str(nullptr).str("IP Map").id(0x01000000).u32(0);
    // The four -1 values are the maker's window defaults. The 99 in zoomX appears nowhere in the
    // stream.
    sm.i32(1).i32(0).i32(2).i32(0).i32(0).f32(2.0f).i32(0).i32(0).i32(-1).i32(-1).i32(-1).i32(-1);
    // Nine bus and circle words, with busLastX as the sixth, then two reserved words.
    sm.i32(0).i32(0).i32(0).i32(0).i32(0).i32(4).i32(0).i32(0).i32(0).i32(0).i32(0);
    EXPECT_EQ(sm.hex(), encoded(m, encodeSubmapInfo));
    freeSubmapInfo(m);

    QZwObjectId targets[] = {7, 0x100};
    // The strings are literals and the target array is local, so the symbol must hold its own
    // copies: freeSymInfo below may not release these.
    ExecInfo exec;
    exec.application = const_cast<char*>("ping");
    exec.action = nullptr;
    exec.targetPolicy = 1;
    exec.targets = targets;
    exec.numTargets = 2;
    syminfo* y = newConnSymInfo(3, "link", 0x44, 12, 2, 2, 1, "Connection:Generic", 2, &exec, 8, 9);
    y->numAppNames = 1;
    // The array and the name come from the C heap because they pass to the symbol and are released
    // with it.
    y->appNames = static_cast<char**>(calloc(1, sizeof(char*)));
    y->appNames[0] = strdup("IP Map");
    Stream sy;
    sy.u32(3).u32(3).u32(0).str("link").id(0x44).u32(12).i32(2).str("Connection:Generic").u32(2).u32(2);
    sy.i32(1).i32(0).i32(0).i32(0).u32(0).u32(8).u32(9).u32(1).str("IP Map").i32(2);
    // Targets are object ids, so they are written least significant byte first, unlike the count
    // before them: 0x100 becomes 00 01 00 00.
    sy.str("ping").str(nullptr).i32(1).u32(2).id(7).id(0x100).i32(0).i32(0);
    EXPECT_EQ(sy.hex(), encoded(y, encodeMapSymbol));
    freeSymInfo(y);
}

// ---- older versions, written by hand -----------------------------------------

TEST(RecordStreams, MapRecordVersion2HasNoApplicationList) {
    Stream s;
    s.u32(2).str("old").str("current").u32(0x10000 | 0x1).str("snap").str(nullptr).i32(100).i32(200).u32(1);
    // The 55 follows directly on the last submap id 4, with no count word between. Reading a count
    // here would take 55 as the number of applications.
    s.u32(2).i32(1).i32(0).i32(0).u32(3).u32(4).i32(55).i32(0);
    mapinfo* r = decoded<mapinfo>(s, decodeMapInfo);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("map{\"old\",\"current\",state=10000,\"snap\",null,100,200,1,2,1,0,0,3,4,apps=[],55,0}", dump(*r));
    freeMapInfo(r);
}

TEST(RecordStreams, ObjectRecordVersion1DropsItsExecutableItems) {
    Stream s;
    s.u32(1).id(0x99).u32(0x30000).str("old object").u32(4).u32(5);
    s.i32(17).str("app").str("act").i32(1).u32(2).id(1).id(2);  // dropped
    // These values show that the decoder skips exactly the dropped items: a step too short or too
    // long would put something other than 8 and 9 in the reserved fields.
    s.i32(8).i32(9);
    objinfo* r = decoded<objinfo>(s, decodeMapObject);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("obj{153,state=30000,\"old object\",4,5,8,9}", dump(*r));
    // Stored again it is a version-2 record without the dropped items.
    Stream v2;
    v2.u32(2).id(0x99).u32(0x30000).str("old object").u32(4).u32(5).i32(8).i32(9);
    EXPECT_EQ(v2.hex(), encoded(r, encodeMapObject));
    freeObjInfo(r);
}

TEST(RecordStreams, SubmapRecordVersion1HasNoBusOrCircleFields) {
    Stream s;
    s.u32(1).u32(4).u32(0x10000).str("sub").str("c").str(nullptr).str(nullptr).id(3).u32(1);
    // Version 1 goes from the sixth window and zoom value straight to the reserved 21 and 22. The
    // decoder fills the nine fields that version 2 has between them with 0.
    s.i32(1).i32(0).i32(5).i32(10).i32(20).f32(0.5f).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(21).i32(22);
    submapinfo* r = decoded<submapinfo>(s, decodeSubmapInfo);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("submap{4,state=10000,\"sub\",\"c\",null,null,3,1,1,0,5,10,20,0.5,1,2,3,4,5,6,0,0,0,0,0,0,0,0,0,21,22}",
              dump(*r));
    freeSubmapInfo(r);
}

TEST(RecordStreams, SymbolRecordsOfVersions1And2GetBehaviourExplode) {
    // The part that versions 1 and 2 share, without the version word, which must come first and is
    // written separately below.
    Stream common;
    common.u32(7).u32(0x10000 | 0x3).str("lbl").id(5).u32(6).i32(1).str("A:B").u32(2).u32(3).i32(1).i32(1);
    common.i32(10).i32(20).u32(0).u32(0).u32(0);
    Stream v1;
    v1.u32(1);
    v1.b.insert(v1.b.end(), common.b.begin(), common.b.end());
    // Version 1 has no name list, so the reserved words follow at once. Behaviour and executable
    // information are missing too and decode as 1 and as an empty ExecInfo.
    v1.i32(31).i32(32);
    syminfo* r1 = decoded<syminfo>(v1, decodeMapSymbol);
    ASSERT_NE(nullptr, r1);
    EXPECT_EQ("sym{7,state=10000,\"lbl\",5,6,1,\"A:B\",2,3,1,1,10,20,0,0,0,apps=[],1,exec{null,null,0,[]},31,32}",
              dump(*r1));
    freeSymInfo(r1);

    Stream v2;
    v2.u32(2);
    v2.b.insert(v2.b.end(), common.b.begin(), common.b.end());
    // A null name is a valid entry: it counts towards the 2 and comes back as null in its place.
    v2.u32(2).str("one").str(nullptr).i32(31).i32(32);
    syminfo* r2 = decoded<syminfo>(v2, decodeMapSymbol);
    ASSERT_NE(nullptr, r2);
    EXPECT_EQ("sym{7,state=10000,\"lbl\",5,6,1,\"A:B\",2,3,1,1,10,20,0,0,0,apps=[\"one\",null,],1,"
              "exec{null,null,0,[]},31,32}",
              dump(*r2));
    freeSymInfo(r2);
}

// ---- round trips at the limits -----------------------------------------------

template <class R>
void roundTrip(R* r, int (*encode)(void*, char**, int*), void* (*decode)(char*, int), void (*freeFn)(R*)) {
    // Takes over r and frees it along with the decoded record. The stream is freed before the
    // comparison, so the decoded record cannot lean on it.
    char* data = nullptr;
    int length = 0;
    ASSERT_TRUE(encode(r, &data, &length));
    R* back = static_cast<R*>(decode(data, length));
    free(data);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(dumpStored(*r), dump(*back));
    freeFn(back);
    freeFn(r);
}

TEST(RecordStreams, EveryFieldAtItsLimitComesBack) {
    roundTrip(fullMapInfo("full"), encodeMapInfo, decodeMapInfo, freeMapInfo);
    roundTrip(fullObjInfo(0xfedcba98u), encodeMapObject, decodeMapObject, freeObjInfo);
    roundTrip(fullSubmapInfo(0xffffffffu), encodeSubmapInfo, decodeSubmapInfo, freeSubmapInfo);
    roundTrip(fullSymInfo(1), encodeMapSymbol, decodeMapSymbol, freeSymInfo);
}

TEST(RecordStreams, OneOverALimitIsRefusedWithCode13) {
    // Each spoil function pushes a single string or list one past its limit on an otherwise valid
    // record, so the refusal can be put down to that item.
    struct Case {
        const char* what;
        void (*spoil)(syminfo*);
    } cases[] = {
        {"label of 257", [](syminfo* r) { replaceString(&r->label, longText(257, 'z').c_str()); }},
        {"101 applications",
         [](syminfo* r) {
             // The full record already holds 100 names at indexes 0 to 99. The array is grown and
             // the new slot filled along with the count, since freeing the record relies on all
             // three agreeing.
             r->appNames = static_cast<char**>(realloc(r->appNames, 101 * sizeof(char*)));
             r->appNames[100] = strdup("one more");
             r->numAppNames = 101;
         }},
        {"1025 targets",
         [](syminfo* r) {
             r->exec.targets = static_cast<QZwObjectId*>(realloc(r->exec.targets, 1025 * sizeof(QZwObjectId)));
             r->exec.targets[1024] = 1;
             r->exec.numTargets = 1025;
         }},
        {"application name of 257",
         [](syminfo* r) { replaceString(&r->appNames[3], longText(257, 'q').c_str()); }},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so that the damage does not add up.
        syminfo* r = fullSymInfo(2);
        c.spoil(r);
        // Cleared so that a code left by the previous case cannot pass for this one's.
        _QZwMapDBError = 0;
        EXPECT_EQ("refused", encoded(r, encodeMapSymbol)) << c.what;
        EXPECT_EQ(mapDbCorrupt, _QZwMapDBError) << c.what;
        // A refused record still belongs to the caller.
        freeSymInfo(r);
    }
    mapinfo* m = fullMapInfo("m");
    replaceString(&m->comments, longText(257, 'c').c_str());
    EXPECT_EQ("refused", encoded(m, encodeMapInfo));
    freeMapInfo(m);
}

// ---- damaged streams ---------------------------------------------------------

TEST(RecordStreams, UnknownVersionsGiveCode11AndDamageCode13) {
    struct Case {
        const char* what;
        Stream stream;
        void* (*decode)(char*, int);
        int code;
    };
    // The version cases hold nothing but the version word, so the version must be judged before
    // anything else is read; otherwise the short stream would give code 13. A wrong version inside
    // an application entry counts as damage, code 13, not as a version mismatch.
    std::vector<Case> cases = {
        {"map version 4", Stream().u32(4), decodeMapInfo, mapDbVersionMismatch},
        {"map version 1", Stream().u32(1), decodeMapInfo, mapDbVersionMismatch},
        {"object version 3", Stream().u32(3), decodeMapObject, mapDbVersionMismatch},
        {"submap version 0", Stream().u32(0), decodeSubmapInfo, mapDbVersionMismatch},
        {"symbol version 4", Stream().u32(4), decodeMapSymbol, mapDbVersionMismatch},
        {"empty", Stream(), decodeMapInfo, mapDbCorrupt},
        {"truncated map", Stream().u32(3).str("name").str("cur"), decodeMapInfo, mapDbCorrupt},
        {"string over 256", Stream().u32(2).id(1).u32(0).u32(1).u32(257), decodeMapObject, mapDbCorrupt},
        {"101 application names", Stream().u32(2).u32(1).u32(0).str(nullptr).id(1).u32(1).i32(1).str(nullptr)
                                      .u32(0).u32(0).i32(0).i32(0).i32(0).i32(0).u32(0).u32(0).u32(0).u32(101),
         decodeMapSymbol, mapDbCorrupt},
        {"application entry of version 2", Stream().u32(3).str("n").str("c").u32(0).str(nullptr).str(nullptr)
                                              .i32(0).i32(0).u32(0).u32(0).i32(0).i32(0).i32(0).u32(0).u32(0)
                                              .u32(1).u32(2),
         decodeMapInfo, mapDbCorrupt},
    };
    for (Case& c : cases) {
        _QZwMapDBError = 0;
        EXPECT_EQ(nullptr, decoded<void>(c.stream, c.decode)) << c.what;
        EXPECT_EQ(c.code, _QZwMapDBError) << c.what;
    }
    // Half-decoded records are released (the sanitizers watch): a symbol
    // record cut after its application names.
    syminfo* full = fullSymInfo(3);
    char* data = nullptr;
    int length = 0;
    ASSERT_TRUE(encodeMapSymbol(full, &data, &length));
    // After the 1024 targets, 4096 bytes, come two reserved words, so the 4104 bytes at the end
    // less 4100 leave one target id. The cut at length - 1 falls in the last reserved word, and 8
    // keeps just the version and the symbol id.
    for (int cut : {length - 1, length - 4100, length / 2, 8})
        EXPECT_EQ(nullptr, decodeMapSymbol(data, cut)) << cut;
    free(data);
    freeSymInfo(full);
}

TEST(RecordStreams, RunTimeStateBitsAreGoneAfterARead) {
    objinfo* o = newObjInfo(1, nullptr);
    o->state = 0xffffffffu;
    char* data = nullptr;
    int length = 0;
    // Version and object id take 8 bytes, or 16 hex digits, so the state word is the 8 digits from
    // position 16.
    ASSERT_TRUE(encodeMapObject(o, &data, &length));
    // Written as they are...
    EXPECT_EQ("ffffffff", hexOf(data, length).substr(16, 8));
    objinfo* back = static_cast<objinfo*>(decodeMapObject(data, length));
    ASSERT_NE(nullptr, back);
    // ...cleared when read.
    EXPECT_EQ(0xffff0000u, back->state);
    free(data);
    freeObjInfo(o);
    freeObjInfo(back);
}

// ---- making, copying, freeing ------------------------------------------------

TEST(Records, MakersFillTheirDefaults) {
    objinfo* o = newObjInfo(5, "c");
    EXPECT_EQ("obj{5,state=0,\"c\",1,1,0,0}", dump(*o));
    freeObjInfo(o);
    submapinfo* s = newSubmapInfo(1, "n", "a", 2, 3, 1, 0, 4);
    EXPECT_EQ(-1, s->windowWidth);
    EXPECT_EQ(-1, s->windowY);
    freeSubmapInfo(s);
    // Null strings are accepted and stay null; they are not turned into empty ones.
    mapinfo* m = newMapInfo(nullptr, nullptr, nullptr, nullptr, 8);
    EXPECT_EQ(nullptr, m->name);
    EXPECT_EQ(0, m->lastClosedTime);
    EXPECT_NE(0, m->creationTime);
    freeMapInfo(m);
    // The arguments 7 and 8 mean different things in the two makers: a position for an icon, the
    // end symbols for a connection. Both accept null executable information.
    syminfo* icon = newIconSymInfo(1, "l", 2, 3, 4, 5, 6, "T", 1, nullptr, 7, 8, 1);
    EXPECT_EQ(1, icon->variety);
    EXPECT_EQ(7, icon->x);
    syminfo* conn = newConnSymInfo(1, "l", 2, 3, 4, 5, 6, "T", 1, nullptr, 7, 8);
    EXPECT_EQ(2, conn->variety);
    EXPECT_EQ(8u, conn->end2Id);
    freeSymInfo(icon);
    freeSymInfo(conn);
}

TEST(Records, CopiesAreDeepAndApplicationListsKeepTheirOrder) {
    mapinfo* m = fullMapInfo("orig");
    // A value far in the past, so that the copy's own time stamp is sure to differ from it.
    m->creationTime = 5;
    mapinfo* c = copyMapInfo(m);
    ASSERT_NE(nullptr, c);
    EXPECT_NE(m->name, c->name);
    EXPECT_NE(5, c->creationTime) << "a copy is made now";
    c->creationTime = 5;
    // Entries are added at the front of the list, so a copy made by simply adding them one by one
    // would come out reversed and fail here.
    EXPECT_EQ(dump(*m), dump(*c));
    // Returns 1 when an entry was removed and 0 when none has the id, as on the second call. A
    // null map also gives 0.
    EXPECT_EQ(1, removeMapAppInfo(c, 0x01020304u + 50));
    EXPECT_EQ(0, removeMapAppInfo(c, 0x01020304u + 50));
    EXPECT_EQ(0, removeMapAppInfo(nullptr, 1));
    int n = 0;
    for (MapAppInfo* a = c->appList; a; a = a->next) ++n;
    EXPECT_EQ(99, n);
    MapAppInfo* front = addMapAppInfo(c, "first", 1);
    EXPECT_EQ(front, c->appList);
    // Without a map the entry is linked to nothing and belongs to the caller, who frees it.
    MapAppInfo* alone = addMapAppInfo(nullptr, "alone", 2);
    EXPECT_EQ(nullptr, alone->next);
    freeMapAppInfo(alone);
    freeMapInfo(m);
    freeMapInfo(c);
}

TEST(Records, ExecutableInformationCopiesAndCompares) {
    QZwObjectId t[] = {1, 2, 3};
    ExecInfo a;
    a.application = const_cast<char*>("app");
    a.action = const_cast<char*>("act");
    a.targetPolicy = 1;
    a.targets = t;
    a.numTargets = 3;
    ExecInfo b;
    // Success is 0 here, unlike replaceString and removeMapAppInfo, which return 1.
    ASSERT_EQ(0, copyExecInfo(&b, &a));
    EXPECT_NE(a.targets, b.targets);
    EXPECT_EQ(0, compareExecInfo(&a, &b));
    b.targets[2] = 4;
    EXPECT_EQ(-1, compareExecInfo(&a, &b));
    // Put back so that the policy is the sole difference in the next comparison.
    b.targets[2] = 3;
    b.targetPolicy = 2;
    EXPECT_EQ(-1, compareExecInfo(&a, &b));
    freeExecInfo(&b);
    EXPECT_EQ(nullptr, b.application);
    EXPECT_EQ(0u, b.numTargets);
    // A null source succeeds and leaves an empty ExecInfo. Nothing is lost by writing over b, as
    // freeExecInfo has just emptied it.
    ASSERT_EQ(0, copyExecInfo(&b, nullptr));
    EXPECT_EQ(nullptr, b.targets);
}

TEST(Records, StringHelpers) {
    // The result is an allocated empty string, not a shared literal, so it has to be freed.
    char* e = dupStringOrEmpty(nullptr);
    EXPECT_STREQ("", e);
    freeString(e);
    // Must come from the heap, because replaceString releases the old string and stores a copy of
    // the new one.
    char* owned = strdup("old");
    EXPECT_EQ(1, replaceString(&owned, "new"));
    EXPECT_STREQ("new", owned);
    // Replacing with null releases the string and leaves the pointer null, so nothing remains to
    // be freed.
    EXPECT_EQ(1, replaceString(&owned, nullptr));
    EXPECT_EQ(nullptr, owned);
    freeString(nullptr);
}

}  // namespace
