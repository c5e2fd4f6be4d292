// A symbol on a submap: its record, its object, its connections, its
// applications, its label, plane, type, status and default action, and the
// pending user-submap queries.
#pragma once

#include "layout/MapDbRecords.h"
#include "model/Containers.h"
#include "model/ModelTypes.h"
#include "qzwrecords.h"

class SymbolType;
struct TimerRecord;
struct QZwSymbolInfo;
struct QZwSymbolList;

class MapSymbol {
public:
    // From the map database.
    MapSymbol(Submap* submap, syminfo* record);
    MapSymbol(Submap* submap, MapObject* object, syminfo* record, SimpleAppList* apps, SymbolType* symbolType,
              unsigned int flags, bool flush);
    MapSymbol(const MapSymbol&) = delete;
    MapSymbol& operator=(const MapSymbol&) = delete;

    // Virtual slots, in order.
    virtual ~MapSymbol();
    virtual void detach();
    virtual int getSymbolVarietyInfo(QZwSymbolInfo* info) = 0;
    virtual int addSymbolApp(App* app, bool flush);
    virtual int removeSymbolApp(App* app, bool flush);
    virtual int setSymbolType(SymbolType* type, unsigned int flags, bool flush);
    virtual int move(int x, int y);
    virtual void highlight();
    virtual void unhighlight();
    virtual void setTranslated();
    virtual void clearTranslated();
    virtual int hide();
    virtual int unhide();
    virtual int removeSymbol(int cascade);
    virtual void positionSymbolOnWindow() = 0;
    virtual void updateSubmapWithSymbol() = 0;

    int init();
    void attach();
    // Null for a detached symbol.
    Map* map();
    int numConnections();
    void addConnection(MapSymbol* conn);
    void removeConnection(MapSymbol* conn);
    void writeRecord();
    void flush();
    void deleteRecord();
    void print(int verbose);
    void updateWindowState();
    void removeFromWindow();
    void select();
    void deselect();
    void sendMoveEvent();
    QZwSymbolInfo* createSymbolInfo();
    int getSymbolInfo(QZwSymbolInfo* info);
    static QZwSymbolList* createSymbolInfoList(MapSymbolList* symbols);

    // Label, plane, type and applications.
    int setLabel(const char* label, bool flush, bool syncTopology);
    int setDisplayLabelState(bool show, bool flush);
    int plane(unsigned int plane, bool flush);
    void applyCreateFlags(unsigned int flags);
    bool hasApp(App* app);
    int addAppName(const char* name);

    // Status.
    int defaultStatusSource();
    // The status the source gives now; not stored.
    int setStatus();
    int setStatusSource(int source, bool flush);
    // The map-API form: 0, or -1 with the library's error.
    int setSymbolStatus(int status);
    void changeStatus(int status, bool propagate);
    void acknowledge();
    void unacknowledge();

    // Default action.
    int defaultAction(int where);
    int execute();
    int setExplodeBehavior(bool flush);
    int setExecuteBehavior(App* app, const char* action, QZwObjectIdList* targets, bool flush);
    int setExecuteBehaviorByName(const char* appName, const char* actionName, QZwObjectIdList* targets, bool flush);
    int checkExecutable(App* app, const char* action, QZwObjectIdList* targets);
    void registerTargets(int doRegister);
    void unregisterTargets();
    int queryUserSubmapCreate(App* app);
    static void ackUserSubmapCreate(MapSymbol* symbol, App* app, int result);
    void clearAcks();

    // Members and record fields.
    syminfo* record() const;
    Submap* submap() const;
    MapObject* mapObject() const;
    MapSymbolList* connections() const;
    int windowHandle() const;
    void setWindowHandle(int handle);
    void clearWindowHandle();
    SimpleAppList* apps();
    SymbolType* symbolTypeEntry() const;
    int preAckStatus() const;
    void setPreAckStatus(int status);
    unsigned int symbolId() const;
    unsigned int state() const;
    const char* label() const;
    QZwObjectId objectId() const;
    unsigned int submapId() const;
    int variety() const;
    // The record's type name.
    const char* symbolType() const;
    unsigned int plane() const;
    unsigned int status() const;
    int statusSource() const;
    int placementType() const;
    void setPlacementType(int placement);
    int xCoord() const;
    int yCoord() const;
    void setPosition(int x, int y);
    unsigned int predecessorId() const;
    void setPredecessorId(unsigned int id);
    unsigned int endpoint1Id() const;
    unsigned int endpoint2Id() const;
    int behavior() const;
    bool hasExplodeBehavior() const;
    bool hasExecuteBehavior() const;
    ExecInfo* executable();
    const char* executableApp() const;
    const char* executableAction() const;
    QZwObjectId* targets();
    bool isIconSymbol() const;
    bool isConnSymbol() const;
    bool isDetached() const;

    // State word.
    unsigned int isSelected() const;
    void setSelected();
    void clearSelected();
    void setHighlighted();
    void clearHighlighted();
    bool isValid() const;
    void setInvalid();
    unsigned int isModified() const;
    void setModified();
    void clearModified();
    unsigned int isDeleted() const;
    void setDeleted();
    unsigned int isEndpointPlaced() const;
    void setEndpointPlaced();
    void setEndpointPlaced(int on);
    void clearEndpointPlaced();
    unsigned int isPositionPending() const;
    void setPositionPending();
    void clearPositionPending();
    unsigned int isPlaced() const;
    void setPlaced();
    void clearPlaced();
    unsigned int isHidden() const;
    void setHidden();
    void clearHidden();
    bool isLabelDisplayed() const;
    void setNoLabelDisplay();
    void clearNoLabelDisplay();
    void setExecutable();
    void clearExecutableFlag();
    void setTranslatedBit();
    void clearTranslatedBit();
    unsigned int isStarCenter() const;
    void setStarCenter();
    void clearStarCenter();
    unsigned int isMetaConn() const;
    void setMetaConn();
    unsigned int isEnd1Shadow() const;
    void setEnd1Shadow();
    unsigned int isEnd2Shadow() const;
    void setEnd2Shadow();
    unsigned int isRowPlaced() const;
    void setRowPlaced();
    void clearRowPlaced();

    // The pending user-submap queries.
    static MapSymbolAckTable ack_table;

    syminfo* record_ = nullptr;  // owned
    Submap* submap_ = nullptr;   // null for a detached symbol
    MapObject* mapObject_ = nullptr;
    MapSymbolList* connections_ = nullptr;  // owned; the symbols are not
    int windowHandle_ = 0;
    SimpleAppList apps_;
    SymbolType* symbolType_ = nullptr;
    int awaitingAck = 0;
    int cascadeRemove = 0;
    int ackResult = 0;
    TimerRecord* ackTimer = nullptr;
    int preAckStatus_ = 1;
};
