// The atlas: the map program's one store of the current map, the map list,
// the map settings and the field cache of the object database.
#pragma once

#include "layout/MapDbRecords.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class ActiveMap;
class Field;
class FieldCache;
class FieldList;
class Map;
class SimpleObjectTable;

// One object described for the graph-topology library.
struct GraphInfo {
    char protocol[1024] = {};
    char oid[1024] = {};  // not for vertices
    int members = 0;      // vertices only
    char selectionName[1024] = {};
    char serverName[1024] = {};  // "" when none
    int isRoot = 0;
    int isBox = 0;
    int isGraph = 0;
    int isVertex = 0;
    char errorText[1024] = {};  // set when the description fails
};

class Atlas {
public:
    Atlas(int accessMode, int defaultRadius, int mapWidth, int mapHeight, int closeTimeout, int minimumSubmapBorder);
    // Also opens (or creates) the named map at once.
    Atlas(int accessMode, int defaultRadius, int mapWidth, int mapHeight, int closeTimeout, int minimumSubmapBorder,
          const char* mapName, int create);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    int init();
    void initFields();
    // The cached definition of the field, or null when there is none.
    Field* getField(QZwFieldId id);
    Field* getField(const char* name);
    FieldCache* fieldCache() const;
    FieldList* fieldList();
    Field* createField(const char* name, int type, unsigned int flags);

    // Maps.
    Map* openMap(const char* name, int create);
    Map* createMap(const char* name, const char* comments, int layoutStyle, const char* statusRules,
                   int makeCurrent);
    void closeMap();
    void close();
    int deleteMap(const char* name, int reopen);
    void setMap(Map* map);
    void clearMap();
    Map* map() const;
    // Whether the map is the current one or that map's open snapshot. Only
    // the pointer is compared: it may be one a closed map left behind.
    bool isOpen(const Map* map) const;
    mapinfo* loadMapList();
    void freeMapList();
    int mapExists(const char* name);
    const char* dbErrorText();
    int hasAppManager();

    // Objects.
    int deleteAppObjects(mapinfo* record);
    QZwObjectIdList* processDeletedObjects(objinfo* records);
    QZwObjectIdList* processDuplicatedObjects(objinfo* records);
    void sendObjectEvent(int kind, QZwObjectIdList* ids, SimpleObjectTable* objects);

    // Graph-topology library.
    // 0, or 1 with errorText set.
    int getGraphInfo(QZwObjectId id, GraphInfo* info);
    int changeGraphLabel(GraphInfo* parent, GraphInfo* object, const char* label, int* status);

    // Settings and field ids.
    int readOnly() const;
    int defaultRadius() const;
    int defaultSpacing() const;
    int mapWidth() const;
    int mapHeight() const;
    int closeTimeout() const;
    int minimumSubmapBorder() const;
    QZwFieldId selectionNameField() const;
    QZwFieldId ipHostnameField() const;
    QZwFieldId mapsExistsField() const;
    QZwFieldId mapsManagedField() const;
    QZwFieldId isMetaConnField() const;

    Map* currentMap = nullptr;   // deleted when closed
    mapinfo* mapList = nullptr;  // owned
    int accessMode = 0;
    int defaultRadius_ = 0;
    int defaultSpacing_ = 0;  // defaultRadius * 5 / 3
    int mapWidth_ = 0;
    int mapHeight_ = 0;
    int closeTimeout_ = 0;  // seconds
    int minimumSubmapBorder_ = 0;
    FieldCache* fieldCache_ = nullptr;  // owned
    QZwFieldId selectionNameField_ = 0;
    QZwFieldId ipHostnameField_ = 0;
    QZwFieldId mapsExistsField_ = 0;
    QZwFieldId mapsManagedField_ = 0;
    QZwFieldId isMetaConnField_ = 0;
};
