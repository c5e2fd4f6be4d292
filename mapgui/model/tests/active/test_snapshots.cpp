// Snapshots of the read-write map: the proposed names, creation in both
// databases (and the undo when the object database refuses), reading the
// object data as it was, at most one open at a time, and deletion.
#include "ActiveMapFixture.h"

using namespace activetest;

namespace {

// Snapshots get here in two ways. diskSnapshot() writes to the map database behind the map's back,
// while map->createSnapshot() writes to both databases and updates the map's own state. Tests pick
// one or the other to tell cached from stored data.
class Snapshots : public ActiveMapTest {
protected:
    void SetUp() override {
        ActiveMapTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // looked for here; otherwise the map would be opened on a half-built fixture.
        if (HasFatalFailure()) return;
        diskMap("net");
        map = static_cast<ActiveMap*>(atlas->openMap("net", 0));
        ASSERT_NE(nullptr, map);
    }

    // A snapshot made in the map database alone under the name, moved to
    // its own directory.
    void diskSnapshot(const char* name, const std::string& dir, time_t when) {
        // The leading :: calls the map database's function, not the method of ActiveMap, so the
        // map's cached list stays as it was and the object database gets no copy.
        mapinfo* s = ::createSnapshot(map->record_, name, nullptr);
        ASSERT_NE(nullptr, s) << mapDbErrorText();
        // The record still holds the directory chosen at creation, which is needed to find the
        // snapshot to move, so it is freed after this call.
        backdateSnapshot("net", s->snapshotDir, dir, when);
        freeMapInfo(s);
    }

    // Reads the list from the map database each time, past the map's cache. A snapshot without a
    // name is listed as an empty string, not skipped, so the length of the result is the number of
    // snapshots.
    std::vector<std::string> diskSnapshots() {
        std::vector<std::string> out;
        mapinfo* list = listSnapshots(map->record_);
        for (mapinfo* s = list; s; s = s->next) out.push_back(s->snapshotName ? s->snapshotName : "");
        freeMapInfoList(list);
        return out;
    }

    ActiveMap* map = nullptr;
};

// Reads a text field as it was in one version of the object database. A missing value and a null
// text both give "(none)", so no std::string is built from null. The field must be a text field,
// since the union is read as one.
std::string stringAt(QZwDatabaseVersion version, QZwObjectId id, QZwFieldId field) {
    QZwFieldValue* v = _QZwDbGetFieldValue(version, id, field);
    std::string out = v && v->un.string_val ? v->un.string_val : "(none)";
    QZwDbFreeFieldValue(v);
    return out;
}

}  // namespace

TEST_F(Snapshots, NextNameIsOneAboveTheLargestNumber) {
    struct Case {
        std::vector<const char*> names;
        const char* next;
    };
    // The number counts as far as its digits go: "Snapshot 12abc" is 12 and gives 13, while
    // "snapshot 40" is passed over for its small s. With 1, 7 and a name without a number, the
    // largest is 7 and the next name ends in 8.
    const Case cases[] = {
        {{}, "Snapshot 1"},
        {{"Snapshot 1", "Snapshot 7", "Before the upgrade"}, "Snapshot 8"},
        {{"Snapshot 0", "Snapshot -4"}, "Snapshot 1"},  // numbers of 0 or less count as 0
        {{"Snapshot 12abc", "snapshot 40"}, "Snapshot 13"},
        {{"Snapshot 2147483647"}, "Snapshot 2147483647"},  // no number beyond it
    };
    int dirNumber = 0;
    for (const Case& c : cases) {
        // Each case on a map of its own snapshots.
        mapinfo* list = listSnapshots(map->record_);
        // The list in memory outlives the snapshots it describes, so s->next can still be followed
        // after the deletion; the list is freed after the loop.
        for (mapinfo* s = list; s; s = s->next) ASSERT_EQ(0, ::deleteSnapshot(map->record_, s->snapshotDir));
        freeMapInfoList(list);
        for (const char* n : c.names) {
            char dir[32];
            // The counter runs on across the cases, so each snapshot has its own directory and
            // time: the first is 01012020.000000 at 1001, the third 01032020.000000 at 1003.
            snprintf(dir, sizeof dir, "01%02d2020.000000", ++dirNumber);
            diskSnapshot(n, dir, 1000 + dirNumber);
        }
        // The snapshots were changed behind the map's back, so the list must be read again before
        // a name is proposed; otherwise the answer would come from the previous case.
        map->snapshotList();
        EXPECT_STREQ(c.next, map->nextSnapshotName()) << c.names.size() << " names";
    }
    // The snapshot of the last case is still there. Names are compared exactly, so a small s finds
    // nothing, and a null name counts as not existing.
    EXPECT_EQ(1, map->snapshotExists("Snapshot 2147483647"));
    EXPECT_EQ(0, map->snapshotExists("snapshot 2147483647"));
    EXPECT_EQ(0, map->snapshotExists(nullptr));
}

TEST_F(Snapshots, TheListIsCachedUntilReadAgainOrASnapshotIsMade) {
    diskSnapshot("Snapshot 3", "01012020.000000", 1000);
    EXPECT_EQ(1, map->snapshotExists("Snapshot 3"));
    // The check above filled the cache with Snapshot 3 alone. This one reaches the disk unseen, so
    // the proposed name is 4 and not 10.
    diskSnapshot("Snapshot 9", "02012020.000000", 2000);
    EXPECT_EQ(0, map->snapshotExists("Snapshot 9")) << "the cached list";
    EXPECT_STREQ("Snapshot 4", map->nextSnapshotName());
    ASSERT_NE(nullptr, map->createSnapshot("Snapshot 10", "made here"));
    EXPECT_EQ(nullptr, map->cachedSnapshots) << "a new snapshot drops the cache";
    // The list is read again and now holds 3, 9 and 10, which gives 11.
    EXPECT_STREQ("Snapshot 11", map->nextSnapshotName());
    EXPECT_EQ(1, map->snapshotExists("Snapshot 9"));
}

TEST_F(Snapshots, ASnapshotReadsTheObjectDataOfItsOwnTime) {
    QZwFieldId colour = QZwDbCreateField("colour", qzwStringField, 0);
    QZwObjectId router = QZwDbCreateObjectBySelectionName("router");
    ASSERT_EQ(0, QZwDbSetFieldStringValue(router, colour, "green"));
    mapinfo* made = map->createSnapshot("Snapshot 1", "before the change");
    ASSERT_NE(nullptr, made);
    // The map keeps the returned record as createdSnapshot, so the test does not free it.
    EXPECT_EQ(made, map->createdSnapshot);
    std::string dir = made->snapshotDir;
    // Changed after the snapshot was taken, so the two versions hold different texts and a read
    // from the wrong one shows.
    ASSERT_EQ(0, QZwDbSetFieldStringValue(router, colour, "red"));

    Snapshot* snap = map->openSnapshot(dir.c_str());
    ASSERT_NE(nullptr, snap);
    EXPECT_EQ(snap, map->currentSnapshot());
    EXPECT_EQ(map, snap->activeMap());
    EXPECT_STREQ("Snapshot 1", snap->name());
    EXPECT_EQ(made->creationTime, snap->snapshotTime());
    EXPECT_TRUE(snap->isReadOnly());
    EXPECT_EQ(2u, count("Map::construct")) << "the snapshot is built and shown like the map";
    // The snapshot's creation time is also the version of its object data. The map's own time
    // leads to the current data, hence red below.
    EXPECT_EQ("green", stringAt(static_cast<QZwDatabaseVersion>(snap->snapshotTime()), router, colour));
    EXPECT_EQ("red", stringAt(static_cast<QZwDatabaseVersion>(map->snapshotTime()), router, colour));

    map->closeOpenSnapshot();
    EXPECT_EQ(nullptr, map->currentSnapshot());
    EXPECT_EQ(1u, count("Dialog::closeSnapshotDialogs"));
}

TEST_F(Snapshots, ARefusedObjectDatabaseSnapshotUndoesTheMapSnapshot) {
    // Every version the next seconds could give is taken already.
    time_t now = time(nullptr);
    // A version is a time in seconds. If now is 1000, versions 1000 to 1004 are taken, and the
    // object database refuses a snapshot made within those five seconds.
    for (time_t t = now; t < now + 5; ++t) ASSERT_EQ(0, _QZwDbTakeSnapshot(static_cast<QZwDatabaseVersion>(t)));
    EXPECT_EQ(nullptr, map->createSnapshot("Snapshot 1", nullptr));
    EXPECT_EQ(nullptr, map->createdSnapshot);
    EXPECT_EQ(std::vector<std::string>{}, diskSnapshots()) << "the two copies never exist one without the other";
}

TEST_F(Snapshots, OpeningASecondClosesTheFirstBeforeItRegisters) {
    diskSnapshot("Snapshot 1", "01012020.000000", 1000);
    ASSERT_NE(nullptr, map->createSnapshot("Snapshot 2", nullptr));
    // Copied as text, because the directory is still used after the snapshot has been deleted.
    std::string second = map->createdSnapshot->snapshotDir;

    Snapshot* a = map->openSnapshot("01012020.000000");
    ASSERT_NE(nullptr, a);
    // Starts a new call log, so that the order checked below comes from the second opening alone;
    // installMap() follows each clear().
    qzfake::clear();
    installMap();
    Snapshot* b = map->openSnapshot(second.c_str());
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b, map->currentSnapshot());
    // The first's destructor ran before the second was built and shown.
    std::vector<std::string> order;
    // The snapshot a is destroyed by now. Its pointer serves as an address to compare with and
    // must not be followed.
    for (const qzfake::Call& c : qzfake::calls())
        if ((c.name == "Map::~Map" && c.self == a) || (c.name == "Map::construct" && c.self == b))
            order.push_back(c.name);
    EXPECT_EQ((std::vector<std::string>{"Map::~Map", "Map::construct"}), order);

    // Deleting another snapshot leaves the open one; deleting it closes it.
    qzfake::clear();
    installMap();
    EXPECT_EQ(0, map->deleteSnapshot("01012020.000000"));
    EXPECT_EQ(b, map->currentSnapshot());
    EXPECT_EQ(0, map->deleteSnapshot(second.c_str()));
    EXPECT_EQ(nullptr, map->currentSnapshot());
    // The log was cleared after the first snapshot went, so this one call is the destruction of b.
    EXPECT_EQ(1u, count("Map::~Map"));
    EXPECT_EQ(std::vector<std::string>{}, diskSnapshots());
    EXPECT_EQ(-1, map->deleteSnapshot(second.c_str())) << "gone from the map database";
}

TEST_F(Snapshots, DeletingASnapshotRemovesItsObjectDatabaseCopy) {
    QZwFieldId colour = QZwDbCreateField("colour", qzwStringField, 0);
    QZwObjectId router = QZwDbCreateObjectBySelectionName("router");
    ASSERT_EQ(0, QZwDbSetFieldStringValue(router, colour, "green"));
    mapinfo* made = map->createSnapshot("Snapshot 1", nullptr);
    ASSERT_NE(nullptr, made);
    auto version = static_cast<QZwDatabaseVersion>(made->creationTime);
    ASSERT_EQ("green", stringAt(version, router, colour));
    // The read above went through this version of the data, so it is closed before the snapshot is
    // deleted.
    _QZwDbCloseSnapshot(version);
    EXPECT_EQ(0, map->deleteSnapshot(made->snapshotDir));
    EXPECT_EQ("(none)", stringAt(version, router, colour));
    EXPECT_EQ(0, _QZwDbTakeSnapshot(version)) << "the version is free again";
}

TEST_F(Snapshots, SnapshotsThatCannotOpenAreNotRegistered) {
    ASSERT_NE(nullptr, map->createSnapshot("Snapshot 1", nullptr));
    std::string dir = map->createdSnapshot->snapshotDir;
    Snapshot* open = map->openSnapshot(dir.c_str());
    ASSERT_NE(nullptr, open);

    EXPECT_EQ(nullptr, map->openSnapshot("31122019.235959")) << "no such snapshot";
    EXPECT_EQ(open, map->currentSnapshot()) << "the open one stays";

    // The directory is one that exists, so this tries the missing map and not a wrong name. The
    // object must still answer its getters, with null and 0.
    Snapshot orphan(nullptr, dir.c_str());
    EXPECT_FALSE(orphan.isLoaded());
    EXPECT_EQ(nullptr, orphan.activeMap());
    EXPECT_EQ(0, orphan.snapshotTime());
}
