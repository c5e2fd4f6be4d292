// A symbol on a submap: its record, its object, its connections, its
// applications, its label, plane, type, status and default action, and the
// pending user-submap queries.
#pragma once

#include "layout/MapDbRecords.h"
#include "model/Containers.h"
#include "model/ModelTypes.h"
#include "qzwrecords.h"

class SymbolType;
class ZrInterface;
struct TimerRecord;
struct QZwSymbolInfo;
struct QZwSymbolList;
struct QZwSymbolVerifyList;
struct UserSubmapQuery;

// 1 for a status of 1 to 9, else 0.
int isValidStatus(int status);
// 1 for a status source of 1 to 3, else 0.
int isValidStatusSource(int source);

// Abstract base of the symbols on a submap. Several links exist twice: as an id or name in the
// record (submapId, objectId, symbolType) and as a pointer beside it (submap_, mapObject_,
// symbolType_). The inline setters change one side only, so code that alters a link has to keep
// both in step. Status, placement, behaviour and the state marks live only in the record, and
// virtual methods let each variety handle moving, hiding and window placement its own way.
class MapSymbol {
public:
    // From the map database.
    MapSymbol(Submap* submap, syminfo* record);
    MapSymbol(Submap* submap, MapObject* object, syminfo* record, SimpleAppList* apps, SymbolType* symbolType,
              unsigned int flags, bool flush);
    // record_ and the connection list are owned, so a member-wise copy would release them twice. A
    // duplicate is made through a constructor that takes a source symbol, as IconSymbol has for
    // shadows, clones and detached copies.
    MapSymbol(const MapSymbol&) = delete;
    MapSymbol& operator=(const MapSymbol&) = delete;

    // Virtual slots, in order.
    virtual ~MapSymbol();
    virtual void detach();
    // Pure virtual, like positionSymbolOnWindow() and updateSubmapWithSymbol(): a derived class
    // must supply all three before it can be instantiated, and none may be called virtually from
    // this class's constructors or destructor, when the derived part does not exist.
    virtual int getSymbolVarietyInfo(QZwSymbolInfo* info) = 0;
    // In this method and the others with a `flush` parameter, the parameter hides the method
    // flush(), which is then reachable only as this->flush().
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
    // One entry per symbol, detached ones included.
    static QZwSymbolVerifyList* createSymbolVerifyList(MapSymbolList* symbols);

    // Label, plane, type and applications.
    int setLabel(const char* label, bool flush, bool syncTopology);
    int setDisplayLabelState(bool show, bool flush);
    // Both parameters hide methods of the same name in the body, plane() and flush(). The overload
    // without arguments reads the plane from the record.
    int plane(unsigned int plane, bool flush);
    void applyCreateFlags(unsigned int flags);
    void applyTypeCapabilities();
    bool hasApp(App* app);
    int hasAppName(const char* name);
    int addAppName(const char* name);
    void removeAppName(const char* name);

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

    // Default action. A child submap opens in `view` (the view container of
    // the window the operator acted in), or where the framework puts it when
    // null; `where` is handed on as it is.
    int defaultAction(int where, ZrInterface* view = nullptr);
    int execute();
    int setExplodeBehavior(bool flush);
    int setExecuteBehavior(App* app, const char* action, QZwObjectIdList* targets, bool flush);
    int setExecuteBehaviorByName(const char* appName, const char* actionName, QZwObjectIdList* targets, bool flush);
    int checkExecutable(App* app, const char* action, QZwObjectIdList* targets);
    // One method serves both directions: unregisterTargets() is this call with 0.
    void registerTargets(int doRegister);
    void unregisterTargets() { registerTargets(0); }
    // Drops a removed object from the executable block's targets.
    void removeTarget(MapObject* object);
    // The application's answer, 0 when none came.
    int queryUserSubmapCreate(App* app);
    // 0, or 141 when no such query waits.
    static int ackUserSubmapCreate(MapSymbol* symbol, App* app, int result);
    void clearAcks();

    // Members and record fields.
    syminfo* record() const { return record_; }
    Submap* submap() const { return submap_; }
    MapObject* mapObject() const { return mapObject_; }
    MapSymbolList* connections() const { return connections_; }
    int windowHandle() const { return windowHandle_; }
    void setWindowHandle(int handle) { windowHandle_ = handle; }
    // 0 stands for no window handle, which is also the value a new symbol starts with.
    void clearWindowHandle() { windowHandle_ = 0; }
    // The address of a member, so never null, and valid only as long as the symbol. connections()
    // differs: it hands out a pointer that starts as null.
    SimpleAppList* apps() { return &apps_; }
    SymbolType* symbolTypeEntry() const { return symbolType_; }
    int preAckStatus() const { return preAckStatus_; }
    void setPreAckStatus(int status) { preAckStatus_ = status; }
    unsigned int symbolId() const { return record_->symbolId; }
    unsigned int state() const { return record_->state; }
    const char* label() const { return record_->label; }
    QZwObjectId objectId() const { return record_->objectId; }
    unsigned int submapId() const { return record_->submapId; }
    int variety() const { return record_->variety; }
    // The record's type name.
    const char* symbolType() const { return record_->symbolType; }
    unsigned int plane() const { return record_->plane; }
    unsigned int status() const { return record_->status; }
    int statusSource() const { return record_->statusSource; }
    int placementType() const { return record_->placementType; }
    void setPlacementType(int placement) { record_->placementType = placement; }
    int xCoord() const { return record_->x; }
    int yCoord() const { return record_->y; }
    // Stores the two numbers only. Neither the placed, pending nor modified mark changes, nor does
    // the placement type, so the caller has to set those that apply.
    void setPosition(int x, int y) {
        record_->x = x;
        record_->y = y;
    }
    unsigned int predecessorId() const { return record_->predecessorId; }
    // Changes the id in the record but not the predecessor_ pointer of an IconSymbol, which
    // setPredecessor() sets; the two must be changed together to name the same symbol.
    void setPredecessorId(unsigned int id) { record_->predecessorId = id; }
    unsigned int endpoint1Id() const { return record_->end1Id; }
    unsigned int endpoint2Id() const { return record_->end2Id; }
    int behavior() const { return record_->behavior; }
    bool hasExplodeBehavior() const { return record_->behavior == behaviorExplode; }
    bool hasExecuteBehavior() const { return record_->behavior == behaviorExecute; }
    // Points into the record, so the block and the strings and targets read from it must not be
    // used after the record is released or the behaviour is replaced.
    ExecInfo* executable() { return &record_->exec; }
    const char* executableApp() const { return record_->exec.application; }
    const char* executableAction() const { return record_->exec.action; }
    QZwObjectId* targets() { return record_->exec.targets; }
    // Decided by the variety in the record, not by the C++ type, so a cast that relies on it holds
    // only if the record's variety matches the class that was constructed.
    bool isIconSymbol() const { return record_->variety == varietyIcon; }
    bool isConnSymbol() const { return record_->variety == varietyConnection; }
    // An id of 0 means none, and one missing id is enough: symbolId 12 with submapId 0 is
    // detached. Test this, or submap_ for null, before following the submap.
    bool isDetached() const { return record_->symbolId == 0 || record_->submapId == 0; }

    // State word.
    unsigned int isSelected() const { return record_->state & symbolSelected; }
    void setSelected() { record_->state |= symbolSelected; }
    void clearSelected() { record_->state &= ~static_cast<unsigned int>(symbolSelected); }
    void setHighlighted() { record_->state |= symbolHighlighted; }
    void clearHighlighted() { record_->state &= ~static_cast<unsigned int>(symbolHighlighted); }
    bool isValid() const { return record_ != nullptr && (record_->state & symbolInvalid) == 0; }
    // There is no call to clear this mark, nor those for deleted, meta-connection and end shadows:
    // once set through this class they stay set.
    void setInvalid() { record_->state |= symbolInvalid; }
    unsigned int isModified() const { return record_->state & symbolModified; }
    void setModified() { record_->state |= symbolModified; }
    void clearModified() { record_->state &= ~static_cast<unsigned int>(symbolModified); }
    unsigned int isDeleted() const { return record_->state & symbolDeleted; }
    void setDeleted() { record_->state |= symbolDeleted; }
    unsigned int isEndpointPlaced() const { return record_->state & symbolEndpointPlaced; }
    void setEndpointPlaced() { record_->state |= symbolEndpointPlaced; }
    void setEndpointPlaced(int on) {
        if (on)
            setEndpointPlaced();
        else
            clearEndpointPlaced();
    }
    void clearEndpointPlaced() { record_->state &= ~static_cast<unsigned int>(symbolEndpointPlaced); }
    // Pending, placed, row-placed and endpoint-placed are independent bits. Setting one leaves the
    // others as they were, so a symbol that becomes placed stays pending until
    // clearPositionPending() is called.
    unsigned int isPositionPending() const { return record_->state & symbolPositionPending; }
    void setPositionPending() { record_->state |= symbolPositionPending; }
    void clearPositionPending() { record_->state &= ~static_cast<unsigned int>(symbolPositionPending); }
    unsigned int isPlaced() const { return record_->state & symbolPlaced; }
    void setPlaced() { record_->state |= symbolPlaced; }
    void clearPlaced() { record_->state &= ~static_cast<unsigned int>(symbolPlaced); }
    unsigned int isHidden() const { return record_->state & symbolHidden; }
    // Only marks the record. hide() and unhide() are the virtual operations, which IconSymbol
    // overrides.
    void setHidden() { record_->state |= symbolHidden; }
    void clearHidden() { record_->state &= ~static_cast<unsigned int>(symbolHidden); }
    // The stored bit has the opposite sense: a state word of 0 means the label is shown. Take care
    // when passing the bit on to setDisplayLabelState(), whose argument is true for showing.
    bool isLabelDisplayed() const { return (record_->state & symbolNoLabelDisplay) == 0; }
    void setNoLabelDisplay() { record_->state |= symbolNoLabelDisplay; }
    void clearNoLabelDisplay() { record_->state &= ~static_cast<unsigned int>(symbolNoLabelDisplay); }
    // Independent of the behaviour field: setting or clearing this bit does not change what
    // hasExecuteBehavior() answers.
    void setExecutable() { record_->state |= symbolExecutable; }
    void clearExecutableFlag() { record_->state &= ~static_cast<unsigned int>(symbolExecutable); }
    void setTranslatedBit() { record_->state |= symbolTranslated; }
    void clearTranslatedBit() { record_->state &= ~static_cast<unsigned int>(symbolTranslated); }
    unsigned int isStarCenter() const { return record_->state & symbolStarCenter; }
    void setStarCenter() { record_->state |= symbolStarCenter; }
    void clearStarCenter() { record_->state &= ~static_cast<unsigned int>(symbolStarCenter); }
    unsigned int isMetaConn() const { return record_->state & symbolMetaConn; }
    void setMetaConn() { record_->state |= symbolMetaConn; }
    unsigned int isEnd1Shadow() const { return record_->state & symbolEnd1Shadow; }
    void setEnd1Shadow() { record_->state |= symbolEnd1Shadow; }
    unsigned int isEnd2Shadow() const { return record_->state & symbolEnd2Shadow; }
    void setEnd2Shadow() { record_->state |= symbolEnd2Shadow; }
    unsigned int isRowPlaced() const { return record_->state & symbolRowPlaced; }
    void setRowPlaced() { record_->state |= symbolRowPlaced; }
    void clearRowPlaced() { record_->state &= ~static_cast<unsigned int>(symbolRowPlaced); }

    // The pending user-submap queries.
    static MapSymbolAckTable ack_table;
    // Seconds a user-submap query waits for an answer: 30; tests shorten it.
    static unsigned int userSubmapQueryTimeout;

    syminfo* record_ = nullptr;  // owned
    Submap* submap_ = nullptr;   // null for a detached symbol
    // Not owned. The object owns its symbols through its own list, so this pointer must never be
    // deleted from the symbol.
    MapObject* mapObject_ = nullptr;
    MapSymbolList* connections_ = nullptr;  // owned; the symbols are not
    int windowHandle_ = 0;
    SimpleAppList apps_;
    SymbolType* symbolType_ = nullptr;
    // These fields and ackTimer belong to a user-submap query. The query waits in a nested event
    // loop, where other events can run and even destroy this symbol, so code after the wait must
    // not assume the symbol still exists. An answer of 0 and no answer at all look the same to the
    // caller of queryUserSubmapCreate().
    int awaitingAck = 0;
    int cascadeRemove = 0;
    int ackResult = 0;
    TimerRecord* ackTimer = nullptr;
    // Starts at 1, the lowest status in the valid range of 1 to 9, and is kept beside the record's
    // status, so changing either leaves the other alone.
    int preAckStatus_ = 1;
    // The query waiting in a nested event loop; the destructor ends it.
    UserSubmapQuery* runningQuery = nullptr;
};
