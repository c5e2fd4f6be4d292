// Map database operations in one process: maps and their records stored and
// read back, listing, renaming, copying, snapshots, deleting, refused names,
// damaged files and the error codes with their texts.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "layout/MapDb.h"
#include "test_mapdb_fixture.h"

using namespace mapdbtest;

namespace {

using Ops = MapDbTest;

// Walks the next links in order, so a comparison checks the sorting too. A null name is shown as
// text, because a std::string must not be built from a null pointer.
std::vector<std::string> names(const mapinfo* list) {
    std::vector<std::string> v;
    for (; list; list = list->next) v.push_back(list->name ? list->name : "(null)");
    return v;
}

// Moves a snapshot to another directory name and creation time, as if it had
// been taken at that time: snapshots of distinct seconds without waiting.
void backdateSnapshot(const std::string& map, const std::string& dir, const std::string& newDir, time_t when) {
    std::string mapPath = _QZmapdbDirName() + std::string("/") + map;
    ASSERT_EQ(0, rename((mapPath + "/" + dir).c_str(), (mapPath + "/" + newDir).c_str()));
    // Snapshot records are kept in the map's own directory under "snapinfo", keyed by the
    // snapshot's directory name without a terminating zero; that is why size() is passed as the
    // key length.
    QZ_dbm_db* snap = _QZ_dbm_db_open(mapPath.c_str(), "snapinfo", O_RDWR, 0, decodeMapInfo, encodeMapInfo);
    // A fatal assertion returns from this helper alone, and the calling test goes on.
    ASSERT_NE(nullptr, snap);
    mapinfo* r = static_cast<mapinfo*>(_QZ_dbm_db_get(snap, dir.data(), static_cast<int>(dir.size())));
    ASSERT_NE(nullptr, r);
    replaceString(&r->snapshotDir, newDir.c_str());
    r->creationTime = when;
    // The directory name is the key, so the record cannot be changed in place: the old entry is
    // deleted and the record stored under the new name. Leaving the old one would list a snapshot
    // whose directory is gone.
    EXPECT_EQ(0, _QZ_dbm_db_delete(snap, dir.data(), static_cast<int>(dir.size())));
    EXPECT_EQ(0, _QZ_dbm_db_store(snap, newDir.data(), static_cast<int>(newDir.size()), r));
    freeMapInfo(r);
    _QZ_dbm_db_close(snap);
}

TEST_F(Ops, CreateOpenListAndLookUp) {
    // The names are created out of alphabetical order, so the sorted listing further down cannot
    // come from the order of creation.
    for (const char* n : {"beta", "alpha", "gamma"}) {
        mapinfo* m = createMap(n, "comment");
        ASSERT_NE(nullptr, m) << n << ": " << mapDbErrorText();
        EXPECT_STREQ(n, m->name);
        EXPECT_STREQ("current", m->snapshotDir);
        EXPECT_EQ(kStamp, m->mapdbTimeStamp);
        done(m);
    }
    EXPECT_EQ(nullptr, createMap("alpha", nullptr));
    EXPECT_EQ(mapDbExists, _QZwMapDBError);

    mapinfo* list = listMaps(nullptr);
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), names(list));
    for (mapinfo* m = list; m; m = m->next) EXPECT_EQ(mapAccessReadWrite, m->accessLevel) << m->name;
    freeMapInfoList(list);

    mapinfo* found = lookupMapInfo(nullptr, "beta");
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ("comment", found->comments);
    // A lookup returns a copy of the record without opening the map, so there is no handle to
    // close and the record is just freed.
    EXPECT_EQ(nullptr, found->db);
    freeMapInfo(found);
    EXPECT_EQ(nullptr, lookupMapInfo(nullptr, "delta"));
    // An unknown name gives the general system error here, while openMap reports mapDbNoSuchMap
    // for the same name.
    EXPECT_EQ(mapDbSystemError, _QZwMapDBError);

    mapinfo* ro = openMap("gamma", 1);
    ASSERT_NE(nullptr, ro);
    // The mask keeps the low 16 bits, where the open mode is held; the snapshot mark 0x10000 lies
    // above them.
    EXPECT_EQ(mapInfoReadOnly, ro->state & 0xffff);
    // Looked up through the open map's own list.
    found = lookupMapInfo(ro, "alpha");
    ASSERT_NE(nullptr, found);
    freeMapInfo(found);
    objinfo* o = newObjInfo(1, nullptr);
    // The refusal comes from the way the map was opened, not from file permissions, so it holds
    // for any user.
    EXPECT_EQ(-1, storeObjInfo(ro, o));
    EXPECT_EQ(mapDbReadOnly, _QZwMapDBError);
    freeObjInfo(o);
    done(ro);

    EXPECT_EQ(nullptr, openMap("delta", 0));
    EXPECT_EQ(mapDbNoSuchMap, _QZwMapDBError);
}

// A member of qz puts a link where root is about to make a map's directory;
// the map is not made through it and nothing appears where it points.
TEST_F(Ops, ALinkInPlaceOfAMapsDirectoryIsNeverFollowed) {
    const unsigned kGroup = 4242;
    const std::string maps = _QZmapdbDirName();
    done(createMap("first", nullptr));
    // Giving the directory to root and another group needs the test to run as root. Mode 02770
    // then lets a member of that group create entries in it.
    ASSERT_EQ(0, chown(maps.c_str(), 0, kGroup));
    ASSERT_EQ(0, chmod(maps.c_str(), 02770));
    ASSERT_EQ(0, mkdir("/tmp/elsewhere", 0755));
    for (const char* name : {"default-planted", "planted"}) {
        SCOPED_TRACE(name);
        // The link is made under the group's identity and not as root, so it is owned the way a
        // member's own file would be.
        ASSERT_EQ(0, qztest::asMemberOf(kGroup, [&] { return symlink("/tmp/elsewhere", (maps + "/" + name).c_str()); }));
        mapinfo* m = createMap(name, nullptr);
        EXPECT_EQ(nullptr, m);
        if (m) done(m);
        DIR* d = opendir("/tmp/elsewhere");
        ASSERT_NE(nullptr, d);
        int entries = 0;
        while (readdir(d)) ++entries;
        closedir(d);
        // readdir also reports "." and "..", so a count of two means the directory is still empty.
        EXPECT_EQ(2, entries) << "made through the link";
    }
}

TEST_F(Ops, NullNamesMeanTheDefaultMap) {
    mapinfo* m = createMap(nullptr, "shared");
    ASSERT_NE(nullptr, m) << mapDbErrorText();
    EXPECT_STREQ("default", m->name);
    done(m);
    // The files are checked by path, to show that a null name really led to the directory
    // "default" and did not just fill in the record.
    EXPECT_TRUE(exists(mapDir("default") + "/current/syminfo.pag"));
    mapinfo* again = openMap(nullptr, 0);
    ASSERT_NE(nullptr, again);
    EXPECT_STREQ("shared", again->comments);
    done(again);
}

TEST_F(Ops, MapsOfAnotherObjectDatabaseAreHiddenAndRefused) {
    mapinfo* m = createMap("other", nullptr);
    ASSERT_NE(nullptr, m);
    // A stamp that differs from the fixture's kStamp marks the map as belonging to another object
    // database. It has to be stored while the map is open.
    m->mapdbTimeStamp = 17;
    ASSERT_EQ(0, storeMapInfo(m));
    done(m);
    mapinfo* mine = createMap("mine", nullptr);
    done(mine);

    mapinfo* list = listMaps(nullptr);
    EXPECT_EQ((std::vector<std::string>{"mine"}), names(list));
    freeMapInfoList(list);

    // The open descriptors are counted before and after, because the refusal comes once the map's
    // record has been read and whatever was opened for that must be closed again.
    int before = openFds();
    EXPECT_EQ(nullptr, openMap("other", 0));
    EXPECT_EQ(mapDbVersionMismatch, _QZwMapDBError);
    EXPECT_STREQ("Version mismatch with map database.", mapDbErrorText());
    EXPECT_EQ(before, openFds()) << "nothing stays open";
    // Not locked either: its own object database's program can still take it.
    EXPECT_EQ(0, mapLockHolder("other", nullptr));
    // A result of 0 or more is a descriptor that the caller holds and has to close.
    int lock = lockMap("other", nullptr);
    EXPECT_GE(lock, 0) << mapDbErrorText();
    if (lock >= 0) close(lock);
}

TEST_F(Ops, EveryRecordKindComesBackFromTheFiles) {
    mapinfo* m = createMap("full", nullptr);
    ASSERT_NE(nullptr, m);
    mapinfo* f = fullMapInfo("full");
    // The open handle moves from m to the filled record. m's pointer is cleared before done(m),
    // which would otherwise close the handle that f goes on using.
    f->db = m->db;
    m->db = nullptr;
    done(m);
    // The filled record carries flags of its own; with the read-only bit set, the stores below
    // would be refused.
    f->state &= ~mapInfoReadOnly;
    ASSERT_EQ(0, storeMapInfo(f)) << mapDbErrorText();
    std::vector<std::string> objects, submaps, symbols;
    for (unsigned i = 1; i <= 5; ++i) {
        // Each object id differs in its high and low byte: for i = 2 it is 0x02000002, the one
        // deleted further down. Symbol ids are i * 1000, so 2000 belongs to the same round.
        objinfo* o = fullObjInfo(0x01000000u * i + i);
        submapinfo* s = fullSubmapInfo(i);
        syminfo* y = fullSymInfo(i * 1000);
        ASSERT_EQ(0, storeObjInfo(f, o));
        ASSERT_EQ(0, storeSubmapInfo(f, s));
        ASSERT_EQ(0, storeSymInfo(f, y));
        // The expected texts are taken before the records are freed, and they show each record in
        // the form it should have after being read back.
        objects.push_back(dumpStored(*o));
        submaps.push_back(dumpStored(*s));
        symbols.push_back(dumpStored(*y));
        freeObjInfo(o);
        freeSubmapInfo(s);
        freeSymInfo(y);
    }
    std::string stored = dumpStored(*f);
    done(f);

    mapinfo* back = openMap("full", 0);
    ASSERT_NE(nullptr, back) << mapDbErrorText();
    EXPECT_EQ(stored, dump(*back));
    // The database returns records in its own order, not in the order of storing, so both sides
    // are sorted before they are compared.
    std::sort(objects.begin(), objects.end());
    std::sort(submaps.begin(), submaps.end());
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(objects, sortedDumps(back->objects));
    EXPECT_EQ(submaps, sortedDumps(back->submaps));
    EXPECT_EQ(symbols, sortedDumps(back->symbols));
    // The global list holds the same record.
    mapinfo* listed = lookupMapInfo(nullptr, "full");
    ASSERT_NE(nullptr, listed);
    EXPECT_EQ(stored, dump(*listed));
    freeMapInfo(listed);

    // Records go and come one by one; a record already absent is no failure.
    EXPECT_EQ(0, deleteSymInfo(back, 2000));
    // Deleting the same symbol a second time still returns 0, so callers need not check whether a
    // record exists.
    EXPECT_EQ(0, deleteSymInfo(back, 2000));
    EXPECT_EQ(0, deleteObjInfo(back, 0x02000002u));
    EXPECT_EQ(0, deleteSubmapInfo(back, 2));
    // These lists are read afresh from the files and are separate from the ones that openMap
    // attached to the map. Both sets are freed below.
    syminfo* ys = listSymInfo(back);
    objinfo* os = listObjInfo(back);
    submapinfo* ss = listSubmapInfo(back);
    EXPECT_EQ(4u, sortedDumps(ys).size());
    EXPECT_EQ(4u, sortedDumps(os).size());
    EXPECT_EQ(4u, sortedDumps(ss).size());
    freeSymInfoList(ys);
    freeObjInfoList(os);
    freeSubmapInfoList(ss);
    freeSymInfoList(back->symbols);
    freeObjInfoList(back->objects);
    freeSubmapInfoList(back->submaps);
    done(back);
}

TEST_F(Ops, ARecordOverALimitGivesCode13AndWritesNothing) {
    mapinfo* m = createMap("limits", nullptr);
    ASSERT_NE(nullptr, m);
    syminfo* y = fullSymInfo(7);
    ASSERT_EQ(0, storeSymInfo(m, y));
    // The text of the stored record is kept before the same record is spoiled, for the comparison
    // at the end.
    std::string before = dumpStored(*y);
    y->appNames = static_cast<char**>(realloc(y->appNames, 101 * sizeof(char*)));
    y->appNames[100] = strdup("one too many");
    // The record as stored above had 100 names and was accepted; the 101st puts it over the limit.
    y->numAppNames = 101;
    EXPECT_EQ(-1, storeSymInfo(m, y));
    EXPECT_EQ(mapDbCorrupt, _QZwMapDBError);
    syminfo* z = fullSymInfo(8);
    // The second limit is on the length of a text: a label of 257 characters is refused, here on a
    // record that was never stored before.
    replaceString(&z->label, longText(257, 'z').c_str());
    EXPECT_EQ(-1, storeSymInfo(m, z));
    EXPECT_EQ(mapDbCorrupt, _QZwMapDBError);
    syminfo* list = listSymInfo(m);
    // The refused store used the id of a record already in the file. The old contents must still
    // be there, so the check has to come before anything is overwritten.
    EXPECT_EQ(std::vector<std::string>{before}, sortedDumps(list));
    freeSymInfoList(list);
    freeSymInfo(y);
    freeSymInfo(z);
    freeSymInfoList(m->symbols);
    done(m);
}

TEST_F(Ops, SnapshotsNewestFirstOpenAndDelete) {
    mapinfo* m = createMap("net", "the network");
    ASSERT_NE(nullptr, m);
    syminfo* y = newIconSymInfo(1, "router", 5, 1, 2, 2, 1, "Net:Router", 1, nullptr, 10, 20, 1);
    ASSERT_EQ(0, storeSymInfo(m, y));
    time_t now = time(nullptr);
    // Both names have the shape of a generated one, eight digits, a point and six digits, which
    // makes the 15 characters expected below.
    const char* older[] = {"01012020.000000", "02012020.000000"};
    for (int i = 0; i < 2; ++i) {
        mapinfo* s = createSnapshot(m, i == 0 ? "first" : "second", nullptr);
        ASSERT_NE(nullptr, s) << mapDbErrorText();
        EXPECT_EQ(nullptr, s->db) << "handed back closed";
        EXPECT_EQ(0x10000u, s->state & 0x10000u);
        // Each snapshot is moved aside before the next is taken, since two in one second would get
        // the same directory name. The times become 200 and 100 seconds ago, so the third snapshot
        // is the newest.
        backdateSnapshot("net", s->snapshotDir, older[i], now - 200 + 100 * i);
        freeMapInfo(s);
    }
    mapinfo* third = createSnapshot(m, "third", "latest");
    ASSERT_NE(nullptr, third);
    // The string is copied out because the record that owns it is freed two lines later.
    std::string thirdDir = third->snapshotDir;
    EXPECT_EQ(15u, thirdDir.size());
    freeMapInfo(third);

    mapinfo* list = listSnapshots(m);
    std::vector<std::string> order;
    for (mapinfo* s = list; s; s = s->next) {
        order.push_back(s->snapshotName);
        EXPECT_EQ(mapAccessReadWrite, s->accessLevel);
        EXPECT_STREQ("net", s->name);
    }
    EXPECT_EQ((std::vector<std::string>{"third", "second", "first"}), order);
    freeMapInfoList(list);

    mapinfo* info = getSnapshotInfo(m, older[0]);
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("first", info->snapshotName);
    freeMapInfo(info);
    EXPECT_EQ(nullptr, getSnapshotInfo(m, "03012020.000000"));
    EXPECT_EQ(mapDbNoSuchMap, _QZwMapDBError);

    mapinfo* snap = openSnapshot(m, older[1]);
    ASSERT_NE(nullptr, snap) << mapDbErrorText();
    // A snapshot is opened read-only without the caller asking for it.
    EXPECT_EQ(mapInfoReadOnly, snap->state & 0xffff);
    EXPECT_EQ(std::vector<std::string>{dump(*y)}, sortedDumps(snap->symbols));
    freeSymInfoList(snap->symbols);
    done(snap);

    EXPECT_EQ(0, deleteSnapshot(m, older[0]));
    EXPECT_FALSE(exists(mapDir("net") + "/" + older[0]));
    list = listSnapshots(m);
    EXPECT_EQ(2u, names(list).size());
    freeMapInfoList(list);
    // The map's own state is no snapshot to delete.
    EXPECT_EQ(-1, deleteSnapshot(m, "current"));
    // A null directory name stands for "current" when paths are built, so it has to be refused
    // here as well, or the map's own state would be removed.
    EXPECT_EQ(-1, deleteSnapshot(m, nullptr));
    EXPECT_TRUE(exists(mapDir("net") + "/current/syminfo.pag"));

    freeSymInfo(y);
    freeSymInfoList(m->symbols);
    done(m);
    mapinfo* closed = lookupMapInfo(nullptr, "net");
    // The record comes from a lookup and has no open handle, so a null list here means a failure.
    // For an open map without snapshots the list is null as well, and the error code tells the two
    // apart.
    EXPECT_EQ(nullptr, listSnapshots(closed));
    EXPECT_EQ(mapDbNotOpen, _QZwMapDBError);
    freeMapInfo(closed);
}

TEST_F(Ops, TwoSnapshotsInOneSecondCollide) {
    mapinfo* m = createMap("quick", nullptr);
    ASSERT_NE(nullptr, m);
    // Until both fall in one second (a second may turn between them).
    bool collided = false;
    for (int attempt = 0; attempt < 5 && !collided; ++attempt) {
        time_t t0 = time(nullptr);
        mapinfo* a = createSnapshot(m, "a", nullptr);
        mapinfo* b = createSnapshot(m, "b", nullptr);
        time_t t1 = time(nullptr);
        // The result counts only if the clock shows the same second before and after both calls.
        // Otherwise the two snapshots may have got different names, and the round is repeated.
        if (t0 == t1) {
            ASSERT_NE(nullptr, a);
            EXPECT_EQ(nullptr, b);
            EXPECT_EQ(mapDbExists, _QZwMapDBError);
            collided = true;
        }
        // Whatever was made is removed again, so that the next round starts without snapshots and
        // the list after the loop can be expected to be empty.
        if (a) deleteSnapshot(m, a->snapshotDir);
        if (b) deleteSnapshot(m, b->snapshotDir);
        freeMapInfo(a);
        freeMapInfo(b);
    }
    EXPECT_TRUE(collided);
    mapinfo* list = listSnapshots(m);
    EXPECT_EQ(nullptr, list);
    done(m);
}

TEST_F(Ops, RenamedMapKeepsItsSnapshotsOpenable) {
    mapinfo* m = createMap("old", "c");
    ASSERT_NE(nullptr, m);
    objinfo* o = newObjInfo(77, "obj");
    ASSERT_EQ(0, storeObjInfo(m, o));
    mapinfo* s = createSnapshot(m, "before", nullptr);
    ASSERT_NE(nullptr, s);
    // The directory name is copied before the record is freed; it is needed after the rename to
    // open the snapshot.
    std::string dir = s->snapshotDir;
    freeMapInfo(s);
    mapinfo* other = createMap("taken", nullptr);
    done(other);

    // A name in use and a malformed name give different codes, and neither attempt may alter the
    // name held in the open record.
    EXPECT_EQ(-1, renameMap(m, "taken"));
    EXPECT_EQ(mapDbExists, _QZwMapDBError);
    EXPECT_EQ(-1, renameMap(m, "a/b"));
    EXPECT_EQ(mapDbSystemError, _QZwMapDBError);
    EXPECT_STREQ("old", m->name);

    ASSERT_EQ(0, renameMap(m, "new")) << mapDbErrorText();
    EXPECT_STREQ("new", m->name);
    EXPECT_FALSE(exists(mapDir("old")));
    EXPECT_EQ(nullptr, lookupMapInfo(nullptr, "old"));
    mapinfo* list = listMaps(nullptr);
    EXPECT_EQ((std::vector<std::string>{"new", "taken"}), names(list));
    freeMapInfoList(list);
    // Still open and writable under the new name.
    objinfo* o2 = newObjInfo(78, nullptr);
    // The rename keeps the caller's record usable: this store goes through the same mapinfo
    // without reopening the map.
    EXPECT_EQ(0, storeObjInfo(m, o2));
    EXPECT_EQ(0, mapLockHolder("new", nullptr));

    mapinfo* snaps = listSnapshots(m);
    ASSERT_NE(nullptr, snaps);
    // The snapshot records hold the map's name too, so the rename has to rewrite them and not just
    // the map's own record.
    EXPECT_STREQ("new", snaps->name);
    freeMapInfoList(snaps);
    mapinfo* snap = openSnapshot(m, dir.c_str());
    ASSERT_NE(nullptr, snap) << mapDbErrorText();
    // The snapshot holds object 77 alone. Object 78 was stored in the map after the snapshot was
    // taken and must not show up in it.
    EXPECT_EQ(std::vector<std::string>{dump(*o)}, sortedDumps(snap->objects));
    freeObjInfoList(snap->objects);
    done(snap);
    freeObjInfo(o);
    freeObjInfo(o2);
    freeObjInfoList(m->objects);
    done(m);

    mapinfo* reopened = openMap("new", 0);
    ASSERT_NE(nullptr, reopened);
    // Objects 77 and 78 are both there, one stored before the rename and one after it.
    EXPECT_EQ(2u, sortedDumps(reopened->objects).size());
    freeObjInfoList(reopened->objects);
    done(reopened);
}

TEST_F(Ops, CopyHasTheRecordsAndItsOwnName) {
    mapinfo* m = createMap("source", "orig");
    ASSERT_NE(nullptr, m);
    submapinfo* s = fullSubmapInfo(3);
    ASSERT_EQ(0, storeSubmapInfo(m, s));
    // The application entry is added to the record in memory, and storeMapInfo then writes it to
    // the files before the copy is made.
    addMapAppInfo(m, "IP Map", 9);
    ASSERT_EQ(0, storeMapInfo(m));
    mapinfo* c = copyMapDb(m, "copy", "copied");
    ASSERT_NE(nullptr, c) << mapDbErrorText();
    EXPECT_STREQ("copy", c->name);
    EXPECT_STREQ("copied", c->comments);
    EXPECT_STREQ("current", c->snapshotDir);
    // The low bits are clear, so the copy is handed back open for writing.
    EXPECT_EQ(0u, c->state & 0xffff);
    ASSERT_NE(nullptr, c->appList);
    EXPECT_STREQ("IP Map", c->appList->appName);
    submapinfo* copied = listSubmapInfo(c);
    EXPECT_EQ(std::vector<std::string>{dumpStored(*s)}, sortedDumps(copied));
    freeSubmapInfoList(copied);
    // The name of the first copy is now taken, so a second copy to it must fail instead of
    // overwriting it.
    EXPECT_EQ(nullptr, copyMapDb(m, "copy", nullptr));
    EXPECT_EQ(mapDbExists, _QZwMapDBError);
    EXPECT_EQ(nullptr, copyMapDb(m, "..", nullptr));
    EXPECT_EQ(mapDbSystemError, _QZwMapDBError);
    done(c);
    freeSubmapInfo(s);
    done(m);
    mapinfo* list = listMaps(nullptr);
    EXPECT_EQ((std::vector<std::string>{"copy", "source"}), names(list));
    freeMapInfoList(list);
}

TEST_F(Ops, AFailedCopyLeavesNothingBehind) {
    mapinfo* m = createMap("src", nullptr);
    ASSERT_NE(nullptr, m);
    // The source's symbol file vanishes under the open map: copying fails.
    ASSERT_EQ(0, unlink((mapDir("src") + "/current/syminfo.pag").c_str()));
    // The directory's entries are noted after the file is removed, so any difference later can
    // only come from the failed snapshot.
    std::vector<std::string> before = entries(mapDir("src"));
    EXPECT_EQ(nullptr, createSnapshot(m, "doomed", nullptr));
    EXPECT_EQ(mapDbUpdateFailed, _QZwMapDBError);
    EXPECT_EQ(before, entries(mapDir("src")));
    EXPECT_EQ(nullptr, listSnapshots(m));

    EXPECT_EQ(nullptr, copyMapDb(m, "dst", nullptr));
    EXPECT_EQ(mapDbUpdateFailed, _QZwMapDBError);
    // Both the directory and the entry in the global list must be gone; either one left behind
    // would block or confuse a later use of the name.
    EXPECT_FALSE(exists(mapDir("dst")));
    EXPECT_EQ(nullptr, lookupMapInfo(nullptr, "dst"));
    done(m);
}

TEST_F(Ops, DeletingAMapTakesItsSnapshots) {
    mapinfo* m = createMap("doomed", nullptr);
    ASSERT_NE(nullptr, m);
    mapinfo* s = createSnapshot(m, "s", nullptr);
    ASSERT_NE(nullptr, s);
    freeMapInfo(s);
    mapinfo* keep = createMap("kept", nullptr);
    done(keep);
    ASSERT_EQ(0, deleteMap(m)) << mapDbErrorText();
    // Deleting closes the map and clears its handle, but the record stays with the caller, who
    // frees it below. A second delete therefore finds a map that is not open.
    EXPECT_EQ(nullptr, m->db);
    EXPECT_FALSE(exists(mapDir("doomed")));
    EXPECT_EQ(nullptr, lookupMapInfo(nullptr, "doomed"));
    mapinfo* list = listMaps(nullptr);
    EXPECT_EQ((std::vector<std::string>{"kept"}), names(list));
    freeMapInfoList(list);
    EXPECT_EQ(-1, deleteMap(m));
    EXPECT_EQ(mapDbNotOpen, _QZwMapDBError);
    freeMapInfo(m);

    // Deleting, renaming and taking a snapshot all write to the map's files or records, so each is
    // refused on a map opened read-only.
    mapinfo* ro = openMap("kept", 1);
    ASSERT_NE(nullptr, ro);
    EXPECT_EQ(-1, deleteMap(ro));
    EXPECT_EQ(mapDbReadOnly, _QZwMapDBError);
    EXPECT_EQ(-1, renameMap(ro, "x"));
    EXPECT_EQ(mapDbReadOnly, _QZwMapDBError);
    EXPECT_EQ(nullptr, createSnapshot(ro, "x", nullptr));
    EXPECT_EQ(mapDbReadOnly, _QZwMapDBError);
    done(ro);
}

TEST_F(Ops, FailuresOfSecondStoresDeletionsAndRenamesAreReported) {
    mapinfo* m = createMap("fragile", nullptr);
    ASSERT_NE(nullptr, m);
    mapinfo* s = createSnapshot(m, "s", nullptr);
    ASSERT_NE(nullptr, s);
    std::string snapDir = s->snapshotDir;
    freeMapInfo(s);
    // The global list's data file goes: every write to it now fails.
    ASSERT_EQ(0, unlink((root() + "/mapinfo.pag").c_str()));
    // The code is cleared first so that a value left from an earlier call cannot satisfy the
    // check.
    _QZwMapDBError = 0;
    EXPECT_EQ(-1, storeMapInfo(m)) << "the list's store failed";
    EXPECT_EQ(mapDbUpdateFailed, _QZwMapDBError);

    // A rename that cannot store its new records goes back whole.
    EXPECT_EQ(-1, renameMap(m, "sturdy"));
    EXPECT_EQ(mapDbUpdateFailed, _QZwMapDBError);
    EXPECT_STREQ("fragile", m->name);
    EXPECT_TRUE(exists(mapDir("fragile") + "/current/syminfo.pag"));
    EXPECT_FALSE(exists(mapDir("sturdy")));
    syminfo* y = newIconSymInfo(1, "still", 1, 1, 2, 2, 1, "T", 1, nullptr, 0, 0, 0);
    EXPECT_EQ(0, storeSymInfo(m, y)) << "still open and writable";
    freeSymInfo(y);

    // A map whose list entry cannot be deleted is not deleted at all.
    EXPECT_EQ(-1, deleteMap(m));
    EXPECT_EQ(mapDbUpdateFailed, _QZwMapDBError);
    EXPECT_TRUE(exists(mapDir("fragile") + "/" + snapDir));
    // The handle must still be there, since a delete that failed leaves the caller with an open
    // map.
    EXPECT_NE(nullptr, m->db);

    // Nor a snapshot whose record cannot be deleted.
    qztest::writeFile(mapDir("fragile") + "/snapinfo.pag", std::string(5000, 'x'), 0664);
    EXPECT_EQ(-1, deleteSnapshot(m, snapDir.c_str()));
    EXPECT_EQ(mapDbUpdateFailed, _QZwMapDBError);
    EXPECT_TRUE(exists(mapDir("fragile") + "/" + snapDir));
    done(m);
}

TEST_F(Ops, NamesThatAreNotOneNameBelowTheRootAreRefused) {
    // At 256 characters this is one more than the 255 that common file systems allow for a single
    // name.
    std::string tooLong(256, 'n');
    for (const char* bad : {"../x", "", "a/b", ".", "..", "/etc", tooLong.c_str()}) {
        // Both codes are reset in every round, so each name has to produce the errors itself.
        errno = 0;
        _QZwMapDBError = 0;
        EXPECT_EQ(nullptr, createMap(bad, nullptr)) << bad;
        EXPECT_EQ(mapDbSystemError, _QZwMapDBError) << bad;
        EXPECT_EQ(EINVAL, errno) << bad;
        EXPECT_EQ(nullptr, openMap(bad, 0)) << bad;
        EXPECT_EQ(mapDbSystemError, _QZwMapDBError) << bad;
        EXPECT_EQ(nullptr, lookupMapInfo(nullptr, bad)) << bad;
        // Removal and locking check the name as well; a ".." accepted here would reach the
        // directory above the root.
        EXPECT_EQ(-1, removeMapDir(bad, nullptr)) << bad;
        EXPECT_EQ(-1, lockMap(bad, nullptr)) << bad;
    }
    EXPECT_FALSE(exists(root() + "/../x"));
    EXPECT_FALSE(exists(root() + "/a"));
    mapinfo* m = createMap("fine", nullptr);
    ASSERT_NE(nullptr, m);
    // The directory name of a snapshot follows the same rule as a map's name, in opening, deleting
    // and looking up.
    EXPECT_EQ(nullptr, openSnapshot(m, "../fine"));
    EXPECT_EQ(-1, deleteSnapshot(m, ".."));
    EXPECT_EQ(-1, deleteSnapshot(m, "../../x"));
    EXPECT_EQ(nullptr, getSnapshotInfo(m, "a/b"));
    EXPECT_TRUE(exists(mapDir("fine") + "/current"));
    done(m);
    EXPECT_EQ(nullptr, mapDbPath("..", nullptr, nullptr));
    EXPECT_EQ(nullptr, mapDbPath("x", "y", "../z"));
}

TEST_F(Ops, PathsAndDirectoryRemoval) {
    // Null and empty differ: null stands for the default map or for "current", while an empty
    // string leaves that part of the path out.
    EXPECT_EQ(root() + "/default/current", mapDbPath(nullptr, nullptr, nullptr));
    EXPECT_EQ(root(), mapDbPath("", "", nullptr));
    EXPECT_EQ(root() + "/m", mapDbPath("m", "", nullptr));
    EXPECT_EQ(root() + "/m/s/map.lock", mapDbPath("m", "s", "map.lock"));
    // The saved copy must keep its text when mapDbPath is called again for another map, as the
    // next two lines check.
    char* a = saveMapDbPath(mapDbPath("a", nullptr, nullptr));
    mapDbPath("b", nullptr, nullptr);
    EXPECT_EQ(root() + "/a/current", a);

    // A name full of specials goes alone; its neighbour stays.
    const char* odd = "it's a \"map\" $(rm -rf) *";
    // The result tells the caller whether the directories are new: 1 when they were made, 0 when
    // they were there already.
    ASSERT_EQ(1, makeMapDbDirs(odd, nullptr));
    ASSERT_EQ(1, makeMapDbDirs("it", nullptr));
    EXPECT_EQ(0, makeMapDbDirs("it", nullptr)) << "made before";
    // Quotes, spaces, $( ) and * must be taken as plain characters of one name; read as a pattern
    // or a command they would reach the neighbouring map.
    ASSERT_EQ(0, removeMapDir(odd, nullptr));
    EXPECT_FALSE(exists(mapDir(odd)));
    EXPECT_TRUE(exists(mapDir("it") + "/current"));
    // A link in a map's place goes as a link; what it points to stays.
    std::string outside = qztest::makeTempDir("outside");
    qztest::writeFile(outside + "/precious", "data");
    ASSERT_EQ(0, symlink(outside.c_str(), mapDir("linked").c_str()));
    EXPECT_EQ(0, removeMapDir("linked", nullptr));
    EXPECT_FALSE(exists(mapDir("linked")));
    EXPECT_TRUE(exists(outside + "/precious"));
    // A snapshot directory alone.
    ASSERT_EQ(1, makeMapDbDirs("it", "snap"));
    EXPECT_EQ(0, removeMapDir("it", "snap"));
    // Removing one snapshot directory must leave the map's current state beside it.
    EXPECT_TRUE(exists(mapDir("it") + "/current"));
    EXPECT_EQ(-1, removeMapDir("gone", nullptr));
    EXPECT_EQ(mapDbSystemError, _QZwMapDBError);
}

TEST_F(Ops, DamagedRecordsGiveTheirCodeAndLeaveTheRestIntact) {
    mapinfo* m = createMap("hurt", nullptr);
    ASSERT_NE(nullptr, m);
    for (unsigned i = 1; i <= 3; ++i) {
        syminfo* y = newIconSymInfo(i, "s", i, 1, 2, 2, 1, "T", 1, nullptr, 0, 0, 0);
        ASSERT_EQ(0, storeSymInfo(m, y));
        freeSymInfo(y);
    }
    syminfo* stored = listSymInfo(m);
    std::vector<std::string> good = sortedDumps(stored);
    freeSymInfoList(stored);
    std::string current = mapDir("hurt") + "/current";
    struct Case {
        const char* what;
        // The byte strings that contain zeros are built with an explicit length, because a plain
        // literal would end at the first zero byte.
        std::string bytes;
        int code;
    } cases[] = {
        {"garbage", "\x01\x02\x03", mapDbCorrupt},
        {"unknown version", std::string("\0\0\0\x09", 4) + std::string(60, '\0'), mapDbVersionMismatch},
        {"truncated", std::string("\0\0\0\x03\0\0\0\x04\0\0\0\0\0\0\0\x01", 16), mapDbCorrupt},
        {"empty", std::string(), mapDbCorrupt},
    };
    // The map is closed before the files are altered directly, so no open handle works on them at
    // the same time.
    done(m);
    for (const Case& c : cases) {
        // Every case uses the same key, 99, so each damaged record replaces the one before and
        // there is just one in the file at a time.
        ASSERT_TRUE(storeRaw(current, "syminfo", idKey(99), c.bytes)) << c.what;
        _QZwMapDBError = 0;
        mapinfo* back = openMap("hurt", 0);
        // A damaged symbol does not stop the open. The map comes back usable with the code set, so
        // a caller has to look at _QZwMapDBError even when the result is not null.
        ASSERT_NE(nullptr, back) << c.what;
        EXPECT_EQ(c.code, _QZwMapDBError) << c.what;
        EXPECT_EQ(good, sortedDumps(back->symbols)) << c.what;
        freeSymInfoList(back->symbols);
        done(back);
    }
    // The map's own record damaged: the open fails with its code and text.
    ASSERT_TRUE(storeRaw(mapDir("hurt"), "snapinfo", "current", std::string("\0\0\0\x07", 4)));
    EXPECT_EQ(nullptr, openMap("hurt", 0));
    EXPECT_EQ(mapDbVersionMismatch, _QZwMapDBError);
    ASSERT_TRUE(storeRaw(mapDir("hurt"), "snapinfo", "current", std::string("\0\0\0\x03\0\0", 6)));
    EXPECT_EQ(nullptr, openMap("hurt", 0));
    EXPECT_EQ(mapDbCorrupt, _QZwMapDBError);
    EXPECT_STREQ("Internal error!  Likely caused by Corrupted Database!.", mapDbErrorText());
    // ...and a name whose record is damaged is not taken over.
    ASSERT_TRUE(storeRaw(root(), "mapinfo", "hurt", "junk"));
    EXPECT_EQ(nullptr, createMap("hurt", nullptr));
    EXPECT_EQ(mapDbExists, _QZwMapDBError);
    EXPECT_TRUE(exists(current + "/syminfo.pag"));
}

TEST_F(Ops, MissingOrForeignFilesGiveTheirCodes) {
    mapinfo* m = createMap("parts", nullptr);
    ASSERT_NE(nullptr, m);
    done(m);
    std::string current = mapDir("parts") + "/current";
    ASSERT_EQ(0, unlink((current + "/objinfo.pag").c_str()));
    // The access level depends on the files being there: one missing file out of the set is enough
    // for no access at all.
    EXPECT_EQ(mapAccessNone, mapAccessLevel("parts", nullptr));
    int before = openFds();
    EXPECT_EQ(nullptr, openMap("parts", 0));
    EXPECT_EQ(mapDbNoSuchMap, _QZwMapDBError);
    EXPECT_EQ(before, openFds());
    mapinfo* list = listMaps(nullptr);
    ASSERT_NE(nullptr, list);
    // The damaged map is still listed, marked as not accessible, unlike a map of another object
    // database, which is left out.
    EXPECT_EQ(mapAccessNone, list->accessLevel);
    freeMapInfoList(list);
    // A file that is not a database at all.
    qztest::writeFile(current + "/objinfo.pag", std::string(5000, 'x'));
    EXPECT_EQ(nullptr, openMap("parts", 0));
    // The exact code is left open, since it depends on how the database library rejects the file.
    // What is required is some error with a text.
    EXPECT_NE(mapDbOk, _QZwMapDBError);
    EXPECT_NE(std::string(), mapDbErrorText());
    // A handle whose object file fails keeps what it opened until closed.
    MapDbHandle* h = openMapDbHandle("parts", nullptr, 1, 0);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(-1, openMapFiles(h, 1, 0));
    // The submap file was opened before the object file failed, and it remains in the handle. So
    // the caller must close the handle even after openMapFiles has returned -1.
    EXPECT_NE(nullptr, h->submapInfo);
    EXPECT_EQ(nullptr, h->objInfo);
    closeMapDbHandle(h);
}

TEST_F(Ops, OperationsNeedAnOpenMap) {
    mapinfo closed;
    closed.name = const_cast<char*>("nothing");
    // The count is 0 both for an open map without records and for a map that is not open, so the
    // error code is what tells them apart.
    EXPECT_EQ(0, loadMapRecords(&closed));
    EXPECT_EQ(mapDbNotOpen, _QZwMapDBError);
    EXPECT_EQ(0, loadMapRecords(nullptr));
    EXPECT_EQ(-1, storeMapInfo(&closed));
    EXPECT_EQ(mapDbNotOpen, _QZwMapDBError);
    objinfo o;
    EXPECT_EQ(-1, storeObjInfo(&closed, &o));
    EXPECT_EQ(mapDbNotOpen, _QZwMapDBError);
    EXPECT_EQ(nullptr, listSymInfo(&closed));
    EXPECT_EQ(-1, renameMap(&closed, "x"));
    EXPECT_EQ(mapDbNotOpen, _QZwMapDBError);
    EXPECT_EQ(nullptr, createSnapshot(&closed, "s", nullptr));
    EXPECT_EQ(mapDbNotOpen, _QZwMapDBError);
    EXPECT_EQ(nullptr, copyMapDb(&closed, "y", nullptr));
    EXPECT_EQ(mapDbNotOpen, _QZwMapDBError);
    // The name is a literal and was never allocated, so it is taken out before the record is
    // destroyed.
    closed.name = nullptr;
}

TEST_F(Ops, EveryCodeHasItsText) {
    const char* texts[] = {
        "No error -- operation was successful.",
        "Map already exists.",
        "No such file or directory.",
        "Map does not exist or is not known to the system.",
        "No such file or directory.",
        "No such file or directory.",
        "Map currently open for writing by another user.",
        "Attempted write operation on read-only map.",
        "Error attempting to update database: No such file or directory.",
        "Out of memory in map database routines: No such file or directory.",
        "No such file or directory.",
        "Version mismatch with map database.",
        "No open map.",
        "Internal error!  Likely caused by Corrupted Database!.",
        "Permission denied.",
    };
    for (int code = 0; code <= 14; ++code) {
        _QZwMapDBError = code;
        // With errno fixed, the codes that take their text from the system show up as "No such
        // file or directory.", as code 2 does. Codes 8 and 9 put that text after a message of
        // their own, and the others ignore errno.
        errno = ENOENT;
        EXPECT_STREQ(texts[code], mapDbErrorText()) << code;
    }
    // One value past each end of the table must give the number itself and not read outside the
    // texts.
    for (int code : {15, -1}) {
        _QZwMapDBError = code;
        EXPECT_EQ("Unknown map database error: " + std::to_string(code) + ".", mapDbErrorText());
    }
    EXPECT_STREQ("default", defaultMapName());
    EXPECT_STREQ("current", currentDirName());
}

}  // namespace
