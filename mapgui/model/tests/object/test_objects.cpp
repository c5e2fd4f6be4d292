// Map objects over the real map, map database and object database: the four
// constructions, a duplicate, the record written (and kept pending when the
// store fails), the events and counters of created, unmanaged and deleted
// objects, removal, the hidden child submap, the field value caches and the
// capability update with event 28, and the descriptions for applications.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "ObjectStage.h"
#include "model/Helpers.h"
#include "objdialogs/FieldBinding.h"
#include "qzwdb.h"

using namespace objtest;
using maptest::debugged;
using maptest::debugLines;

namespace {

// A negative answer is folded to 0, so a counter the database cannot give as a non-negative number
// compares like one that was never raised: -1 and 0 both come back as 0, while 2 stays 2.
int counter(QZwObjectId id, QZwFieldId f) {
    int v = QZwDbGetFieldIntegerValue(id, f);
    return v < 0 ? 0 : v;
}

// Builds a bind list holding one integer value. The list, its binding and its value are separate
// heap blocks because the tests release the whole with QZwDbFreeFieldBindList. calloc leaves the
// members not named here zero, among them is_list and modified, so the value starts out as a
// single, unmodified one. The caller owns the result.
QZwFieldBindList* oneBinding(QZwFieldId id, int value) {
    auto* l = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    l->count = 1;
    l->fields = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    l->fields[0].field_id = id;
    l->fields[0].field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    l->fields[0].field_val->field_type = qzwIntField;
    l->fields[0].field_val->un.int_val = value;
    return l;
}

// Makes string values comparable without null checks at the call site. A null value, a list and a
// value with a null string all give "", so an empty result does not tell which of them it was. The
// field type is not looked at: pass string values only, since the union would otherwise be read as
// a pointer.
std::string text(const QZwFieldValue* v) { return v && !v->is_list && v->un.string_val ? v->un.string_val : ""; }

struct Objects : ObjectStage {};

// ---- construction -------------------------------------------------------------------

TEST_F(Objects, TheFourConstructionsAndTheirRefusals) {
    // This object exists in the object database but not yet on the map, so several cases below can
    // build a map object from its id. Of "taken" only the name matters, which is why its id is
    // dropped.
    QZwObjectId known = dbObject("known");
    dbObject("taken");
    QZwFieldId cap = field("Ports", qzwIntField, QZW_CAPABILITY_FIELD);
    QZwFieldBindList* eight = oneBinding(cap, 8);
    // The construction is kept as a function so that it runs inside the loop, after the previous
    // case has been undone. Building the objects along with the table would let the cases that
    // share the id of "known" collide as duplicates.
    struct Case {
        const char* what;
        std::function<MapObject*()> make;
        bool loaded;
        const char* debug;  // expected debug line, or null
        const char* comments;
    };
    const Case cases[] = {
        {"UI-1 names a new object", [&] { return new MapObject(m.map, "fresh", eight, "new one"); },
         true, nullptr, "new one"},
        {"UI-1 with a taken name", [&] { return new MapObject(m.map, "taken", nullptr, nullptr); }, false,
         "MapObject::MapObject(UI-1): Selection name not unique.", nullptr},
        {"UI-1 without a name", [&] { return new MapObject(m.map, static_cast<const char*>(nullptr), nullptr, "x"); },
         true, nullptr, "x"},
        {"UI-2 of a known object", [&] { return new MapObject(m.map, known, nullptr, "seen"); }, true, nullptr,
         "seen"},
        {"UI-2 of an unknown id", [&] { return new MapObject(m.map, QZwObjectId(987654), nullptr, nullptr); }, false,
         nullptr, nullptr},
        {"UI-2 without a map", [&] { return new MapObject(nullptr, known, nullptr, nullptr); }, false,
         "MapObject::MapObject(UI-2): No map.", nullptr},
        {"API of a known object", [&] { return new MapObject(m.map, known); }, true, nullptr, nullptr},
        {"API without a map", [&] { return new MapObject(nullptr, known); }, false,
         "MapObject::MapObject(API): No map.", nullptr},
        {"from a record", [&] { return new MapObject(m.map, newObjInfo(known, "from db")); }, true, nullptr,
         "from db"},
        {"from no record", [&] { return new MapObject(m.map, static_cast<objinfo*>(nullptr)); }, false,
         "MapObject::baseInit: No object information.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorded calls are emptied before the constructor runs, so a debug line from an
        // earlier case cannot satisfy the check of this one. Several cases expect lines that
        // differ only in the constructor's tag.
        qzfake::clear();
        m.install();
        MapObject* o = c.make();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->isLoaded(), c.loaded);
        if (c.debug != nullptr) {
            EXPECT_TRUE(debugged(c.debug));
        }
        // A loaded object has entered itself in the map's table from inside the constructor, so
        // the lookup finds it although the test never added it.
        if (c.loaded) {
            QZwObjectId id = o->objectId();
            EXPECT_EQ(m.map->findMapObject(id), o);
            EXPECT_EQ(o->status(), statusUnknown);
            EXPECT_STREQ(o->comments(), c.comments);
            // The map's new objects are written at once, a loaded one is left
            // as the database has it.
            EXPECT_EQ(isStored(id), std::string(c.what) != "from a record");
            // Every object of the UI and API paths waits for its creation event.
            EXPECT_EQ(m.map->eventObjects->isIn(o) != 0, std::string(c.what) != "from a record");
            // The undoing has an order: the object leaves the event list and the table while it is
            // still alive, then its stored record goes, then the object itself. A pointer left in
            // either list would dangle after the delete, and an entry left for "known" would turn
            // the next case with that id into a duplicate.
            m.map->eventObjects->remove(o);
            // For a new name the constructor also creates the object in the object database and
            // writes the bindings it was given, so the name resolves to the same id and the field
            // reads 8.
            if (std::string(c.what) == "UI-1 names a new object") {
                EXPECT_EQ(QZwDbSelectionNameToObjectId("fresh"), id);
                EXPECT_EQ(QZwDbGetFieldIntegerValue(id, cap), 8);
            }
            m.map->removeMapObject(o);
            o->deleteRecord();
        } else {
            // A refused construction still returns an object, which the caller must delete. It has
            // no record, or one marked as placeholder, so code that meets such an object has to
            // allow for a null record_.
            EXPECT_TRUE(o->record_ == nullptr || (o->record_->state & objectPlaceholder));
        }
        delete o;
    }
    // Loaded objects were taken out one by one, so anything still counted here would be a refused
    // object that entered the table after all.
    EXPECT_EQ(m.map->objects()->size(), 0);
    // The list is still the test's own after a constructor has used it; had the constructor kept
    // or freed it, this call would release the memory twice.
    QZwDbFreeFieldBindList(eight);
}

TEST_F(Objects, ASecondObjectForTheSameIdIsAPlaceholderAndTheFirstStays) {
    MapObject* first = object("twin");
    QZwObjectId id = first->objectId();
    // The comment is written to the map database now, so that the record read back at the end can
    // be recognised as the one of the first object.
    ASSERT_EQ(first->comments("the first", true), 0);
    qzfake::clear();
    m.install();
    auto* second = new MapObject(m.map, id);
    std::vector<std::string> lines = debugLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("MapObject::baseInit: Object already constructed."), std::string::npos);
    // The recorded lines hold the format strings as they were passed, with %d and %s unexpanded,
    // so the actual id and name are not compared here.
    EXPECT_NE(lines[1].find("\tObject ID: %d."), std::string::npos);
    EXPECT_NE(lines[2].find("\tSelection Name: %s."), std::string::npos);
    EXPECT_FALSE(second->isLoaded());
    EXPECT_EQ(m.map->findMapObject(id), first);
    // Both objects stand for the same id. A destructor that cleaned up by id without regard to the
    // placeholder mark would take the first object out of the table or delete its record.
    delete second;
    // The placeholder leaves neither the table nor the stored record.
    EXPECT_EQ(m.map->findMapObject(id), first);
    objinfo* r = stored(id);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->comments, "the first");
    freeObjInfo(r);
}

// ---- the record ---------------------------------------------------------------------

TEST_F(Objects, CommentsAreStoredOnceAndAFailedStoreStaysPending) {
    MapObject* o = object("noted");
    EXPECT_EQ(o->comments("x", true), 0);
    EXPECT_FALSE(o->isModified());
    // The same text again is no change.
    EXPECT_EQ(o->comments("x", false), 0);
    EXPECT_FALSE(o->isModified());

    // A database opened read-only refuses the store while the map claims
    // read-write: the change stays pending and the next write tries again.
    mapinfo* rw = m.map->record_;
    // The second handle on the same map is opened read-only, then its mapReadOnly bit is cleared.
    // The map's own check therefore passes and the refusal comes from the database, which is the
    // path wanted here; with the bit left set, comments() would return -1 before trying to store.
    m.map->record_ = openMap("objects", 1);
    ASSERT_NE(m.map->record_, nullptr);
    freeObjInfoList(m.map->record_->objects);  // the map's objects hold theirs
    m.map->record_->objects = nullptr;
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    // The call returns 0 although nothing reached the database: the new text is held in memory,
    // and isModified() is the sign that the store is still owed.
    EXPECT_EQ(o->comments("kept", true), 0);
    EXPECT_TRUE(o->isModified());
    o->writeIfModified();
    EXPECT_TRUE(o->isModified());
    // The read-only handle is handed to m.extra and the writable record put back before the next
    // write. The same pending change then succeeds without being set again, and "kept" is what the
    // database holds.
    m.extra.push_back(m.map->record_);
    m.map->record_ = rw;
    o->writeIfModified();
    EXPECT_FALSE(o->isModified());
    objinfo* r = stored(o->objectId());
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->comments, "kept");
    freeObjInfo(r);

    // Where nothing is stored on purpose the change is not kept pending.
    m.map->record_->state |= mapReadOnly;
    // On a map marked read-only comments() refuses the change itself, so the modified flag has to
    // be set by hand below to reach write(). That write stores nothing and still clears the flag.
    EXPECT_EQ(o->comments("y", true), -1);
    EXPECT_TRUE(debugged("MapObject::comments: Map not read-write."));
    o->setModified();
    o->write();
    EXPECT_FALSE(o->isModified());
    // The map is made writable again first, so that the removed mark is the one remaining reason
    // for the next write() to store nothing.
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    o->setRemoved();
    o->setModified();
    o->write();
    EXPECT_FALSE(o->isModified());
}

// ---- events and counters -----------------------------------------------------------------

TEST_F(Objects, CreatedObjectsAreCountedAndAnUnmanagedOneIsNotCountedManaged) {
    m.app("viewer", {18});
    QZwFieldId exists = m.atlas->mapsExistsField();
    QZwFieldId managed = m.atlas->mapsManagedField();
    MapObject* a = object("a");
    // Outside a batch the creation event goes out at once. The check is an ASSERT because the next
    // line reads sent[0], which must exist.
    ASSERT_EQ(m.kinds(), std::vector<int>{18});
    EXPECT_EQ(m.sent[0].ids, std::vector<unsigned>{a->objectId()});
    EXPECT_EQ(counter(a->objectId(), exists), 1);
    EXPECT_EQ(counter(a->objectId(), managed), 1);

    // Made unmanaged inside the creating batch: on the map, managed nowhere.
    m.sent.clear();
    // The open batch holds the creation event back until endBatchMode(2), which gives the status
    // change time to happen first. The event then goes out once, and the object ends with 1 in the
    // exists field and 0 in the managed field.
    m.map->beginBatchMode(2);
    MapObject* b = m.map->createMapObject(dbObject("b"));
    ASSERT_NE(b, nullptr);
    b->changeStatus(statusUnmanaged);
    EXPECT_TRUE(m.kinds().empty());
    m.map->endBatchMode(2);
    ASSERT_EQ(m.sentOf(18).size(), 1u);
    EXPECT_EQ(m.sentOf(18)[0].ids, std::vector<unsigned>{b->objectId()});
    EXPECT_EQ(counter(b->objectId(), exists), 1);
    EXPECT_EQ(counter(b->objectId(), managed), 0);
}

TEST_F(Objects, DeletedObjectsGoWithScopeTwoFromTheirLastMapAndCarryTheirCapabilities) {
    m.app("viewer", {15, 22});
    QZwFieldId cap = field("Slots", qzwIntField, QZW_CAPABILITY_FIELD);
    QZwFieldId exists = m.atlas->mapsExistsField();
    MapObject* only = object("only here");
    MapObject* shared = object("also elsewhere");
    // The ids are copied out now because the deletion below takes the map objects away, and the
    // later checks need to name them.
    QZwObjectId onlyId = only->objectId(), sharedId = shared->objectId();
    // The value is set straight in the object database, not through the map object, so the
    // deletion event has to fetch the capability fields itself in order to carry them.
    QZwDbSetFieldIntegerValue(onlyId, cap, 4);
    QZwDbSetFieldIntegerValue(sharedId, exists, 2);  // another map shows it too
    m.sent.clear();

    MapObjectList both;
    both.insert(only);
    both.insert(shared);
    EXPECT_EQ(m.map->deleteMapObjects(&both), 0);
    ASSERT_EQ(m.sentOf(15).size(), 1u);
    const maptest::Sent gone = m.sentOf(15)[0];
    EXPECT_EQ(gone.ids, (std::vector<unsigned>{onlyId, sharedId}));
    // Scope follows what is left of the exists counter. The first object goes from 1 to 0 and is
    // sent with scope 2; the second goes from 2 to 1, is still shown by another map, and is sent
    // with scope 1.
    EXPECT_EQ(gone.scopes, (std::vector<int>{2, 1}));
    EXPECT_TRUE(gone.withFields[0]);
    EXPECT_EQ(counter(onlyId, exists), 0);
    EXPECT_EQ(counter(sharedId, exists), 1);
    // Gone from the map and from its database.
    EXPECT_EQ(m.map->findMapObject(onlyId), nullptr);
    EXPECT_FALSE(isStored(onlyId));
    EXPECT_FALSE(isStored(sharedId));
}

// ---- removal ---------------------------------------------------------------------------

TEST_F(Objects, RemoveTakesSymbolsChildSubmapMarksAndTargetsAndASecondRemoveDoesNothing) {
    m.app("viewer", {15});
    Submap* on = m.submap(1);
    Submap* child = m.submap(2);
    MapObject* o = object("router");
    IconSymbol* icon = m.icon(on, 11, o, "router");
    o->childSubmap(child);
    // This icon belongs to no object and is registered as a targeting symbol instead. It must not
    // be deleted along with the router's own symbol, merely lose its target, which the recorded
    // removeTarget call shows.
    MapSymbol* targeting = m.icon(on, 12, nullptr, "exec");
    o->addTargetingSymbol(targeting);
    o->select();
    o->highlight();
    m.sent.clear();

    // The batch keeps the removed object alive until its end, so its flags can be examined after
    // remove(). Once endBatchMode(3) has run, the test no longer touches the object.
    m.map->beginBatchMode(3);
    EXPECT_EQ(o->remove(), 0);
    EXPECT_TRUE(o->isRemoved());
    EXPECT_TRUE(icon->isDeleted());
    EXPECT_TRUE(child->isBeingDeleted());
    // The submap's destruction unlinks it from its parent object.
    o->childSubmap(nullptr);
    EXPECT_FALSE(o->isSelected());
    EXPECT_FALSE(o->isHighlighted());
    ASSERT_EQ(qzfake::callsTo("MapSymbol::removeTarget").size(), 1u);
    EXPECT_EQ(qzfake::callsTo("MapSymbol::removeTarget")[0].self, static_cast<const void*>(targeting));
    // The second call still reports success. That the work is not repeated shows in the number of
    // removeTarget calls, which stays at 1, and in the single id of the event sent at the end.
    EXPECT_EQ(o->remove(), 0);
    EXPECT_EQ(qzfake::callsTo("MapSymbol::removeTarget").size(), 1u);
    m.map->endBatchMode(3);
    ASSERT_EQ(m.sentOf(15).size(), 1u);
    EXPECT_EQ(m.sentOf(15)[0].ids.size(), 1u);
}

TEST_F(Objects, OnlyADeletionBatchAnnouncesARemovedObject) {
    MapObject* o = object("quiet");
    m.map->beginBatchMode(1);
    // The object is put on the event list by hand so that the removal has something to take off.
    // Batch kind 1 is not the deletion batch, kind 3 above, and after it ends the object can still
    // be found on the map.
    m.map->addEventObject(o);
    EXPECT_EQ(o->remove(), 0);
    EXPECT_FALSE(m.map->eventObjects->isIn(o));
    m.map->endBatchMode(1);
    EXPECT_EQ(m.map->findMapObject(o->objectId()), o);
}

TEST_F(Objects, TheChildSubmapIsHiddenWhileNoAttachedSymbolOfTheObjectIsShown) {
    Submap* on = m.submap(1);
    Submap* child = m.submap(2);
    Submap* other = m.submap(3);
    MapObject* o = object("hub");
    o->childSubmap(child);
    // A parent object keeps its first child submap. The second assignment is refused with a debug
    // line, and the id stays 2 instead of becoming 3; only null clears the link, as the removal
    // test does.
    o->childSubmap(other);
    EXPECT_TRUE(debugged("MapObject::childSubmap: Child submap exists."));
    EXPECT_EQ(o->childSubmap(), child);
    EXPECT_EQ(o->childSubmapId(), 2u);
    IconSymbol* a = m.icon(on, 21, o, "a");
    IconSymbol* b = m.icon(on, 22, o, "b");
    a->setHidden();
    b->setHidden();
    o->updateChildSubmapHidden();
    EXPECT_TRUE(child->isHidden());
    b->clearHidden();
    o->updateChildSubmapHidden();
    EXPECT_FALSE(child->isHidden());
    // A detached symbol shows nothing.
    b->setHidden();
    // The copy is not marked hidden. Were detached symbols counted as shown, it would keep the
    // child submap visible while both attached icons are hidden, and the check below would fail.
    IconSymbol* copy = m.icon(nullptr, 0, o, "copy");
    m.map->removeMapSymbol(copy);
    ASSERT_TRUE(copy->isDetached());
    o->updateChildSubmapHidden();
    EXPECT_TRUE(child->isHidden());
    // Detached symbols stay in the object's list: 3 in all are 1 detached and 2 attached. Code
    // that asks whether an object is still on a submap needs the attached count, not the total.
    EXPECT_EQ(o->numSymbols(), 3);
    EXPECT_EQ(o->numDetachedSymbols(), 1);
    EXPECT_EQ(o->numAttachedSymbols(), 2);
    MapSymbolList* onSubmap = o->symbolsOnSubmap(on);
    EXPECT_EQ(onSubmap->size(), 2);
    // symbolsOnSubmap() makes a new list for the call, which the caller deletes; the symbols in it
    // are not the list's own.
    delete onSubmap;
    // The copy is taken off the object's list before it is deleted, otherwise the object would
    // keep a pointer to freed memory when the map closes.
    o->removeSymbol(copy);
    delete copy;
}

// ---- field value caches --------------------------------------------------------------------

TEST_F(Objects, ACachedSelectionNameOutlivesARenameByAnotherProcessUntilAFreshRead) {
    MapObject* o = object("before");
    EXPECT_STREQ(o->selectionName(true), "before");
    // The rename has to come from a different process, because the object's cache lives in this
    // one and must not learn of it. The child leaves through _exit, so it does not run the test's
    // teardown or exit handlers on state shared with the parent.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(QZwDbSetSelectionName(o->objectId(), "after") == 0 ? 0 : 1);
    int status = 0;
    // Waiting makes the order certain: the new name is in the database before the reads below, so
    // "before" can only come from the cache.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_STREQ(o->selectionName(true), "before");
    // A fresh read also replaces the cached value, which is why the cached read after it answers
    // "after" without another look at the database.
    EXPECT_STREQ(o->selectionName(false), "after");
    EXPECT_STREQ(o->selectionName(true), "after");
    // A flush drops the cache; the next cached read goes to the database.
    o->flushFieldCache();
    EXPECT_FALSE(o->hasAllFields());
    EXPECT_STREQ(o->selectionName(true), "after");
    EXPECT_TRUE(o->hasAllFields());
}

TEST_F(Objects, ValuesWrittenThroughTheObjectKeepTheCachesRight) {
    QZwFieldId alias = field("Alias", qzwStringField, QZW_NAME_FIELD);
    QZwFieldId note = field("Note", qzwStringField, 0);
    MapObject* o = object("gateway");
    // Both caches are filled before anything is written, so the writes below have to update lists
    // that already exist. With empty caches the later reads would simply load the new values and
    // prove nothing.
    ASSERT_NE(o->nameFieldValues(true), nullptr);
    ASSERT_NE(o->fieldValues(true), nullptr);
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>("gw-1");
    EXPECT_EQ(o->setFieldValue(alias, &v), 0);
    // The same value structure is used again with another string. That the alias still answers
    // "gw-1" afterwards shows the cache keeps its own copy and not the caller's pointer.
    v.un.string_val = const_cast<char*>("rack 4");
    EXPECT_EQ(o->setFieldValue(note, &v), 0);
    // Behind the object's back: the caches do not see it.
    QZwDbSetFieldStringValue(o->objectId(), alias, "changed elsewhere");
    QZwFieldBindList* names = o->nameFieldValues(true);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(text(findBoundValue(names, alias)), "gw-1");
    // The note was created without QZW_NAME_FIELD, so writing it must not add it to the list of
    // name fields, although it is found among the cached values.
    EXPECT_EQ(findBoundValue(names, note), nullptr);
    EXPECT_EQ(text(o->cachedFieldValue(note)), "rack 4");
    EXPECT_EQ(text(o->fieldValue(alias, true)), "gw-1");
    EXPECT_EQ(text(o->fieldValue(alias, false)), "changed elsewhere");
    EXPECT_EQ(text(findBoundValue(o->nameFieldValues(false), alias)), "changed elsewhere");

    // The selection name written through the object is answered from the
    // cache, and a list of only capability fields is empty.
    EXPECT_EQ(o->setSelectionName("gateway-2"), 0);
    EXPECT_STREQ(o->selectionName(true), "gateway-2");
    QZwFieldBindList* none = o->getCachedFieldList(QZW_CAPABILITY_FIELD);
    // A selection that matches no field gives an empty list, not null, and the caller frees it
    // like a filled one.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
    QZwDbFreeFieldBindList(none);
    EXPECT_EQ(o->setFieldValue(alias, nullptr), -1);
    EXPECT_EQ(o->setFieldValues(nullptr), -1);
}

// A page's string field the operator never filled has no text: the write
// of the page's other values goes through, and the empty field keeps what
// the database holds.
TEST_F(Objects, ASetOfValuesWithAnUnfilledStringWritesTheOthers) {
    QZwFieldId count = field("Slots", qzwIntField, 0);
    QZwFieldId where = field("Rack", qzwStringField, 0);
    MapObject* o = object("chassis");
    ASSERT_EQ(0, QZwDbSetFieldStringValue(o->objectId(), where, "row 2"));
    QZwFieldValue number{};
    number.field_type = qzwIntField;
    number.un.int_val = 12;
    // The value has a string type but a null string_val. It comes first in the list, so a write
    // that gave up on it would never reach the integer behind it.
    QZwFieldValue unfilled{};
    unfilled.field_type = qzwStringField;
    QZwFieldBinding bound[] = {{where, &unfilled}, {count, &number}};
    // The list and its bindings live on the stack. setFieldValues() must neither free nor reorder
    // them when it leaves the unfilled field out, and the last two checks hold it to that.
    QZwFieldBindList values{2, bound};
    EXPECT_EQ(0, o->setFieldValues(&values)) << QZwErrorMsg(QZwError());
    EXPECT_EQ(12, QZwDbGetFieldIntegerValue(o->objectId(), count));
    QZwFieldValue* kept = QZwDbGetFieldValue(o->objectId(), where);
    EXPECT_EQ("row 2", text(kept));
    if (kept != nullptr) QZwDbFreeFieldValue(kept);
    // The caller's list is left as it was given.
    EXPECT_EQ(2, values.count);
    EXPECT_EQ(where, values.fields[0].field_id);
}

TEST_F(Objects, EqualCapabilitiesWriteNothingAndChangedOnesSendEvent28) {
    m.app("viewer", {28});
    QZwFieldId cap = field("Ports", qzwIntField, QZW_CAPABILITY_FIELD);
    MapObject* o = object("switch");
    QZwDbSetFieldIntegerValue(o->objectId(), cap, 24);
    // This fills the selection name cache, which then serves as a marker: if it is still there
    // after the first call, no write took place.
    ASSERT_NE(o->selectionName(true), nullptr);
    m.sent.clear();

    // The new values are compared with those in the database, 24 against 24, and with no
    // difference there is neither a write nor an event. The list below differs, 48 against 24, and
    // causes both.
    QZwFieldBindList* same = oneBinding(cap, 24);
    EXPECT_EQ(o->setCapabilityFieldValues(same), 0);
    QZwDbFreeFieldBindList(same);
    EXPECT_TRUE(m.kinds().empty());
    EXPECT_FALSE(o->isCapabilityChanged());
    // Nothing was written: the write would have flushed the caches.
    EXPECT_NE(o->selectionNameCache, nullptr);

    QZwFieldBindList* more = oneBinding(cap, 48);
    EXPECT_EQ(o->setCapabilityFieldValues(more), 0);
    QZwDbFreeFieldBindList(more);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(o->objectId(), cap), 48);
    ASSERT_EQ(m.kinds(), std::vector<int>{28});
    EXPECT_EQ(m.sent[0].ids, std::vector<unsigned>{o->objectId()});
    EXPECT_TRUE(m.sent[0].withFields[0]);
    EXPECT_FALSE(o->isCapabilityChanged());
    QZwFieldValue* cached = findBoundValue(o->capabilityFieldValues(true), cap);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->un.int_val, 48);
    // After the store the cached value carries no modified mark, so a later write does not take it
    // for a pending change.
    EXPECT_EQ(cached->modified, 0);
}

TEST_F(Objects, InsideABatchEvent28GoesOutAtItsEndAfterTheNewSymbols) {
    m.app("viewer", {17, 28});
    QZwFieldId cap = field("Ports", qzwIntField, QZW_CAPABILITY_FIELD);
    Submap* on = m.submap(1);
    MapObject* o = object("bridge");
    m.sent.clear();

    m.map->beginBatchMode(2);
    QZwFieldBindList* caps = oneBinding(cap, 2);
    EXPECT_EQ(o->setCapabilityFieldValues(caps), 0);
    QZwDbFreeFieldBindList(caps);
    EXPECT_TRUE(o->isCapabilityChanged());
    EXPECT_TRUE(m.kinds().empty());
    // The symbol is added after the capabilities were changed, yet event 17 precedes event 28. The
    // batch end sends by kind and not in the order of the changes, so applications hear of the new
    // symbol first.
    m.map->addEventSymbol(m.icon(on, 31, o, "bridge"));
    m.map->endBatchMode(2);
    EXPECT_EQ(m.kinds(), (std::vector<int>{17, 28}));
    EXPECT_FALSE(o->isCapabilityChanged());
}

TEST_F(Objects, Event28CarriesTheValuesWhenACachedReadEmptiedTheCacheBeforeTheBatchEnded) {
    m.app("viewer", {17, 28});
    QZwFieldId cap = field("Ports", qzwIntField, QZW_CAPABILITY_FIELD);
    Submap* on = m.submap(1);
    MapObject* o = object("hub");
    m.sent.clear();

    m.map->beginBatchMode(2);
    QZwFieldBindList* caps = oneBinding(cap, 8);
    EXPECT_EQ(o->setCapabilityFieldValues(caps), 0);
    QZwDbFreeFieldBindList(caps);
    // A read of all fields (a child submap named after the object) empties
    // every cache of the object, the capability values too.
    ASSERT_EQ(o->reloadAllFields(false), 0);
    ASSERT_EQ(o->capabilityFields, nullptr);
    m.map->addEventSymbol(m.icon(on, 32, o, "hub"));
    m.map->endBatchMode(2);
    ASSERT_EQ(m.kinds(), (std::vector<int>{17, 28}));
    // The changed mark outlived the emptied cache, so the event still goes out; its values have to
    // be read again, since capabilityFields was null when the batch ended.
    EXPECT_EQ(m.sent[1].withFields, std::vector<bool>{true});
}

// ---- descriptions ------------------------------------------------------------------------

TEST_F(Objects, DescriptionsForApplications) {
    MapObjectList empty;
    QZwObjectList* none = createObjectInfoList(&empty, 0, 1, 1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
    QZwFreeObjectList(none);

    Submap* child = m.submap(7);
    MapObject* a = object("first");
    MapObject* b = object("second");
    a->childSubmap(child);
    a->changeStatus(statusCritical);
    // Loading the fields of the second object gives its description something to point to. The
    // first object's fields are not loaded, and its entry has null.
    ASSERT_NE(b->fieldValues(true), nullptr);
    b->setScopeMark();
    MapObjectList both;
    both.insert(a);
    both.insert(b);
    QZwObjectList* list = createObjectInfoList(&both, 1, 1, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->objects[0].object_id, a->objectId());
    EXPECT_EQ(list->objects[0].child_submap_id, 7u);
    EXPECT_EQ(list->objects[0].object_status, statusCritical);
    EXPECT_EQ(list->objects[0].op_scope, 1);
    EXPECT_EQ(list->objects[0].field_values, nullptr);
    EXPECT_EQ(list->objects[1].op_scope, 2);
    EXPECT_EQ(list->objects[1].field_values, b->allFields);
    // field_values points at the object's own cache and not at a copy. It is cleared before the
    // list is freed, because the free would otherwise release memory the map object still uses.
    for (int i = 0; i < list->count; ++i) list->objects[i].field_values = nullptr;
    QZwFreeObjectList(list);

    QZwObjectIdList* ids = createObjectIdList(&both);
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->count, 2);
    EXPECT_EQ(ids->object_ids[0], a->objectId());
    EXPECT_EQ(ids->object_ids[1], b->objectId());
    QZwDbFreeObjectIdList(ids);
}

TEST_F(Objects, OpeningAnObjectShowsItsChildSubmapOrWarnsAndTellsTheApplications) {
    m.app("viewer", {35});
    MapObject* o = object("closed");
    // Without a child submap the call fails with -1 and shows a warning, so the operator learns
    // why nothing opened.
    EXPECT_EQ(o->openChildSubmap(0), -1);
    EXPECT_EQ(qzfake::callsTo("showWarningDialog").size(), 1u);
    Submap* child = m.submap(4);
    o->childSubmap(child);
    EXPECT_EQ(o->openChildSubmap(0), 0);
    ASSERT_EQ(qzfake::callsTo("Submap::display").size(), 1u);
    EXPECT_EQ(qzfake::callsTo("Submap::display")[0].self, static_cast<const void*>(child));
    EXPECT_EQ(qzfake::callsTo("Submap::display")[0].args[0], "null");
    // In the view container given: the window the operator acted in.
    char viewHandle = 0;
    // Only the address matters: the fake display records its argument as text and the handle is
    // never used as a real interface. A null view is recorded as "null".
    auto* view = reinterpret_cast<ZrInterface*>(&viewHandle);
    EXPECT_EQ(o->openChildSubmap(0, view), 0);
    ASSERT_EQ(qzfake::callsTo("Submap::display").size(), 2u);
    EXPECT_EQ(qzfake::callsTo("Submap::display")[1].args[0], qzfake::text(view));
    m.sent.clear();
    o->sendObjectOpenedEvent();
    ASSERT_EQ(m.kinds(), std::vector<int>{35});
    EXPECT_EQ(m.sent[0].ids, std::vector<unsigned>{o->objectId()});
}

}  // namespace
