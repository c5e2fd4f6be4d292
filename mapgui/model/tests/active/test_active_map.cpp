// The read-write map: creating and opening it, rename and copy with the
// applications' own objects, the synchronisation count, and the close with
// its acknowledgement wait (nobody interested, a silent application, a close
// asked for from inside the wait).
#include "ActiveMapFixture.h"

using namespace activetest;

namespace {

// The database hands over a text that the caller has to free, so it is copied into a string first.
// An object without a selection name gives an empty string.
std::string selectionName(QZwObjectId id) {
    char* n = QZwDbObjectIdToSelectionName(id);
    std::string out = n ? n : "";
    free(n);
    return out;
}

}  // namespace

TEST_F(ActiveMapTest, CreatedMapIsStoredShownAndAnnounced) {
    // Two applications are registered, and just one of them asks for the open event. The count of
    // sendMapOpen calls below depends on that difference.
    App* viewer = addApp("viewer", {qzwMapOpen});
    addApp("quiet", {});
    auto* made = static_cast<ActiveMap*>(atlas->createMap("alpha", "", layoutRow, nullptr, 1));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(made, atlas->map());
    EXPECT_STREQ("alpha", made->name());
    EXPECT_EQ(0, made->snapshotTime());
    EXPECT_EQ(nullptr, made->record_->comments) << "an empty comments text counts as none";
    EXPECT_NE(0u, made->record_->state & mapLayoutOn);
    EXPECT_NE(0u, made->record_->state & mapShowUserPlane);
    EXPECT_EQ(0u, made->record_->state & mapBatch) << "making it current ends the creation batch";
    // The creation order: rules, batch, root, home, write, then current.
    std::vector<std::string> order;
    // Other Map calls in the log are passed over, so the comparison fixes the relative order of
    // these seven steps and not the complete list of calls.
    for (const std::string& n : callNames("Map::"))
        if (n == "Map::statusProp" || n == "Map::beginBatchMode" || n == "Map::createRootSubmap" ||
            n == "Map::homeSubmap" || n == "Map::write" || n == "Map::display" || n == "Map::endBatchMode")
            order.push_back(n);
    EXPECT_EQ((std::vector<std::string>{"Map::statusProp", "Map::beginBatchMode", "Map::createRootSubmap",
                                        "Map::homeSubmap", "Map::write", "Map::display", "Map::endBatchMode"}),
              order);
    auto opens = qzfake::callsTo("App::sendMapOpen");
    // An assertion that stops the test, because the next line indexes the first entry.
    ASSERT_EQ(1u, opens.size()) << "only the interested application hears event 3";
    EXPECT_EQ(viewer, opens[0].self);
    EXPECT_EQ("2", qzfake::callsTo("Map::createRootSubmap")[0].args[0]);

    // On disk, under its own name, without comments.
    mapinfo* disk = lookupMapInfo(made->record_, "alpha");
    ASSERT_NE(nullptr, disk) << mapDbErrorText();
    EXPECT_EQ(nullptr, disk->comments);
    freeMapInfo(disk);
}

TEST_F(ActiveMapTest, CreateWithoutMakingCurrentLeavesTheBatchOpen) {
    // Building the map directly, with 0 as the last argument, keeps it from becoming the atlas's
    // current map. The step that would end the creation batch is not taken, so the batch bit stays
    // on.
    auto* made = new ActiveMap(atlas, "beta", nullptr, "notes", layoutNone, 0);
    EXPECT_TRUE(made->isLoaded());
    EXPECT_NE(0u, made->record_->state & mapBatch);
    EXPECT_EQ(nullptr, atlas->map());
    EXPECT_STREQ("notes", made->record_->comments);
    // The atlas has no pointer to this map, so the test deletes it.
    delete made;
}

TEST_F(ActiveMapTest, MapDatabaseRefusalsLeaveAPlaceholder) {
    diskMap("taken");
    // Creating a name that exists, or opening one that does not.
    std::unique_ptr<ActiveMap> made(new ActiveMap(atlas, "taken", nullptr, nullptr, layoutRow, 1));
    std::unique_ptr<ActiveMap> opened(new ActiveMap(atlas, "missing", 0));
    for (ActiveMap* m : {made.get(), opened.get()}) {
        // A refused map still has a record, an empty one marked as a placeholder. isLoaded and
        // isOpen can then answer no without a special case for a null handle.
        ASSERT_NE(nullptr, m->record_);
        EXPECT_FALSE(m->isLoaded());
        EXPECT_FALSE(m->isOpen());
    }
    EXPECT_EQ(2u, count("Map::setEmptyRecord"));
    EXPECT_EQ(0u, count("Map::createRootSubmap"));
    EXPECT_EQ(nullptr, atlas->map());
    // The constructor leaves an object that is not loaded, whereas openMap answers null for the
    // same name. Callers of the atlas therefore need to test for null only.
    EXPECT_EQ(nullptr, atlas->openMap("missing", 0)) << "the atlas deletes what did not load";
}

TEST_F(ActiveMapTest, OpenedMapIsConstructedAndCurrentReadOnlyWhenAsked) {
    diskMap("gamma");
    for (int readOnly : {0, 1}) {
        // The log is emptied in each pass, so that the count of Map::construct below is 1 in both
        // and does not add up to 2. installMap then sets up the map fakes again.
        qzfake::clear();
        installMap();
        auto* m = new ActiveMap(atlas, "gamma", readOnly);
        EXPECT_TRUE(m->isOpen());
        EXPECT_EQ(readOnly != 0, m->isReadOnly());
        EXPECT_EQ(1u, count("Map::construct"));
        EXPECT_EQ(m, atlas->map());
        // Opening made this map the current one. The atlas's pointer is dropped before the delete
        // so that it does not point to a freed map.
        atlas->currentMap = nullptr;
        delete m;
    }
}

TEST_F(ActiveMapTest, RenameToItsOwnNameTouchesNothing) {
    // An application's object for a map is named after both, "viewer [delta]", so a rename of the
    // map has to rename this object too.
    QZwObjectId appObject = QZwDbCreateObjectBySelectionName("viewer [delta]");
    ASSERT_NE(0u, appObject);
    diskMap("delta", {{"viewer", appObject}});
    auto* m = static_cast<ActiveMap*>(atlas->openMap("delta", 0));
    ASSERT_NE(nullptr, m);
    // The same name is a success and not an error, but it must not set off the work of a rename:
    // the titles stay as they are and so does the application's object.
    EXPECT_EQ(0, m->rename("delta"));
    EXPECT_EQ(0u, count("Map::updateMapTitles"));
    EXPECT_EQ("viewer [delta]", selectionName(appObject));

    EXPECT_EQ(0, m->rename("epsilon"));
    EXPECT_STREQ("epsilon", m->name());
    EXPECT_EQ("viewer [epsilon]", selectionName(appObject)) << "the application object follows";
    EXPECT_EQ(1u, count("Map::updateMapTitles"));
    // The access levels are ordered, so "less than read-only" means that the name cannot be opened
    // at all. The pair of checks shows that the database entry has moved and was not copied.
    EXPECT_LT(mapAccessLevel("delta", nullptr), mapAccessReadOnly) << "the old name is gone";
    EXPECT_GE(mapAccessLevel("epsilon", nullptr), mapAccessReadOnly);
}

TEST_F(ActiveMapTest, RenameAndCopyRefuseAClosedOrReadOnlyMap) {
    diskMap("zeta");
    auto* ro = new ActiveMap(atlas, "zeta", 1);
    ASSERT_TRUE(ro->isReadOnly());
    EXPECT_EQ(-1, ro->rename("eta"));
    EXPECT_EQ(-1, ro->deleteSnapshot("01012020.000000"));
    EXPECT_EQ(nullptr, ro->createSnapshot("s", nullptr)) << "neither database is touched";
    // The map is read again from the database, since the null answer alone would not show that no
    // snapshot was stored.
    mapinfo* disk = openMapNoLoad("zeta");
    ASSERT_NE(nullptr, disk);
    EXPECT_EQ(nullptr, listSnapshots(disk));
    closeMapInfo(disk);
    freeMapInfo(disk);
    atlas->currentMap = nullptr;
    delete ro;

    // This name was never put on disk, so the map holds just a placeholder record. Every operation
    // has to refuse it by its return value: -1 from those that give a number, null from those that
    // give a pointer.
    std::unique_ptr<ActiveMap> closed(new ActiveMap(atlas, "nowhere", 0));
    EXPECT_EQ(-1, closed->rename("x"));
    EXPECT_EQ(-1, closed->copyMap("x", nullptr));
    EXPECT_EQ(nullptr, closed->snapshotList());
    EXPECT_EQ(nullptr, closed->openSnapshot("01012020.000000"));
    EXPECT_EQ(-1, closed->deleteSnapshot("01012020.000000"));
}

TEST_F(ActiveMapTest, CopyTakesTheApplicationObjectsAndAnnouncesEvent36) {
    App* viewer = addApp("viewer", {qzwMapCopy});
    // The extra field with the value "green" on the application's object lets the test see that
    // field values go along with a copy and not just the name.
    QZwFieldId colour = QZwDbCreateField("colour", qzwStringField, 0);
    ASSERT_NE(0u, colour);
    QZwObjectId appObject = QZwDbCreateObjectBySelectionName("viewer [source]");
    ASSERT_EQ(0, QZwDbSetFieldStringValue(appObject, colour, "green"));
    diskMap("source", {{"viewer", appObject}});
    auto* m = static_cast<ActiveMap*>(atlas->openMap("source", 0));
    ASSERT_NE(nullptr, m);

    std::vector<std::string> sent;
    qzfake::onCall<void, QZwMapInfo*, QZwMapInfo*, QZwObjectIdList*>(
        "App::sendMapCopy", [&](const void* p, QZwMapInfo* from, QZwMapInfo* to, QZwObjectIdList*) {
            EXPECT_EQ(viewer, p);
            // The text is put together inside the callback, so nothing has to outlive the call.
            // One string holds both names and the permissions, and the single expected entry also
            // shows that the event was sent once.
            sent.push_back(std::string(from->map_name) + " -> " + to->map_name + " " + std::to_string(to->permissions));
        });
    ASSERT_EQ(0, m->copyMap("target", "a copy"));
    EXPECT_EQ((std::vector<std::string>{"source -> target 2"}), sent);

    mapinfo* copy = openMapNoLoad("target");
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("a copy", copy->comments);
    ASSERT_NE(nullptr, copy->appList);
    // One application was stored with the source map, so the head of the copy's list is the entry
    // to look at.
    QZwObjectId copied = copy->appList->appObjectId;
    EXPECT_NE(appObject, copied) << "the copy's record holds a new object";
    // The new object carries the name of the new map in brackets, while the values of its fields
    // come from the old object.
    EXPECT_EQ("viewer [target]", selectionName(copied));
    QZwFieldValue* v = QZwDbGetFieldValue(copied, colour);
    ASSERT_NE(nullptr, v);
    EXPECT_STREQ("green", v->un.string_val);
    QZwDbFreeFieldValue(v);
    EXPECT_EQ("viewer [source]", selectionName(appObject)) << "the original keeps its name";
    closeMapInfo(copy);
    freeMapInfo(copy);
}

// ---- synchronisation -----------------------------------------------------------------

TEST_F(ActiveMapTest, SynchronisationCounts) {
    diskMap("sync");
    auto* m = static_cast<ActiveMap*>(atlas->openMap("sync", 0));
    ASSERT_NE(nullptr, m);
    SelectionList* selection = m->selectionList_;
    struct Step {
        const char* what;
        int titles;       // what updateMapTitles answers
        bool begin;
        int result, error, countAfter;
        unsigned int bumps;  // selection change count rises by
    };
    // The rows run on the same map, one after the other, so each starts from the count the
    // previous one left and their order matters. The selection's change count rises when the
    // synchronisation count goes from 0 to 1 and from 1 to 0. The steps from 1 to 2 and from 2 to
    // 1 leave it alone, and so does an end at 0, which succeeds without going below zero.
    const Step steps[] = {
        {"begin with a window", 0, true, 0, 0, 1, 1},
        {"nested begin", 0, true, 0, 0, 2, 0},
        {"end to one", 0, false, 0, 0, 1, 0},
        {"end to zero", 0, false, 0, 0, 0, 1},
        {"end below zero", 0, false, 0, 0, 0, 0},
        {"begin without a window", -1, true, -1, 208, 0, 0},  // refused: the count goes back down
        {"end after the refusal", 0, false, 0, 0, 0, 0},
        {"begin again", 0, true, 0, 0, 1, 1},
    };
    for (const Step& s : steps) {
        // The fake of updateMapTitles answers with this value; -1 plays the map without a window.
        titlesResult = s.titles;
        unsigned int before = selection->changeCount();
        // A value that no row expects is put in first, so the expected 0 shows that a successful
        // call resets the error instead of leaving it untouched.
        _QZwError = 77;
        EXPECT_EQ(s.result, s.begin ? m->beginMapSync() : m->endMapSync()) << s.what;
        EXPECT_EQ(s.error, _QZwError) << s.what;
        EXPECT_EQ(s.countAfter, m->syncCount) << s.what;
        EXPECT_EQ(s.countAfter != 0, m->isSynchronizing()) << s.what;
        // The difference of two unsigned counts gives the number of rises even if the counter
        // wraps round in between.
        EXPECT_EQ(s.bumps, selection->changeCount() - before) << s.what;
    }
    std::unique_ptr<ActiveMap> closed(new ActiveMap(atlas, "nowhere", 0));
    EXPECT_EQ(-1, closed->beginMapSync());
    // A map that is not open gets its own error, 91, as opposed to the 208 of an open map without
    // a window.
    EXPECT_EQ(91, _QZwError);
    EXPECT_EQ(-1, closed->endMapSync());
    EXPECT_EQ(91, _QZwError);
}

// ---- close ----------------------------------------------------------------------------------

TEST_F(ActiveMapTest, CloseWithNobodyInterestedTakesTheLastClosedTime) {
    // This application listens for the open event only, so the close has an application manager
    // but nobody to wait for.
    addApp("quiet", {qzwMapOpen});
    diskMap("calm");
    auto* m = static_cast<ActiveMap*>(atlas->openMap("calm", 0));
    ASSERT_NE(nullptr, m);
    m->record_->lastClosedTime = 1000;
    m->close();
    // The closing mark is still on after close has returned.
    EXPECT_NE(0u, m->record_->state & mapClosing);
    EXPECT_EQ(1000, m->closeTime_) << "nobody reported a time: the record's last closed time";
    EXPECT_EQ(0u, count("App::sendMapClose"));
    EXPECT_EQ(1u, count("AppManager::resetMapCloseAcks"));
    EXPECT_EQ(0u, count("AppManager::ackAllMapClose")) << "done before the timer could fire";
    // Both traces of the timer have to go: the map's own handle and the entry in the timer queue.
    // An entry left behind could fire for a map that is already closed.
    EXPECT_EQ(nullptr, m->closeAckTimer);
    EXPECT_TRUE(timers->isIdle()) << "the timer is removed before it fires";
    EXPECT_EQ(0, m->closeAcknowledged);
}

TEST_F(ActiveMapTest, CloseWithoutApplicationManagerKeepsTheTimeOfClosing) {
    diskMap("alone");
    auto* m = static_cast<ActiveMap*>(atlas->openMap("alone", 0));
    ASSERT_NE(nullptr, m);
    m->record_->lastClosedTime = 1000;
    // Taken before the close, so the close time can be no earlier than this. The 1000 in the
    // record would fail the check, which tells this case from the one with a manager and no
    // report.
    time_t before = time(nullptr);
    m->close();
    EXPECT_GE(m->closeTime_, before);
    EXPECT_TRUE(timers->isIdle());
}

TEST_F(ActiveMapTest, AllAnsweringEndsTheWaitWithTheEarliestTime) {
    App* a = addApp("a", {qzwMapClose});
    addApp("b", {qzwMapClose});
    diskMap("busy");
    auto* m = static_cast<ActiveMap*>(atlas->openMap("busy", 0));
    ASSERT_NE(nullptr, m);
    // The function has to be in place before close is called, because close does not return until
    // the wait is over.
    duringWait([&] {
        EXPECT_NE(nullptr, m->closeAckTimer) << "the time-out is armed while the wait runs";
        acknowledge("a", 5000);
        // The second answer carries the smaller time, so 4000 can win only if the times are
        // compared; keeping the first or the last answer by its position would not be enough in
        // general.
        acknowledge("b", 4000);
    });
    m->close();
    EXPECT_EQ(1, waits);
    EXPECT_EQ(4000, m->closeTime_);
    auto closes = qzfake::callsTo("App::sendMapClose");
    ASSERT_EQ(2u, closes.size());
    // The order in which the two applications are told is left open.
    EXPECT_TRUE(closes[0].self == a || closes[1].self == a);
    EXPECT_EQ(0u, count("AppManager::ackAllMapClose"));
    EXPECT_TRUE(timers->isIdle());
}

TEST_F(ActiveMapTest, ASilentApplicationHoldsTheCloseUntilTheTimeOut) {
    addApp("talker", {qzwMapClose});
    addApp("silent", {qzwMapClose});
    diskMap("slow");
    auto* m = static_cast<ActiveMap*>(atlas->openMap("slow", 0));
    ASSERT_NE(nullptr, m);
    // One of the two answers is missing, so the wait can end only through the time-out.
    duringWait([&] { acknowledge("talker", 3000); });
    m->close();
    EXPECT_EQ(1u, count("AppManager::ackAllMapClose")) << "the time-out counts everybody as answered";
    // Counting the silent application as answered must not bring in a time of its own: the 3000
    // that was really reported stands.
    EXPECT_EQ(3000, m->closeTime_) << "the time the other application reported";
    EXPECT_EQ(nullptr, m->closeAckTimer);
    EXPECT_TRUE(timers->isIdle());
    EXPECT_EQ(0, m->closeAcknowledged);
}

TEST_F(ActiveMapTest, ACloseFromInsideTheWaitLeavesTheMapToTheWaitingClose) {
    addApp("silent", {qzwMapClose});
    diskMap("first");
    diskMap("second");
    auto* m = static_cast<ActiveMap*>(atlas->openMap("first", 0));
    ASSERT_NE(nullptr, m);
    Map* opened = nullptr;
    // Everything in here runs while the outer close is still waiting further up the stack, so m
    // must stay alive until that close has finished.
    duringWait([&] {
        EXPECT_TRUE(m->isCloseWaiting());
        m->close();  // returns at once
        // The second close must not start a wait of its own inside the first, so the number of
        // waits is still 1.
        EXPECT_EQ(1, waits);
        acknowledge("silent", 0);
        // An application opens another map: the atlas closes this one but
        // must not delete it under the close that still waits.
        opened = atlas->openMap("second", 0);
        EXPECT_TRUE(m->isCloseWaiting());
        EXPECT_STREQ("first", m->name()) << "still there";
    });
    // The close goes through the atlas, which looks after the map once the wait is over. m is not
    // used again after this call.
    atlas->closeMap();
    EXPECT_EQ(1, waits);
    ASSERT_NE(nullptr, opened);
    // When the outer close finishes, it must leave the atlas's pointer alone, because that pointer
    // now belongs to the second map.
    EXPECT_EQ(opened, atlas->map()) << "the map opened meanwhile stays the current one";
    EXPECT_STREQ("second", atlas->map()->name());
    atlas->currentMap = nullptr;
    delete opened;
}
