// The atlas: the one current map, opening, creating, closing and deleting
// maps, the map-wide settings, the field cache, the per-object map counters,
// and objects described for the graph-topology library.
#include "model/Atlas.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "appmgr/AppManager.h"
#include "classes/DisplayShell.h"
#include "layout/MapDb.h"
#include "model/ActiveMap.h"
#include "model/Containers.h"
#include "model/DefaultMap.h"
#include "model/Exit.h"
#include "model/Field.h"
#include "model/Helpers.h"
#include "model/MapRegistry.h"
#include "model/Snapshot.h"
#include "qzlookup.h"
#include "qzoidtree.h"
#include "qztl.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwoidfile.h"
#include "registration/App.h"
#include "vado.h"

namespace {

// Keeps at most one current map and handles its changes, together with the object counters and
// events that go with maps. init() has to run before a map is opened, since it finds the counter
// fields and creates the field cache. Deleting a map first collects its snapshots and objects,
// then deletes it, then lowers the per-object counts and tells interested applications. The graph
// methods stand apart: one turns an object's field values into a GraphInfo, the other uses two
// such descriptions to change a label.
constexpr int kLog = 80;
// The status of an object record that is left out of the managed counts.
constexpr unsigned kUnmanaged = 5;

// The protocol file, read once per process.
OidNode protocolTree = nullptr;

void logAt(unsigned level, const char* format, const char* arg) {
    QZuLogS(kLog, level, "qzw", 4, 0, format, arg);
}

QZwFieldId fieldByCatalogue(int number, const char* name) {
    // Only looks the field up; ensureField() also creates one that is missing.
    return QZwDbFieldNameToFieldId(_qzwstringMsg(1, number, name));
}

QZwFieldId ensureField(int number, const char* name, int type, unsigned flags) {
    const char* real = _qzwstringMsg(1, number, name);
    QZwFieldId id = QZwDbFieldNameToFieldId(real);
    // An existing field is used as it is; type and flags matter only when it has to be created.
    if (id) return id;
    id = QZwDbCreateField(real, type, flags);
    if (!id) QZuLogS(kLog, 8, "qzw", 4, 0, "Cannot create database field: %s", real);
    return id;
}

int countObjects(const objinfo* records) {
    int n = 0;
    for (; records; records = records->next) ++n;
    return n;
}

// A text of the graph description, refused when it does not fit its field.
bool setText(char* field, const char* value) {
    size_t n = value ? strlen(value) : 0;
    // The longest text accepted has 1023 bytes, which with the terminator makes 1024. A longer one
    // leaves the field as it was.
    if (n >= 1024) return false;
    memcpy(field, value ? value : "", n);
    field[n] = '\0';
    return true;
}

void failGraph(GraphInfo* info, int number, const char* text) {
    // The result of setText() is ignored: an error text that is too long leaves errorText
    // unchanged, and the caller still returns its failure code.
    setText(info->errorText, _qzwstringMsg(4, number, text));
}

const QZwFieldValue* findValue(const QZwFieldBindList* values, const char* fieldName) {
    // The name is resolved to an id on each call. The value returned points into the list and
    // lives only as long as the list does.
    QZwFieldId id = QZwDbFieldNameToFieldId(fieldName);
    if (!id || !values) return nullptr;
    for (int i = 0; i < values->count; ++i)
        if (values->fields[i].field_id == id) return values->fields[i].field_val;
    return nullptr;
}

int boolValue(const QZwFieldBindList* values, const char* name) {
    const QZwFieldValue* v = findValue(values, name);
    // A missing field, a null value and a list all count as false.
    return v && !v->is_list ? (v->un.bool_val ? 1 : 0) : 0;
}

// A string value, or the first element of a string list.
const char* textValue(const QZwFieldBindList* values, const char* name) {
    const QZwFieldValue* v = findValue(values, name);
    if (!v) return nullptr;
    if (v->is_list) {
        const QZwListFieldValue* l = v->un.list_val;
        // Only the first element of a list is used; an empty list gives null, just as a missing
        // field does.
        return l && l->count > 0 ? l->list[0].un.string_val : nullptr;
    }
    return v->field_type == qzwStringField ? v->un.string_val : nullptr;
}

}  // namespace

// ---- construction and fields --------------------------------------------------

Atlas::Atlas(int accessMode, int defaultRadius, int mapWidth, int mapHeight, int closeTimeout,
             int minimumSubmapBorder)
    : accessMode(accessMode),
      defaultRadius_(defaultRadius),
      defaultSpacing_(defaultRadius * 5 / 3),
      mapWidth_(mapWidth),
      mapHeight_(mapHeight),
      closeTimeout_(closeTimeout),
      minimumSubmapBorder_(minimumSubmapBorder) {
    init();
}

Atlas::Atlas(int accessMode, int defaultRadius, int mapWidth, int mapHeight, int closeTimeout,
             int minimumSubmapBorder, const char* mapName, int create)
    : Atlas(accessMode, defaultRadius, mapWidth, mapHeight, closeTimeout, minimumSubmapBorder) {
    // The delegated constructor has already run init(), so the fields and the cache exist here. If
    // the named map cannot be opened, the default map is tried; a null name was already that
    // attempt and is not repeated.
    if (!openMap(mapName, create) && mapName) openMap(nullptr, create);
}

Atlas::~Atlas() {
    // The map goes before the field cache, so fields handed out by getField() stay valid until the
    // map is gone.
    closeMap();
    freeMapList();
    delete fieldCache_;
}

int Atlas::init() {
    initFields();
    fieldCache_ = new (std::nothrow) FieldCache(0);
    // Snapshot time 0 selects the current object database, the one in which FieldCache allows
    // fields to be created.
    return fieldCache_ ? 0 : -1;
}

void Atlas::initFields() {
    selectionNameField_ = fieldByCatalogue(106, "Selection Name");
    // A missing field is logged and its id stays 0; construction goes on.
    if (!selectionNameField_)
        QZuLogS(kLog, 8, "qzw", 4, 0, "Database field not found: %s", _qzwstringMsg(1, 106, "Selection Name"));
    ipHostnameField_ = fieldByCatalogue(107, "IP Hostname");
    if (!ipHostnameField_)
        QZuLogS(kLog, 8, "qzw", 4, 0, "Database field not found: %s", _qzwstringMsg(1, 107, "IP Hostname"));
    // These three are created when the database lacks them, unlike the two names above, which must
    // already be there.
    mapsExistsField_ = ensureField(141, "QZW Maps Exists", qzwIntField, 0);
    mapsManagedField_ = ensureField(142, "QZW Maps Managed", qzwIntField, 0);
    isMetaConnField_ = ensureField(143, "QZW isMetaConn", qzwBooleanField, QZW_CAPABILITY_FIELD);
}

Field* Atlas::getField(QZwFieldId id) {
    // Null without a cache, and also when the cache finds no such field. The cache owns the
    // result.
    return fieldCache_ ? fieldCache_->getField(id) : nullptr;
}

Field* Atlas::getField(const char* name) {
    return fieldCache_ ? fieldCache_->getField(name) : nullptr;
}

FieldCache* Atlas::fieldCache() const {
    return fieldCache_;
}

FieldList* Atlas::fieldList() {
    return fieldCache_ ? fieldCache_->fieldList() : nullptr;
}

Field* Atlas::createField(const char* name, int type, unsigned int flags) {
    return fieldCache_ ? fieldCache_->createField(name, type, flags) : nullptr;
}

// ---- maps ---------------------------------------------------------------------

Map* Atlas::openMap(const char* name, int create) {
    // Asking for the map that is already open returns it unchanged. A read-only one is opened
    // again instead, and a null name goes on to a fresh open.
    if (currentMap && name && strcoll(currentMap->name(), name) == 0 && !currentMap->isReadOnly())
        return currentMap;
    int access = mapAccessLevel(name, nullptr);
    if (access >= mapAccessReadOnly) {
        // The current map is closed only after the access check. A named map that fails the check,
        // with create not set, returns null below and leaves the current map open.
        closeMap();
    } else if (name && !create) {
        return nullptr;
    }
    auto* opened = new (std::nothrow) ActiveMap(this, name, accessMode);
    // The constructor cannot return a failure, so the state of the new object is tested.
    if (opened && opened->isLoaded() && opened->isOpen()) {
        logAt(1, "Map %s opened.", opened->name());
        return opened;
    }
    logAt(1, "Map %s not found.", name ? name : defaultMapName());
    if (opened) {
        // The new object may have become the current map while it was being constructed; forget it
        // before it is deleted.
        if (currentMap == opened) currentMap = nullptr;
        delete opened;
    }
    // A missing named map is created only on request. With a null name the default map is created
    // even if create is 0.
    if (!create && name) return nullptr;
    Map* made = createMap(name, nullptr, 2, nullptr, 1);
    if (!made) logAt(4, "Cannot create map %s.", name ? name : defaultMapName());
    return made;
}

Map* Atlas::createMap(const char* name, const char* comments, int layoutStyle, const char* statusRules,
                      int makeCurrent) {
    auto* made = new (std::nothrow) ActiveMap(this, name, statusRules, comments, layoutStyle, makeCurrent);
    if (!made) return nullptr;
    // The same test as in openMap(): a map that did not load and open is forgotten, deleted and
    // reported as null.
    if (made->isLoaded() && made->isOpen()) {
        logAt(1, "Map %s created.", made->name());
        return made;
    }
    if (currentMap == made) currentMap = nullptr;
    delete made;
    return nullptr;
}

// Closes the map in two steps, close() and then deletion, and keeps the shell's open and closing
// states in line. With no map open it only turns a shell open state of 0 into 1.
void Atlas::closeMap() {
    DisplayShell* shell = _displayShellPtr;
    if (currentMap) {
        if (shell) {
            shell->setMapOpenState(0);
            shell->setClosingMap(true);
        }
        // The cast is unchecked, so whatever setMap() stores must be an ActiveMap.
        auto* active = static_cast<ActiveMap*>(currentMap);
        active->close();
        // Asked for from inside the map's own close wait (a nested event): the
        // close that waits still uses the map and deletes it when it returns.
        bool waiting = active->isCloseWaiting();
        if (waiting) {
            // A map opened during the wait is the current one now and stays.
            if (currentMap == active) currentMap = nullptr;
        } else {
            // Still the open map while it goes: its destructor tells every
            // dialog (they hold the map) before it tears the map down, and
            // forgets it (clearMap). One that did not leaves no dangling
            // pointer behind.
            bool wasCurrent = currentMap == active;
            delete active;
            if (wasCurrent && currentMap == active) currentMap = nullptr;
        }
        if (shell) {
            shell->setClosingMap(false);
            shell->setCurrentViewNode(nullptr);
        }
    } else if (shell && shell->mapOpenState() == 0) {
        shell->setMapOpenState(1);
    }
}

void Atlas::close() {
    if (!currentMap) return;
    auto* active = static_cast<ActiveMap*>(currentMap);
    active->close();
    // Cleared before writing starts, so code that runs meanwhile finds no current map. Unlike
    // closeMap(), this method neither deletes the map itself nor touches the shell.
    currentMap = nullptr;
    active->writeAllAndClose();
}

int Atlas::deleteMap(const char* name, int reopen) {
    const char* mapName = name ? name : defaultMapName();
    bool current = currentMap && strcoll(currentMap->name(), mapName) == 0;
    mapinfo* record = nullptr;
    mapinfo* ownRecord = nullptr;
    // A writable current map lends its own record. In other cases the record is opened here
    // without loading the map, and a non-null ownRecord means it must be closed and freed on the
    // way out.
    if (current && !currentMap->isReadOnly()) {
        record = currentMap->record();
    } else {
        ownRecord = openMapNoLoad(mapName);
        if (!ownRecord) return -1;
        record = ownRecord;
    }
    DisplayShell* shell = _displayShellPtr;
    // Set for a read-only current map too, so active and ownRecord can both be non-null.
    auto* active = current ? static_cast<ActiveMap*>(currentMap) : nullptr;
    if (active) {
        if (shell) shell->setClosingMap(true);
        active->close();
    }

    // The snapshot databases are found through the record, so they go before the map does. A
    // failure is logged and the work goes on.
    if (mapinfo* snaps = listSnapshots(record)) {
        for (mapinfo* s = snaps; s; s = s->next)
            if (QZwDbDeleteDatabase(static_cast<QZwDatabaseVersion>(s->creationTime)) < 0)
                QZuLogS(kLog, 4, "qzw", 4, 0, "Cannot delete object database snapshot: %s (%d)",
                        s->snapshotName ? s->snapshotName : "", static_cast<int>(s->creationTime));
        freeMapInfoList(snaps);
    }

    // Taken before the map is deleted, because the object counts are lowered from this list
    // afterwards.
    objinfo* objects = listObjInfo(record);
    // Qualified to reach the map database's function; a plain deleteMap would name this method.
    if (::deleteMap(record) < 0) {
        freeObjInfoList(objects);
        if (ownRecord) {
            closeMapInfo(ownRecord);
            freeMapInfo(ownRecord);
        }
        // The map was not deleted, so the closing state set above is taken back.
        if (active && shell) shell->setClosingMap(false);
        return -1;
    }
    if (active) active->setDeleted();
    // The map is gone from the database, but its record in memory is still read here and for the
    // event below.
    deleteAppObjects(record);
    QZwObjectIdList* ids = processDeletedObjects(objects);
    freeObjInfoList(objects);

    if (removeDefaultMapEntries(mapName) < 0) QZuLogS(kLog, 2, "qzw", 4, 0, "Cannot delete user default map entries.");
    char* mine = getDefaultMap();
    // The host's default is adopted only on a client in mode 1, and only if the user has no
    // default and asking for it set no error. A failed query therefore does not overwrite the
    // user's setting.
    if (!mine && UDMError == 0 && ZRisClient() && QZDefMode() == 1) {
        char* hostDefault = defaultMapNameForHost();
        if (hostDefault) setDefaultMap(hostDefault);
        free(hostDefault);
    }
    free(mine);

    // Filled from the record in memory, so this has to come before ownRecord is freed or the
    // active map deleted.
    QZwMapInfo info = {};
    info.map_name = const_cast<char*>(mapName);
    info.permissions = 2;
    info.creation_time = record->creationTime;
    info.last_closed_time = record->lastClosedTime;
    info.root_submap_id = record->rootSubmapId;
    // The deleted map sends the event if it was the open one, otherwise the map that is open now.
    // With no map open nothing is sent here.
    if (active)
        active->sendMapDeletedEvent(&info, ids);
    else if (currentMap)
        static_cast<ActiveMap*>(currentMap)->sendMapDeletedEvent(&info, ids);
    if (ids) QZwDbFreeObjectIdList(ids);

    if (ownRecord) {
        closeMapInfo(ownRecord);
        freeMapInfo(ownRecord);
    }

    if (active && reopen) {
        // Cleared before the deletion, so that openMap() below does not look at the deleted map.
        currentMap = nullptr;
        // A close still waiting inside the map uses it and deletes it on return, as in closeMap().
        if (!active->isCloseWaiting()) delete active;
        if (shell) {
            shell->setClosingMap(false);
            shell->setMapOpenState(-1);
        }
        char* userDefault = getDefaultMap();
        // Without a user default this passes null, and openMap() then opens the default map or
        // creates it.
        openMap(userDefault, 0);
        free(userDefault);
    } else if (shell) {
        shell->setClosingMap(false);
    }
    return 0;
}

void Atlas::setMap(Map* map) {
    // Setting the current map again closes nothing; any other argument, null included, closes the
    // previous map first.
    if (currentMap && currentMap != map) closeMap();
    currentMap = map;
}

void Atlas::clearMap() {
    // Only forgets the map; it neither closes nor deletes it.
    currentMap = nullptr;
}

Map* Atlas::map() const {
    return currentMap;
}

bool Atlas::isOpen(const Map* map) const {
    if (map == nullptr || currentMap == nullptr) return false;
    if (currentMap == map) return true;
    auto* active = dynamic_cast<ActiveMap*>(currentMap);
    Map* snapshot = active != nullptr ? active->currentSnapshot() : nullptr;
    // A snapshot counts as open while the current map has it registered, although it is not
    // currentMap itself.
    return snapshot != nullptr && snapshot == map;
}

mapinfo* Atlas::loadMapList() {
    // The atlas owns the list: the pointer returned is good until the next loadMapList() or
    // freeMapList().
    freeMapList();
    mapList = listMaps(currentMap ? currentMap->record() : nullptr);
    return mapList;
}

void Atlas::freeMapList() {
    freeMapInfoList(mapList);
    // Reset so that a later call or the destructor does not free the same list again.
    mapList = nullptr;
}

int Atlas::mapExists(const char* name) {
    mapinfo* r = lookupMapInfo(currentMap ? currentMap->record() : nullptr, name);
    if (!r) return 0;
    freeMapInfo(r);
    return 1;
}

const char* Atlas::dbErrorText() {
    return mapDbErrorText();
}

int Atlas::hasAppManager() {
    return appmgr ? 1 : 0;
}

// ---- objects ------------------------------------------------------------------

int Atlas::deleteAppObjects(mapinfo* record) {
    if (!record) {
        debugMessage("Atlas::deleteAppObjects: No map.\n");
        return -1;
    }
    if (record->accessLevel == mapAccessReadOnly) {
        debugMessage("Atlas::deleteAppObjects: Map read-only.\n");
        return -1;
    }
    int n = 0;
    for (MapAppInfo* a = record->appList; a; a = a->next) ++n;
    if (n == 0) return 0;
    QZwObjectIdList* gone = allocObjectIdList(n);
    if (!gone) return -1;
    for (MapAppInfo* a = record->appList; a; a = a->next) {
        if (QZwFieldBindList* values = QZwDbGetFieldValues(a->appObjectId)) {
            QZwFieldIdList fields = {values->count, nullptr};
            // A count of 0 still asks for one element, because calloc() of nothing may return null
            // and would look like a failure.
            fields.field_ids = static_cast<QZwFieldId*>(calloc(values->count > 0 ? values->count : 1,
                                                                sizeof(QZwFieldId)));
            if (fields.field_ids) {
                for (int i = 0; i < values->count; ++i) fields.field_ids[i] = values->fields[i].field_id;
                // The values are unset before the object is deleted. A failure is only reported,
                // and the deletion is still tried.
                if (QZwDbUnsetFieldValues(a->appObjectId, &fields) < 0)
                    debugMessage("Atlas::deleteAppObjects: Cannot unset field values.\n");
                free(fields.field_ids);
            }
            QZwDbFreeFieldBindList(values);
        }
        // Listed even when its values could not be read, so the deletion covers each application
        // object of the map.
        gone->object_ids[gone->count++] = a->appObjectId;
    }
    int result = 0;
    if (QZwDbDeleteObjects(gone) < 0) {
        debugMessage("Atlas::deleteAppObjects: Cannot delete objects.\n");
        result = -1;
    }
    QZwDbFreeObjectIdList(gone);
    return result;
}

// Lowers the map counts of the objects of a deleted map and sends the resulting events. The caller
// frees the list returned. Null means that there were no records or no memory, and then no counter
// was touched.
QZwObjectIdList* Atlas::processDeletedObjects(objinfo* records) {
    int n = countObjects(records);
    if (n == 0) return nullptr;
    QZwObjectIdList* all = allocObjectIdList(n);
    QZwObjectIdList* managed = allocObjectIdList(n);
    if (!all || !managed) {
        if (all) QZwDbFreeObjectIdList(all);
        if (managed) QZwDbFreeObjectIdList(managed);
        return nullptr;
    }
    for (objinfo* r = records; r; r = r->next) all->object_ids[all->count++] = r->objectId;

    // Holds the values of objects about to vanish, because the delete event needs them after the
    // database has dropped them.
    auto* table = new SimpleObjectTable(all);
    if (QZwObjectFieldList* exists = QZwDbGetFieldValuesByObjects(all, mapsExistsField_)) {
        for (int i = 0; i < exists->count; ++i) {
            const QZwFieldValue* v = exists->objects[i].field_value;
            // A count of 1 means the deleted map was the object's last: it drops to 0 and the
            // values are saved now. A count of 2 drops to 1, the object stays and nothing is read.
            if (v && !v->is_list && v->un.int_val == 1)
                if (SimpleObject* o = table->find(exists->objects[i].object_id)) o->readFieldValues();
        }
        QZwDbFreeObjectFieldList(exists);
    } else {
        debugMessage("Atlas::processDeletedObjects: Cannot get map exists values.\n");
    }

    // The objects now on no map at all go with their values and are no longer
    // counted as managed anywhere: their managed counts went with them.
    QZwObjectIdList* gone = QZwDbDecFieldValue(all, mapsExistsField_, hasAppManager());
    if (gone) {
        sendObjectEvent(15, gone, table);
    } else {
        debugMessage("Atlas::processDeletedObjects: Cannot decrement exists.\n");
    }
    // Unmanaged records have no share in the managed count. The test against managed keeps an
    // object with several records from being counted down twice.
    for (objinfo* r = records; r; r = r->next)
        if (r->status != kUnmanaged && !objectIdListContains(gone, r->objectId) &&
            !objectIdListContains(managed, r->objectId))
            managed->object_ids[managed->count++] = r->objectId;
    if (gone) QZwDbFreeObjectIdList(gone);
    // The event borrowed the values these objects own, so the table is emptied only after it has
    // been sent.
    table->clear();
    delete table;

    if (managed->count > 0) {
        // The ids that come back are announced with event 22, which carries no field values.
        if (QZwObjectIdList* unmanaged = QZwDbDecFieldValue(managed, mapsManagedField_, hasAppManager())) {
            sendObjectEvent(22, unmanaged, nullptr);
            QZwDbFreeObjectIdList(unmanaged);
        } else {
            debugMessage("Atlas::processDeletedObjects: Cannot decrement managed.\n");
        }
    }
    QZwDbFreeObjectIdList(managed);
    return all;
}

// The counterpart of processDeletedObjects() for a copied map: it raises the counts and sends no
// event. The caller frees the list returned.
QZwObjectIdList* Atlas::processDuplicatedObjects(objinfo* records) {
    int n = countObjects(records);
    if (n == 0) return nullptr;
    QZwObjectIdList* all = allocObjectIdList(n);
    QZwObjectIdList* managed = allocObjectIdList(n);
    if (!all || !managed) {
        if (all) QZwDbFreeObjectIdList(all);
        if (managed) QZwDbFreeObjectIdList(managed);
        return nullptr;
    }
    for (objinfo* r = records; r; r = r->next) {
        all->object_ids[all->count++] = r->objectId;
        if (r->status != kUnmanaged) managed->object_ids[managed->count++] = r->objectId;
    }
    // A failed increment is only reported; the ids are returned all the same.
    if (QZwDbIncFieldValue(all, mapsExistsField_) < 0)
        debugMessage("Atlas::processDuplicatedObjects: Cannot increment values.\n");
    if (managed->count > 0 && QZwDbIncFieldValue(managed, mapsManagedField_) < 0)
        debugMessage("Atlas::processDuplicatedObjects: Cannot increment values.\n");
    QZwDbFreeObjectIdList(managed);
    return all;
}

void Atlas::sendObjectEvent(int kind, QZwObjectIdList* ids, SimpleObjectTable* objects) {
    // No list is built when nobody wants the event.
    if (!ids || ids->count == 0 || !appmgr || appmgr->countInterestedApps(kind) == 0) return;
    if (kind != 15 && kind != 22) {
        debugMessage("Atlas::sendObjectEvent: Invalid event [%d]\n", kind);
        return;
    }
    QZwObjectList* list = allocObjectList(ids->count);
    if (!list) return;
    for (int i = 0; i < ids->count; ++i) {
        QZwObjectInfo& o = list->objects[list->count++];
        o = QZwObjectInfo{};
        o.object_id = ids->object_ids[i];
        // Event 22 reports status 5, the same value as kUnmanaged; event 15 reports status 1.
        o.object_status = kind == 22 ? 5 : 1;
        o.compound_status = 1;
        o.op_scope = 2;
        // The values are lent to the list, not handed over, so the table must outlive the sending
        // below.
        if (objects)
            if (SimpleObject* s = objects->find(o.object_id)) o.field_values = s->fieldValues();
    }
    if (AppList* apps = appmgr->appList()) {
        AppListIter it(apps);
        for (App* app; (app = it++) != nullptr;) {
            // The count above only says that some application is interested, so each one is asked
            // for itself.
            if (!app->eventInterest(kind)) continue;
            if (kind == 15)
                app->sendConfirmDeleteObjects(list);
            else
                app->sendConfirmUnmanageObjects(list);
        }
    }
    // The field values are the table's: only the list goes.
    for (int i = 0; i < list->count; ++i) list->objects[i].field_values = nullptr;
    QZwFreeObjectList(list);
}

// ---- graph-topology library ----------------------------------------------------

int Atlas::getGraphInfo(QZwObjectId id, GraphInfo* info) {
    if (!info) return 1;
    *info = GraphInfo{};
    char* server = QZDefaultServerName();
    if (server && !setText(info->serverName, server)) {
        free(server);
        failGraph(info, 31, "Could not determine the QZ server name.\n");
        return 1;
    }
    // Parsed on the first call that needs it and kept for the process. A failed parse leaves it
    // null, so the next call tries again.
    if (!protocolTree) {
        bool client = ZRisClient() != 0;
        // The server name is needed only for a client's path to the protocol file. In other cases
        // a missing name just leaves serverName empty.
        if (client && !server) {
            failGraph(info, 31, "Could not determine the QZ server name.\n");
            return 1;
        }
        // A client whose server is called alpha reads /usr/QZ/servers/alpha/conf/oid_to_protocol.
        std::string path = client ? std::string("/usr/QZ/servers/") + server + "/conf/oid_to_protocol"
                                  : std::string("/usr/QZ/conf/oid_to_protocol");
        free(server);
        // The path holds its own copy by now; the null makes the free() further down do nothing.
        server = nullptr;
        protocolTree = TreeParseOidFile(path.c_str());
        if (!protocolTree) {
            failGraph(info, 32, "Could not parse the oid_to_protocol file.\n");
            return 1;
        }
    }
    free(server);

    QZwFieldBindList* values = QZwDbGetFieldValues(id);
    info->isRoot = boolValue(values, "isRoot");
    info->isBox = boolValue(values, "isBox");
    info->isGraph = boolValue(values, "isGraph");
    info->isVertex = boolValue(values, "isVertex");
    // A graph has a single protocol field, other objects a list, of which textValue() takes the
    // first element.
    const char* protocol = textValue(values, info->isGraph ? "XXMAP Protocol" : "XXMAP Protocol List");
    int result = 0;
    // Fails only for a text that is too long. A missing protocol is stored as empty text and skips
    // the oid lookup.
    if (!setText(info->protocol, protocol)) {
        failGraph(info, 33, "Could not find the oid for the object's protocol.\n");
        result = 1;
    } else if (info->isVertex) {
        const QZwFieldValue* m = findValue(values, "XXMAP Protocol Members");
        // A vertex is identified by its members value and not by an oid, so the tree is not
        // searched for it.
        info->members = m && !m->is_list ? m->un.int_val : 0;
    } else if (info->protocol[0]) {
        char oid[1024];
        if (findOidInTree(protocolTree, info->protocol, oid, sizeof oid) != 0) {
            failGraph(info, 33, "Could not find the oid for the object's protocol.\n");
            result = 1;
        } else {
            setText(info->oid, oid);
        }
    }
    if (result == 0) {
        // With protocol P, a vertex has its selection name in the field "P Address" and other
        // objects have theirs in "P Name".
        std::string field = std::string(info->protocol) + (info->isVertex ? " Address" : " Name");
        const char* selection = textValue(values, field.c_str());
        if (!selection || !*selection || !setText(info->selectionName, selection)) {
            info->selectionName[0] = '\0';
            failGraph(info, 34, "Could not find the selection name.\n");
            result = 1;
        }
    }
    // protocol and selection point into this list, so it is freed only after both have been copied
    // into info.
    QZwDbFreeFieldBindList(values);
    return result;
}

// Returns the library's code and puts the reason for a refusal into status. A combination refused
// here returns 0 with status 2 to 5, so a caller has to test both.
int Atlas::changeGraphLabel(GraphInfo* parent, GraphInfo* object, const char* label, int* status) {
    int unused = 0;
    if (!status) status = &unused;
    *status = 0;
    if (!object || !parent) {
        *status = 5;
        return 0;
    }
    // Once this has succeeded, control must reach vadoDone() at the end, so no branch below
    // returns early.
    vadoReturnCode rc = vadoInit(object->serverName, 0, 1);
    if (rc != 0) {
        *status = 1;
        return static_cast<int>(rc);
    }
    char* pOid = parent->oid;
    char* oOid = object->oid;
    // The first flag that is set decides. A root graph uses nothing of the parent, which must
    // still be non-null.
    if (object->isRoot) {
        rc = vadoChangeRootGraphLabel(oOid, object->selectionName, label);
    } else if (object->isBox) {
        // A box can be relabelled only within a graph; otherwise rc stays 0 and status alone tells
        // of the refusal.
        if (parent->isGraph)
            rc = vadoChangeBoxLabelInGraph(pOid, parent->selectionName, oOid, object->selectionName, label);
        else
            *status = 2;
    } else if (object->isGraph) {
        if (parent->isGraph)
            rc = vadoChangeGraphLabelInGraph(pOid, parent->selectionName, oOid, object->selectionName, label);
        else
            *status = 3;
    } else if (object->isVertex) {
        // A vertex may sit in a graph or in a box, and is named by its members value and selection
        // name.
        if (parent->isGraph)
            rc = vadoChangeVertexLabelInGraph(pOid, parent->selectionName, object->members, object->selectionName,
                                              label);
        else if (parent->isBox)
            rc = vadoChangeVertexLabelInBox(pOid, parent->selectionName, object->members, object->selectionName,
                                            label);
        else
            *status = 4;
    } else {
        *status = 5;
    }
    vadoDone();
    return static_cast<int>(rc);
}

// ---- settings -----------------------------------------------------------------

int Atlas::readOnly() const { return accessMode; }
int Atlas::defaultRadius() const { return defaultRadius_; }
// Five thirds of the radius in whole numbers, multiplied before dividing: radius 20 gives 100 / 3
// = 33, while 5 / 3 first would give 20.
int Atlas::defaultSpacing() const { return defaultSpacing_; }
int Atlas::mapWidth() const { return mapWidth_; }
int Atlas::mapHeight() const { return mapHeight_; }
int Atlas::closeTimeout() const { return closeTimeout_; }
int Atlas::minimumSubmapBorder() const { return minimumSubmapBorder_; }
// 0 if initFields() did not find the field.
QZwFieldId Atlas::selectionNameField() const { return selectionNameField_; }
QZwFieldId Atlas::ipHostnameField() const { return ipHostnameField_; }
// 0 if the field could be neither found nor created.
QZwFieldId Atlas::mapsExistsField() const { return mapsExistsField_; }
QZwFieldId Atlas::mapsManagedField() const { return mapsManagedField_; }
QZwFieldId Atlas::isMetaConnField() const { return isMetaConnField_; }
