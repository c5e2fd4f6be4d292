// A submap: one drawing of a map, with its symbols, its place in the submap
// tree, its geometry, layout, status filters and window. The layout kinds
// derive from it and override its virtual slots.
#pragma once

#include "layout/MapDbRecords.h"
#include "model/Containers.h"
#include "model/ModelTypes.h"
#include "qzwrecords.h"

// The header uses these types by pointer alone, so a forward declaration is enough; a source file
// that reaches into one of them needs its full definition.
class App;
class SubmapWin;
class SymbolType;
class ViewNode;
class ZrInterface;
struct QZwSubmapInfo;
struct QZwSubmapList;
struct QZwSymbolPosition;

// The bounding box of a submap's drawing.
struct SubmapBounds {
    // A fresh box is all zeros, the same as a box around a single point at the origin. Growing it
    // with minimum and maximum tests without seeding it first keeps the origin inside: for symbols
    // from x 100 to 300, minX would stay 0, not 100.
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
};

// Joins one database record to the live objects around it. What is stored sits in record_, and
// most accessors read or write that record directly, while the symbol lists, window, tree links
// and scale factors are members. Symbols enter and leave through the virtual slots, so a layout
// kind can react to each change; geometry, layout and status work then uses the lists. Changes
// that can wait are noted as pending bits in the state word.
class Submap {
public:
    // From the map database.
    Submap(Map* map, submapinfo* record);
    // The submap dialog's form.
    Submap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
           const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor, int baseZoomWidth,
           int baseZoomHeight);
    // The application form (also the root submap): flag 1 turns layout off,
    // flag 2 makes the submap read-only.
    Submap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
           int layoutStyle, int flags);
    // A memberwise copy would leave two submaps owning the same record, window and lists, and both
    // would delete them, so copying is ruled out at compile time. Pass submaps by pointer.
    Submap(const Submap&) = delete;
    Submap& operator=(const Submap&) = delete;

    // Virtual slots, in order.
    virtual void placeSymbolsByCoords();
    // Callers hold a plain Submap pointer and reach the layout kind's own version through this
    // slot. An override must repeat the exact signature, or it becomes a separate method that
    // calls through the base do not find.
    virtual int doLayout();
    virtual void positionBackboneSymbol();
    virtual void clearBackbone();
    // Adds the kind's own drawn elements to the box.
    virtual void addBackboneExtent(SubmapBounds* bounds);
    // Moves the kind's anchors when the drawing shifts to start at newMin.
    virtual int shiftBackbone(SubmapBounds* bounds, int newMin);
    // Virtual because the layout kinds derive from this class: deleting one through a Submap
    // pointer must run the derived destructor first.
    virtual ~Submap();
    // The scaled symbol radius reaches minLabelRadius: labels are drawn.
    virtual bool isFull();
    // These queries let a caller learn a kind's traits without casting or comparing layoutStyle(),
    // so a new layout kind has to answer each of them consistently with what it draws.
    virtual bool hasBackbone();
    virtual bool isSequence();
    virtual bool isRow();
    virtual bool isSortable();
    virtual MapSymbol* backboneSymbol();
    // -1: not supported.
    virtual int setSortOrder(int order);
    // The position is the application's request as the library passes it; see IconPlacement for
    // the ways an icon can be placed.
    virtual int acceptsPlacement(QZwSymbolPosition* position);
    // Finds the parent submap once every submap of the map is loaded.
    virtual void construct();
    // The counterpart of removeSymbolFromSubmap(). The symbol is still being worked on by the base
    // class when an override runs its own part, so an override has to keep the base lists and its
    // own layout data in step.
    virtual int addSymbol(MapSymbol* symbol);
    virtual int removeSymbolFromSubmap(MapSymbol* symbol);
    virtual int placeSymbolByCoords(MapSymbol* symbol);
    virtual int unplaceSymbol(MapSymbol* symbol);
    virtual int hideSymbol(MapSymbol* symbol);
    virtual int unhideSymbol(MapSymbol* symbol);

    // Construction and the tree.
    int baseInit();
    int newInit();
    // The parent is stored as an id but used as a pointer. Submaps may load in any order, so the
    // lookup has to wait for construct(); until then parentSubmap() can be null although
    // parentSubmapId() is set.
    void findParentSubmap();
    int registerSubmap();
    unsigned int parentObjectSubmapId(MapObject* object);
    void addChildSubmap(Submap* child);
    void removeChildSubmap(Submap* child);
    void unlinkSubmap();
    // Setter that shares its name with the getter parentSubmap(); the two arguments tell them
    // apart. The comments() and zoomFactor() pairs work the same way.
    int parentSubmap(Submap* newParent, bool write);
    SubmapList* candidateParents();
    void reparentAfterRemoval(MapSymbol* symbol);
    // Sets the library's error (0, 3, or 108 for the root submap).
    int remove();
    void manage(MapObject* rootObject, SubmapParentObjectsHashtable* table);
    void unmanage(MapObject* rootObject, SubmapParentObjectsHashtable* table);
    bool objectShownAbove(MapObject* object);

    // Persistence and attributes.
    void write();
    void writeIfModified();
    int setName(const char* name, bool write);
    int comments(const char* text, bool write);
    int setHidden(bool hidden, bool write);
    int showUserPlane(bool show, bool write);
    bool isRootSubmap();
    bool isHomeSubmap();
    bool hasNoParent();
    bool hasBackgroundGraphics();
    int fillSubmapInfo(QZwSubmapInfo* info);
    QZwSubmapInfo* createSubmapInfo();
    // Static because it works on a whole list of submaps and needs no submap of its own.
    static QZwSubmapList* createSubmapInfoList(SubmapList* submaps);
    void print(int verbose);

    // Symbol lists, placement and the holding area.
    void insertSymbol(MapSymbol* symbol);
    void deleteSymbol(MapSymbol* symbol);
    void addSymbolPlacement(MapSymbol* symbol);
    void removeSymbolPlacement(MapSymbol* symbol);
    void addToPlaced(MapSymbol* symbol);
    void removeFromHoldingArea(MapSymbol* symbol);
    void placeHoldingArea();
    void clearHoldingArea();
    int numSymbols();
    int numIconSymbols();
    int numHeld();
    int numConnections();
    int numHidden();
    int numHiddenIcons();
    int numHiddenConnections();
    bool allowsApp(App* application, MapSymbol* symbol);
    void buildHoldingArea();
    void placeInHoldingArea(MapSymbol* symbol, int windowHeight);
    void updateHoldingArea();

    // Symbol creation, paste and queries.
    MapSymbol* createSymbol(syminfo* record);
    // The type can be given as an object here or by name in the next overload. A bare nullptr for
    // it fits both pointer types and does not compile; cast it to the one meant.
    MapSymbol* createIconSymbol(MapObject* object, SymbolType* type, const char* label, unsigned int attributes,
                                int x, int y);
    MapSymbol* createIconSymbol(MapObject* object, const char* typeName, const char* label, unsigned int attributes,
                                int x, int y);
    // The application form takes nine arguments and the plain form six, so the count picks the
    // form and a null application causes no ambiguity. Status uses the MapStatus values 1 to 9 and
    // statusSource the StatusSource values 1 to 3.
    MapSymbol* createIconSymbol(App* application, MapObject* object, SymbolType* type, const char* label,
                                unsigned int flags, int status, int statusSource, QZwSymbolPosition* position,
                                const char* comments);
    MapSymbol* createIconSymbol(App* application, MapObject* object, const char* typeName, const char* label,
                                unsigned int flags, int status, int statusSource, QZwSymbolPosition* position,
                                const char* comments);
    // Both ends are symbols, not objects, because one object may be drawn by several symbols. As
    // with icons, a bare nullptr type is ambiguous between this overload and the one taking a
    // name.
    MapSymbol* createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* type,
                                const char* label, SimpleAppList* apps, unsigned int flags);
    MapSymbol* createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, const char* typeName,
                                const char* label, SimpleAppList* apps, unsigned int flags);
    // Unlike the plain form, this one names a single application instead of a list and also takes
    // a status, its source and comments.
    MapSymbol* createConnSymbol(App* application, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                SymbolType* type, const char* label, unsigned int flags, int status, int statusSource,
                                const char* comments);
    MapSymbol* createConnSymbol(App* application, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                const char* typeName, const char* label, unsigned int flags, int status,
                                int statusSource, const char* comments);
    MapSymbol* createShadowSymbol(MapSymbol* symbol, int endFlag);
    MapSymbol* createCloneSymbol(MapSymbol* symbol);
    MapObject* createMapObject(const char* selectionName, QZwFieldBindList* values, const char* comments);
    MapObject* createMapObjectById(QZwObjectId id, QZwFieldBindList* values, const char* comments);
    int pasteSymbols(MapSymbolList* symbols);
    int paste();
    int hideSymbolOnMap(MapSymbol* symbol);
    int hideSymbolsOnMap(MapSymbolList* symbols);
    int unhideAllSymbols();
    // New lists owned by the caller.
    MapSymbolList* getSymbols(unsigned int planeMask, App* application);
    // The plane mask combines SymbolPlane bits: 2 asks for the application plane, 4 for the user
    // plane and 6 for both.
    MapSymbolList* listSymbolsByAttributes(unsigned int planeMask, App* application, unsigned int attributeFlags);
    MapSymbolList* shadowSymbols(MapSymbol* symbol);
    void updateMetaConnType(MapSymbol* excluded);

    // Status filters and compound status. A filter hides (show false) or
    // shows again the icons of one status and stores the choice.
    int showStatus(int status, bool show, bool write);
    // The nine wrappers fix the status and pass the other arguments and the result through
    // unchanged, so a change in filter behaviour belongs in showStatus().
    int showUnknown(bool show, bool write) { return showStatus(statusUnknown, show, write); }
    int showNormal(bool show, bool write) { return showStatus(statusNormal, show, write); }
    int showMarginal(bool show, bool write) { return showStatus(statusMarginal, show, write); }
    int showCritical(bool show, bool write) { return showStatus(statusCritical, show, write); }
    int showUnmanaged(bool show, bool write) { return showStatus(statusUnmanaged, show, write); }
    int showAcknowledged(bool show, bool write) { return showStatus(statusAcknowledged, show, write); }
    int showUser1(bool show, bool write) { return showStatus(statusUser1, show, write); }
    int showUser2(bool show, bool write) { return showStatus(statusUser2, show, write); }
    int showUnreachable(bool show, bool write) { return showStatus(statusUnreachable, show, write); }
    // The bits record hiding, so a cleared bit means shown and a zero state word shows every
    // status. Unlike the masked accessors further down, these return exactly 1 or 0. They report
    // the filter setting, not whether such a symbol exists.
    int isUnknownShown() const { return (record_->state & submapHideUnknown) == 0; }
    int isNormalShown() const { return (record_->state & submapHideNormal) == 0; }
    int isMarginalShown() const { return (record_->state & submapHideMarginal) == 0; }
    int isCriticalShown() const { return (record_->state & submapHideCritical) == 0; }
    int isUnmanagedShown() const { return (record_->state & submapHideUnmanaged) == 0; }
    int isAcknowledgedShown() const { return (record_->state & submapHideAcknowledged) == 0; }
    int isUser1Shown() const { return (record_->state & submapHideUser1) == 0; }
    int isUser2Shown() const { return (record_->state & submapHideUser2) == 0; }
    int isUnreachableShown() const { return (record_->state & submapHideUnreachable) == 0; }
    // The hide bits cannot be found by shifting with the status value: unknown (1) is 0x2000000
    // and normal (2) is 0x1000000, while marginal (3) is 0x400000. Code that goes from a status to
    // its bit must map each value by name.
    int hideSymbolsByStatus(int status);
    int unhideSymbolsByStatus(int status);
    int compoundStatus();
    // Fills the five counts; their sum.
    int getStatusCounts(int* normal, int* marginal, int* critical, int* user1, int* unreachable);
    void markStatusPending();
    void propagateStatus();

    // Geometry.
    void resetGeometry();
    void computeBounds();
    void setScaleFactors(int width, int height);
    void scaleSubmap(int width, int height);
    void rescaleSymbols();
    void rescalePlacedSymbols();
    float zoomFactor() { return record_->zoomFactor; }
    int zoomFactor(float zoom, int baseZoomWidth, int baseZoomHeight, bool write, int zoomX, int zoomY);
    int scaledRadius();
    void setWindowGeometry(int x, int y, int width, int height);
    void setWindowPosition(int x, int y);
    // The conversions take a point by address and leave the result in the same variables; a caller
    // that still needs the original coordinates must copy them first.
    void windowToMap(int* x, int* y);
    void mapToWindow(int* x, int* y);
    void mapToWindowUnshifted(int* x, int* y);
    void addOrigin(int* x, int* y);
    void subtractOrigin(int* x, int* y);
    int scaleSize(int length);
    int scaleLength(int length);
    int scaleHeight(int length);
    float scaleHeightF(int length);
    void mapFromFrame(int* x, int* y, int frameWidth, int frameHeight);

    // Layout control.
    int enableLayout(bool on);
    void layout();
    void markLayoutPending();
    bool needsFullLayout();
    void fullRelayout();
    void refreshGeometry();
    void placeAndRefresh();
    void relayout();
    // Lets the relayout code see, through relayoutReadOnly(), that it runs on a read-only submap.
    // The state bit is turned into 1 or 0, so 0x200000 is stored as 1. The flag is dropped again
    // afterwards; calling relayout() directly does not raise it.
    void redoLayout() {
        relayoutReadOnly_ = isReadOnly() ? 1 : 0;
        relayout();
        relayoutReadOnly_ = 0;
    }
    void setNewConnections(bool on);
    int setBackgroundGraphics(const char* file, bool write);

    // Window, display and titles.
    bool isDisplayed();
    // `view` is the container to show the window in, or null.
    void display(ZrInterface* view);
    void openWindow(ZrInterface* view);
    // Only destroys the window.
    void closeWindow();
    void closeDisplay();
    void retitleAndClose();
    void notifySubmapOpened();
    void notifySubmapClosed();
    const char* titleName();
    void updateIconName();
    void updateMapTitle(Map* map);
    void updateTitle();
    void setWindowTitle(const char* text);
    int closeSubmapWindow();
    int closeSubmapAndWindows();
    bool isOpenInView();
    bool hasWindowOrOpening();

    // Members and record fields.
    submapinfo* record() const { return record_; }
    Map* map() const { return map_; }
    MapObject* parentObject() const { return parentObject_; }
    Submap* parentSubmap() const { return parentSubmap_; }
    SubmapWin* window() const { return window_; }
    App* app() const { return app_; }
    // Hands out the submap's own list, not a copy, unlike getSymbols(). Adding or removing entries
    // here bypasses addSymbol() and removeSymbolFromSubmap() and whatever a layout kind does in
    // them.
    MapSymbolList* symbols() { return symbols_; }
    MapSymbolList* placedSymbols() { return placedSymbols_; }
    MapSymbolList* holdingArea() { return holdingArea_; }
    int radius() const { return radius_; }
    void setRadius(int r) { radius_ = r; }
    // Points into the submap itself, so a write through it changes the stored box.
    SubmapBounds* bounds() { return &bounds_; }
    MapSymbol* connSymbol() const { return connSymbol_; }
    void setConnSymbol(MapSymbol* symbol) { connSymbol_ = symbol; }
    ViewNode* viewNode() const { return viewNode_; }
    void setViewNode(ViewNode* node) { viewNode_ = node; }
    int moveInProgress() const { return moveInProgress_; }
    void setMoveInProgress(int on) { moveInProgress_ = on; }
    int relayoutReadOnly() const { return relayoutReadOnly_; }
    // This and the other record accessors use record_ without a null check. It starts as null, so
    // where a record may be missing, call isValid() first.
    unsigned int submapId() const { return record_->submapId; }
    const char* name() const { return record_->name; }
    const char* submapName() const { return record_->name; }
    const char* comments() const { return record_->comments; }
    const char* backgroundGraphics() const { return record_->backgroundFile; }
    const char* creatingApp() const { return record_->creatingApp; }
    QZwObjectId parentObjectId() const { return record_->parentObjectId; }
    unsigned int parentSubmapId() const { return record_->parentSubmapId; }
    int policy() const { return record_->policy; }
    // Decided by the policy (3), not by the layout style, although there is a layoutMetaConn style
    // as well.
    bool isMetaConnSubmap() const { return record_->policy == policyMetaConn; }
    int type() const { return record_->type; }
    int layoutStyle() const { return record_->layoutStyle; }
    int width() const { return record_->width; }
    int height() const { return record_->height; }
    int baseZoomWidth() const { return record_->baseZoomWidth; }
    int baseZoomHeight() const { return record_->baseZoomHeight; }
    int zoomX() const { return record_->zoomX; }
    int zoomY() const { return record_->zoomY; }
    int windowWidth() const { return record_->windowWidth; }
    int windowHeight() const { return record_->windowHeight; }
    int windowX() const { return record_->windowX; }
    int windowY() const { return record_->windowY; }
    int busUpperX() const { return record_->busUpperX; }
    // Like the other plain record setters here, this changes the field alone: it does not set
    // submapModified, write the record or redraw.
    void setBusUpperX(int v) { record_->busUpperX = v; }
    int busUpperY() const { return record_->busUpperY; }
    void setBusUpperY(int v) { record_->busUpperY = v; }
    int rowWidth() const { return record_->busRowWidth; }
    void setRowWidth(int v) { record_->busRowWidth = v; }
    int rowHeight() const { return record_->busRowHeight; }
    void setRowHeight(int v) { record_->busRowHeight = v; }
    int numRows() const { return record_->busNumRows; }
    void setNumRows(int v) { record_->busNumRows = v; }
    // The sort order has no field of its own and is kept in busLastX. A layout kind that uses
    // busLastX as a coordinate therefore cannot hold a sort order too.
    int sortOrder() const { return record_->busLastX; }
    // Stores the value unconditionally, whereas the virtual setSortOrder() can refuse with -1 for
    // a kind that does not support sorting.
    void setSortOrderField(int order) { record_->busLastX = order; }
    int circleRadius() const { return record_->circleRadius; }
    void setCircleRadius(int v) { record_->circleRadius = v; }
    int circleCenterX() const { return record_->circleCenterX; }
    void setCircleCenterX(int v) { record_->circleCenterX = v; }
    int circleCenterY() const { return record_->circleCenterY; }
    void setCircleCenterY(int v) { record_->circleCenterY = v; }

    // State word.
    bool isValid() const { return record_ != nullptr && (record_->state & submapInvalid) == 0; }
    // There is no matching clear method: once marked, a submap is meant to stay invalid. The same
    // holds for setBeingDeleted().
    void setInvalid() { record_->state |= submapInvalid; }
    // Returns the masked bit, not 1: test it for zero or non-zero. isHidden(), for example, gives
    // 0x80000, which is not equal to 1 and becomes 0 if stored in a 16-bit variable.
    unsigned int isModified() const { return record_->state & submapModified; }
    void setModified() { record_->state |= submapModified; }
    // The complement keeps every other bit: ~0x2 is 0xFFFFFFFD, so only submapModified drops out.
    // The cast makes sure the complement is taken on an unsigned value.
    void clearModified() { record_->state &= ~static_cast<unsigned int>(submapModified); }
    unsigned int isBeingDeleted() const { return record_->state & submapBeingDeleted; }
    void setBeingDeleted() { record_->state |= submapBeingDeleted; }
    unsigned int isVisited() const { return record_->state & submapVisited; }
    void setVisited() { record_->state |= submapVisited; }
    // Any non-zero value sets the mark, so a masked state bit can be passed in directly.
    void setVisited(int on) {
        if (on)
            setVisited();
        else
            clearVisited();
    }
    // The mark stays in the record until cleared, so a walk that relies on it must clear it on the
    // submaps concerned before the next walk, or they will look already visited.
    void clearVisited() { record_->state &= ~static_cast<unsigned int>(submapVisited); }
    // Pending status and pending layout are separate bits; clearing one leaves the other waiting.
    unsigned int isStatusPending() const { return record_->state & submapStatusPending; }
    void setStatusPending() { record_->state |= submapStatusPending; }
    void clearStatusPending() { record_->state &= ~static_cast<unsigned int>(submapStatusPending); }
    unsigned int isLayoutPending() const { return record_->state & submapLayoutPending; }
    void setLayoutPending() { record_->state |= submapLayoutPending; }
    void clearLayoutPending() { record_->state &= ~static_cast<unsigned int>(submapLayoutPending); }
    void setPlacementChanged() { record_->state |= submapPlacementChanged; }
    void setPlacementChanged(int on) {
        if (on)
            setPlacementChanged();
        else
            clearPlacementChanged();
    }
    void clearPlacementChanged() { record_->state &= ~static_cast<unsigned int>(submapPlacementChanged); }
    unsigned int needsRelayout() const { return record_->state & submapRelayoutNeeded; }
    void setNeedsRelayout() { record_->state |= submapRelayoutNeeded; }
    void clearNeedsRelayout() { record_->state &= ~static_cast<unsigned int>(submapRelayoutNeeded); }
    unsigned int isLayoutOn() const { return record_->state & submapLayoutOn; }
    void setLayoutOn() { record_->state |= submapLayoutOn; }
    void clearLayoutOn() { record_->state &= ~static_cast<unsigned int>(submapLayoutOn); }
    unsigned int isUserPlaneShown() const { return record_->state & submapShowUserPlane; }
    void setUserPlaneShown() { record_->state |= submapShowUserPlane; }
    void clearUserPlaneShown() { record_->state &= ~static_cast<unsigned int>(submapShowUserPlane); }
    unsigned int isScalingOn() const { return record_->state & submapScalingOn; }
    void setScalingOn() { record_->state |= submapScalingOn; }
    void clearScalingOn() { record_->state &= ~static_cast<unsigned int>(submapScalingOn); }
    unsigned int isHidden() const { return record_->state & submapHidden; }
    void setHiddenBit() { record_->state |= submapHidden; }
    void clearHidden() { record_->state &= ~static_cast<unsigned int>(submapHidden); }
    unsigned int hasNewConns() const { return record_->state & submapNewConns; }
    void setNewConns() { record_->state |= submapNewConns; }
    void clearNewConns() { record_->state &= ~static_cast<unsigned int>(submapNewConns); }
    // Covers the submap's own bit only. A whole map is made read-only by mapReadOnly in the map's
    // record, which this does not look at.
    unsigned int isReadOnly() const { return record_->state & submapReadOnly; }
    void setReadOnly() { record_->state |= submapReadOnly; }
    void clearReadOnly() { record_->state &= ~static_cast<unsigned int>(submapReadOnly); }
    // The hide-bit setters and clearers flip the filter bit and nothing else; showStatus() is the
    // call that also hides or shows the icons.
    void setMarginalHiddenBit() { record_->state |= submapHideMarginal; }
    void clearMarginalHiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideMarginal); }
    void setCriticalHiddenBit() { record_->state |= submapHideCritical; }
    void clearCriticalHiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideCritical); }
    void setNormalHiddenBit() { record_->state |= submapHideNormal; }
    void clearNormalHiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideNormal); }
    void setUnknownHiddenBit() { record_->state |= submapHideUnknown; }
    void clearUnknownHiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideUnknown); }
    void setUnmanagedHiddenBit() { record_->state |= submapHideUnmanaged; }
    void clearUnmanagedHiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideUnmanaged); }
    void setAcknowledgedHiddenBit() { record_->state |= submapHideAcknowledged; }
    void clearAcknowledgedHiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideAcknowledged); }
    void setUser1HiddenBit() { record_->state |= submapHideUser1; }
    void clearUser1HiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideUser1); }
    void setUser2HiddenBit() { record_->state |= submapHideUser2; }
    void clearUser2HiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideUser2); }
    void setUnreachableHiddenBit() { record_->state |= submapHideUnreachable; }
    void clearUnreachableHiddenBit() { record_->state &= ~static_cast<unsigned int>(submapHideUnreachable); }

    submapinfo* record_ = nullptr;  // owned
    Map* map_ = nullptr;
    MapObject* parentObject_ = nullptr;
    // Stays null for a submap without a parent and, after loading, until construct() has resolved
    // the stored id.
    Submap* parentSubmap_ = nullptr;
    SubmapWin* window_ = nullptr;  // owned
    App* app_ = nullptr;
    // This list owns the symbols; placedSymbols_ and holdingArea_ own just their lists and point
    // at the same symbols. A symbol must leave those two before it is deleted, or they keep a
    // dangling pointer.
    MapSymbolList* symbols_ = nullptr;        // owned, with its symbols
    MapSymbolList* placedSymbols_ = nullptr;  // owned
    MapSymbolList* holdingArea_ = nullptr;    // owned
    int holdingCount = 0;
    int originX = 0;
    int originY = 0;
    int margin = 0;
    int offsetX = 0;
    int offsetY = 0;
    int extentWidth = 0;
    int extentHeight = 0;
    int radius_ = 0;
    SubmapBounds bounds_;
    // Factors of 1 leave lengths unchanged, so conversions made before the first scaling work at
    // map size instead of collapsing to 0.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scale = 1.0f;
    MapSymbol* connSymbol_ = nullptr;
    // Deleting the list does not delete the child submaps, so a child has to be unlinked or given
    // another parent when this submap goes away.
    SubmapList* children = nullptr;  // owned, the list only
    ViewNode* viewNode_ = nullptr;
    int windowOpening = 0;
    int moveInProgress_ = 0;
    // Non-zero only while redoLayout() runs on a read-only submap.
    int relayoutReadOnly_ = 0;
    // The label radius handed to the window; each layout kind sets its own.
    int minLabelRadius = 10;
};
