// A map of the map database as the program holds it: its record, its
// objects, submaps and symbols (one table per id space), the selection and
// highlight lists, the clipboard, batch mode with its change lists, the
// events to applications, and the applications' configuration values. An
// ActiveMap is the read-write map, a Snapshot a saved state of one.
#pragma once

#include <time.h>

#include <unordered_set>
#include <vector>

#include "layout/MapDbRecords.h"
#include "model/Containers.h"
#include "model/ModelTypes.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class Atlas;
class App;
class Clipboard;
class HighlightList;
class SelectionList;
class SelectedObjectsBox;
class SymbolType;
struct QZwMapInfo;

// The status rules that `statusProp` takes behind its text pointer: scheme 1
// Default, 2 Most Critical, 3 Thresholds, and two percentages that it clamps
// into 0..100 in the caller's record.
struct MapStatusRules {
    int scheme = 0;
    int marginal = 0;
    int critical = 0;
};

class Map {
public:
    explicit Map(Atlas* atlas);
    virtual ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    // The name shown for the map.
    virtual const char* name();
    // The object database's version of the map: 0 for the read-write map.
    virtual long snapshotTime() = 0;

    // Record, loading, writing.
    void setEmptyRecord();
    void construct();
    void display();
    void write();
    void writeIfModified();
    void writeAllAndClose();
    void closeDatabase();
    bool guiReady();
    // 0 when at least one window title was rebuilt.
    int updateMapTitles();
    bool isSameMap(const QZwMapInfo* info);
    int comments(const char* text, bool writeNow);
    int rootSubmap(Submap* submap, bool writeNow);
    int homeSubmap(Submap* submap, bool writeNow);
    Submap* createRootSubmap(int layoutStyle);
    // statusRules: a MapStatusRules record, or null for the default rules.
    int statusProp(const char* statusRules, bool writeNow);
    int enableLayout(bool on);
    int showUserPlane(bool on);
    // For applications; the receiver frees it with the library's call.
    QZwMapInfo* createMapInfo();
    void print(int withTables, int verbose);

    // Batch mode and change lists.
    int beginBatchMode(int operation);
    int endBatchMode(int operation);
    void sendEvents(int operation);
    void writeDeferredObjects();
    void sendStatusEvents();
    void sendCreateEvents();
    void sendDeleteEvents();
    void addChangedSubmap(Submap* submap);
    void addEventObject(MapObject* object);
    void removeEventObject(MapObject* object);
    void addEventSubmap(Submap* submap);
    void removeEventSubmap(Submap* submap);
    void addEventSymbol(MapSymbol* symbol);
    void removeEventSymbol(MapSymbol* symbol);
    void addStatusSymbol(MapSymbol* symbol);
    void addStatusObject(MapObject* object);
    void addCompoundStatusObject(MapObject* object);

    // Events to applications and object counts.
    void sendObjectEvent(int kind);
    void _sendObjectEvent(int kind, QZwObjectIdList* ids);
    void sendAllMapsObjEvent(int kind, QZwObjectIdList* ids);
    void initAllMapsList(QZwObjectIdList* ids);
    void sendSubmapEvent(int kind);
    void sendSymbolEvent(int kind);
    void sendFieldChangesOfNewSymbols();
    void sendObjectStatusEvent();
    void sendCompoundStatusEvent();
    void sendSymbolStatusEvent();
    void sendAckEvent(MapObjectList* objects);
    void sendUnackEvent(MapObjectList* objects);
    void updateObjCounts(int kind, QZwObjectIdList** goneFromAll, QZwObjectIdList** unmanagedOnAll);
    // The ids of the listed objects that are not Unmanaged.
    QZwObjectIdList* objectIdList(MapObjectList* objects);
    void checkUnmanagedCount(MapObject* object);
    void clearEventObjects(int kind);
    void clearEventSubmaps(int kind);
    void clearEventSymbols(int kind);

    // Objects.
    void addMapObject(MapObject* object);
    void removeMapObject(MapObject* object);
    MapObject* findMapObject(QZwObjectId id);
    MapObject* findMapObjectBySelectionName(const char* name);
    MapObjectList* listMapObjects(QZwFieldBindList* filter);
    void constructMapObjects();
    void destroyMapObjects();
    MapObject* createMapObject(objinfo* record);
    MapObject* createMapObject(const char* selectionName, QZwFieldBindList* values, const char* comments);
    MapObject* createMapObject(QZwObjectId id, QZwFieldBindList* values, const char* comments);
    MapObject* createMapObject(QZwObjectId id);
    int manageMapObjects(MapObjectList* objects);
    int unmanageMapObjects(MapObjectList* objects);
    int acknowledgeMapObjects(MapObjectList* objects);
    int unacknowledgeMapObjects(MapObjectList* objects);
    int deleteMapObjects(MapObjectList* objects);
    int deleteMapObject(MapObject* object);
    void clearObjectMarks();

    // Submaps.
    void addSubmap(Submap* submap);
    void removeSubmap(Submap* submap);
    Submap* findSubmap(unsigned int submapId);
    void constructSubmaps();
    void destroySubmaps();
    Submap* createSubmap(submapinfo* record);
    Submap* createSubmap(MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                         const char* comments, const char* backgroundGraphics, int scaling, float zoomFactor,
                         int baseWidth, int baseHeight);
    Submap* createSubmap(App* app, MapObject* parentObject, int policy, int submapType, const char* name,
                         int layoutStyle, int flags);
    int deleteSubmap(Submap* submap);
    SubmapList* listSubmaps(App* app, int submapType, QZwFieldBindList* filter);
    unsigned int nextSubmapId();
    void clearSubmapMarks();

    // Symbols.
    void addMapSymbol(MapSymbol* symbol);
    void removeMapSymbol(MapSymbol* symbol);
    MapSymbol* findMapSymbol(unsigned int symbolId);
    void constructSymbols();
    MapSymbol* createSymbol(syminfo* record);
    void destroySymbols();
    int hideSymbols(MapSymbolList* symbols);
    int hideSymbol(MapSymbol* symbol);
    int unhideSymbols(MapSymbolList* symbols);
    int unhideAllSymbols();
    int deleteSymbols(MapSymbolList* symbols);
    int deleteSymbol(MapSymbol* symbol);
    unsigned int nextSymbolId();

    // Connections and meta-connections.
    MapSymbol* createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* type,
                                const char* label, SimpleAppList* apps, unsigned int flags);
    MapSymbol* createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, const char* typeName,
                                const char* label, SimpleAppList* apps, unsigned int flags);
    MapSymbol* createConnSymbol(App* app, MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* type,
                                const char* label, unsigned int flags, int status, int statusSource,
                                const char* comments);
    MapSymbol* createConnSymbol(App* app, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                const char* typeName, const char* label, unsigned int flags, int status,
                                int statusSource, const char* comments);
    int createConn(MapSymbol* end1, MapSymbol* end2, Submap** endsSubmap, Submap** connSubmap, MapSymbol** useEnd1,
                   MapSymbol** useEnd2, int fromUserInterface);
    MapSymbol* findConnection(MapSymbol* end1, MapSymbol* end2);
    Submap* createMetaConn(Submap* endsSubmap, MapSymbol** metaSymbol, MapSymbol* end1, MapSymbol* end2,
                           int fromUserInterface);
    MapObject* createMetaConnObject();
    MapSymbol* createMetaConnSymbol(Submap* submap, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                    int fromUserInterface);
    Submap* createMetaConnSubmap(Submap* endsSubmap, MapObject* object, MapSymbol* metaSymbol);
    int cloneConnEnds(Submap* metaSubmap, MapSymbol** shadow1, MapSymbol** shadow2);

    // Applications' configuration values.
    char* appObjectSelectionName(App* app);
    QZwObjectId findAppObject(App* app);
    QZwObjectId createAppObject(App* app);
    QZwFieldBindList* getAppConfigValues(App* app);
    int setAppConfigValues(App* app, QZwFieldBindList* values);
    // {id, value} per object, kept by the map until the next read.
    QZwObjectFieldList* getFieldValuesByObjects(QZwObjectIdList* ids);
    QZwObjectFieldList* getFieldValuesByObjects(QZwFieldId fieldId, QZwObjectIdList* ids);

    // Members and record fields.
    mapinfo* record() const;
    void setRecord(mapinfo* r);
    Atlas* atlas() const;
    Submap* rootSubmap() const;
    Submap* homeSubmap() const;
    MapObjectTable* objects();
    SubmapTable* submaps();
    MapSymbolTable* symbols();
    SelectionList* selectionList() const;
    HighlightList* highlightList() const;
    Clipboard* clipboard() const;
    int batchOperation() const;
    time_t closeTime() const;
    void setCloseTime(time_t t);
    SelectedObjectsBox* selectedObjectsBox() const;
    void setSelectedObjectsBox(SelectedObjectsBox* box);
    const char* mapName() const;
    const char* snapshotName() const;
    const char* snapshotDirectory() const;
    const char* comments() const;
    time_t creationTime() const;
    time_t lastClosedTime() const;
    void setLastClosedTime(time_t t);
    unsigned int rootSubmapId() const;
    unsigned int homeSubmapId() const;
    int statusScheme() const;
    int marginalThreshold() const;
    int criticalThreshold() const;
    MapAppInfo* appEntries() const;

    // State word.
    unsigned int state() const;
    bool isOpen() const;
    bool isLoaded() const;
    void setPlaceholder();
    bool isReadOnly() const;
    unsigned int isModified() const;
    void setModified();
    void clearModified();
    unsigned int isDeleted() const;
    void setDeleted();
    unsigned int isBatchMode() const;
    void setBatchMode();
    void clearBatchMode();
    // An object made inside a batch has its record written once, with what
    // the rest of the batch changes in it, at the latest as the batch ends.
    void deferObjectWrite(QZwObjectId id);
    unsigned int isClosing() const;
    void setClosing();
    unsigned int isSnapshot() const;
    unsigned int isLayoutOn() const;
    void setLayoutOn();
    void clearLayoutOn();
    unsigned int isUserPlaneShown() const;
    void setUserPlaneShown();
    void clearUserPlaneShown();

    // Set by the operator's delete command while it deletes what it was given.
    int deleteInProgress = 0;
    // Set by a submap-delete request while it runs.
    int deleteByApplication = 0;
    mapinfo* record_ = nullptr;  // owned
    Atlas* atlas_ = nullptr;
    Submap* rootSubmap_ = nullptr;
    Submap* homeSubmap_ = nullptr;
    MapObjectTable objects_;
    SubmapTable submaps_;
    MapSymbolTable symbols_;
    SelectionList* selectionList_ = nullptr;  // owned
    HighlightList* highlightList_ = nullptr;  // owned
    int batchOperation_ = 0;
    time_t closeTime_ = 0;
    SubmapList* changedSubmaps = nullptr;
    MapObjectList* eventObjects = nullptr;
    SubmapList* eventSubmaps = nullptr;
    MapSymbolList* eventSymbols = nullptr;
    MapObjectList* allMapsObjects = nullptr;
    MapSymbolList* statusSymbols = nullptr;
    MapObjectList* statusObjects = nullptr;
    MapObjectList* compoundStatusObjects = nullptr;
    // The members of the three status lists, asked before each insert: a
    // bulk request adds a thousand objects, and a scan of the list for each
    // would cost the square of the request. Changed with the lists.
    std::unordered_set<const void*> statusSymbolSet_, statusObjectSet_, compoundStatusSet_;
    std::vector<QZwObjectId> deferredObjectWrites;
    Clipboard* clipboard_ = nullptr;  // owned
    SelectedObjectsBox* selectedObjectsBox_ = nullptr;
    QZwObjectFieldList* fieldValuesA = nullptr;  // owned
    QZwObjectFieldList* fieldValuesB = nullptr;  // owned
    QZwFieldBindList* appConfigValues = nullptr;  // owned
};
