// A submap: one drawing of a map, with its symbols, its place in the submap
// tree, its geometry, layout, status filters and window. The layout kinds
// derive from it and override its virtual slots.
#pragma once

#include "layout/MapDbRecords.h"
#include "model/Containers.h"
#include "model/ModelTypes.h"
#include "qzwrecords.h"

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
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
};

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
    Submap(const Submap&) = delete;
    Submap& operator=(const Submap&) = delete;

    // Virtual slots, in order.
    virtual void placeSymbolsByCoords();
    virtual int doLayout();
    virtual void positionBackboneSymbol();
    virtual void clearBackbone();
    // Adds the kind's own drawn elements to the box.
    virtual void addBackboneExtent(SubmapBounds* bounds);
    // Moves the kind's anchors when the drawing shifts to start at newMin.
    virtual int shiftBackbone(SubmapBounds* bounds, int newMin);
    virtual ~Submap();
    // The scaled symbol radius reaches minLabelRadius: labels are drawn.
    virtual bool isFull();
    virtual bool hasBackbone();
    virtual bool isSequence();
    virtual bool isRow();
    virtual bool isSortable();
    virtual MapSymbol* backboneSymbol();
    // -1: not supported.
    virtual int setSortOrder(int order);
    virtual int acceptsPlacement(QZwSymbolPosition* position);
    // Finds the parent submap once every submap of the map is loaded.
    virtual void construct();
    virtual int addSymbol(MapSymbol* symbol);
    virtual int removeSymbolFromSubmap(MapSymbol* symbol);
    virtual int placeSymbolByCoords(MapSymbol* symbol);
    virtual int unplaceSymbol(MapSymbol* symbol);
    virtual int hideSymbol(MapSymbol* symbol);
    virtual int unhideSymbol(MapSymbol* symbol);

    // Construction and the tree.
    int baseInit();
    int newInit();
    void findParentSubmap();
    int registerSubmap();
    unsigned int parentObjectSubmapId(MapObject* object);
    void addChildSubmap(Submap* child);
    void removeChildSubmap(Submap* child);
    void unlinkSubmap();
    int parentSubmap(Submap* newParent, bool write);
    SubmapList* candidateParents();
    void reparentAfterRemoval(MapSymbol* symbol);
    // Sets the library's error (0, 3, or 108 for the root submap).
    int remove();
    void manage(MapObject* rootObject, SubmapParentObjectsHashtable* table);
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
    MapSymbol* createIconSymbol(MapObject* object, SymbolType* type, const char* label, unsigned int attributes,
                                int x, int y);
    MapSymbol* createIconSymbol(MapObject* object, const char* typeName, const char* label, unsigned int attributes,
                                int x, int y);
    MapSymbol* createIconSymbol(App* application, MapObject* object, SymbolType* type, const char* label,
                                unsigned int flags, int status, int statusSource, QZwSymbolPosition* position,
                                const char* comments);
    MapSymbol* createIconSymbol(App* application, MapObject* object, const char* typeName, const char* label,
                                unsigned int flags, int status, int statusSource, QZwSymbolPosition* position,
                                const char* comments);
    MapSymbol* createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* type,
                                const char* label, SimpleAppList* apps, unsigned int flags);
    MapSymbol* createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, const char* typeName,
                                const char* label, SimpleAppList* apps, unsigned int flags);
    MapSymbol* createConnSymbol(App* application, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                SymbolType* type, const char* label, unsigned int flags, int status, int statusSource,
                                const char* comments);
    MapSymbol* createConnSymbol(App* application, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                const char* typeName, const char* label, unsigned int flags, int status,
                                int statusSource, const char* comments);
    MapSymbol* createShadowSymbol(MapSymbol* symbol, int endFlag);
    MapSymbol* createCloneSymbol(MapSymbol* symbol);
    MapObject* createMapObject(const char* selectionName, QZwFieldBindList* values, const char* comments);
    int pasteSymbols(MapSymbolList* symbols);
    int paste();
    int hideSymbolOnMap(MapSymbol* symbol);
    int unhideAllSymbols();
    // New lists owned by the caller.
    MapSymbolList* getSymbols(unsigned int planeMask, App* application);
    MapSymbolList* listSymbolsByAttributes(unsigned int planeMask, App* application, unsigned int attributeFlags);
    MapSymbolList* shadowSymbols(MapSymbol* symbol);
    void updateMetaConnType(MapSymbol* excluded);

    // Status filters and compound status.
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
    float zoomFactor();
    int zoomFactor(float zoom, int baseZoomWidth, int baseZoomHeight, bool write, int zoomX, int zoomY);
    int scaledRadius();
    void setWindowGeometry(int x, int y, int width, int height);
    void setWindowPosition(int x, int y);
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
    void redoLayout();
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
    submapinfo* record() const;
    Map* map() const;
    MapObject* parentObject() const;
    Submap* parentSubmap() const;
    SubmapWin* window() const;
    App* app() const;
    MapSymbolList* symbols();
    MapSymbolList* placedSymbols();
    MapSymbolList* holdingArea();
    int radius() const;
    void setRadius(int r);
    SubmapBounds* bounds();
    MapSymbol* connSymbol() const;
    void setConnSymbol(MapSymbol* symbol);
    ViewNode* viewNode() const;
    void setViewNode(ViewNode* node);
    int moveInProgress() const;
    void setMoveInProgress(int on);
    int relayoutReadOnly() const;
    unsigned int submapId() const;
    const char* name() const;
    const char* submapName() const;
    const char* comments() const;
    const char* backgroundGraphics() const;
    const char* creatingApp() const;
    QZwObjectId parentObjectId() const;
    unsigned int parentSubmapId() const;
    int policy() const;
    bool isMetaConnSubmap() const;
    int type() const;
    int layoutStyle() const;
    int width() const;
    int height() const;
    int baseZoomWidth() const;
    int baseZoomHeight() const;
    int zoomX() const;
    int zoomY() const;
    int windowWidth() const;
    int windowHeight() const;
    int windowX() const;
    int windowY() const;
    int busUpperX() const;
    void setBusUpperX(int v);
    int busUpperY() const;
    void setBusUpperY(int v);
    int rowWidth() const;
    void setRowWidth(int v);
    int rowHeight() const;
    void setRowHeight(int v);
    int numRows() const;
    void setNumRows(int v);
    int sortOrder() const;
    void setSortOrderField(int order);
    int circleRadius() const;
    void setCircleRadius(int v);
    int circleCenterX() const;
    void setCircleCenterX(int v);
    int circleCenterY() const;
    void setCircleCenterY(int v);

    // State word.
    bool isValid() const;
    void setInvalid();
    unsigned int isModified() const;
    void setModified();
    void clearModified();
    unsigned int isBeingDeleted() const;
    void setBeingDeleted();
    unsigned int isVisited() const;
    void setVisited();
    void setVisited(int on);
    void clearVisited();
    unsigned int isStatusPending() const;
    void setStatusPending();
    void clearStatusPending();
    unsigned int isLayoutPending() const;
    void setLayoutPending();
    void clearLayoutPending();
    void setPlacementChanged();
    void setPlacementChanged(int on);
    void clearPlacementChanged();
    unsigned int needsRelayout() const;
    void setNeedsRelayout();
    void clearNeedsRelayout();
    unsigned int isLayoutOn() const;
    void setLayoutOn();
    void clearLayoutOn();
    unsigned int isUserPlaneShown() const;
    void setUserPlaneShown();
    void clearUserPlaneShown();
    unsigned int isScalingOn() const;
    void setScalingOn();
    void clearScalingOn();
    unsigned int isHidden() const;
    void setHiddenBit();
    void clearHidden();
    unsigned int hasNewConns() const;
    void setNewConns();
    void clearNewConns();
    unsigned int isReadOnly() const;
    void setReadOnly();
    void clearReadOnly();
    void setMarginalHiddenBit();
    void clearMarginalHiddenBit();
    void setCriticalHiddenBit();
    void clearCriticalHiddenBit();
    void setNormalHiddenBit();
    void clearNormalHiddenBit();
    void setUnknownHiddenBit();
    void clearUnknownHiddenBit();
    void setUnmanagedHiddenBit();
    void clearUnmanagedHiddenBit();
    void setAcknowledgedHiddenBit();
    void clearAcknowledgedHiddenBit();
    void setUser1HiddenBit();
    void clearUser1HiddenBit();
    void setUser2HiddenBit();
    void clearUser2HiddenBit();
    void setUnreachableHiddenBit();
    void clearUnreachableHiddenBit();

    submapinfo* record_ = nullptr;  // owned
    Map* map_ = nullptr;
    MapObject* parentObject_ = nullptr;
    Submap* parentSubmap_ = nullptr;
    SubmapWin* window_ = nullptr;  // owned
    App* app_ = nullptr;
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
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scale = 1.0f;
    MapSymbol* connSymbol_ = nullptr;
    SubmapList* children = nullptr;  // owned, the list only
    ViewNode* viewNode_ = nullptr;
    int windowOpening = 0;
    int moveInProgress_ = 0;
    int relayoutReadOnly_ = 0;
    // The label radius handed to the window; each layout kind sets its own.
    int minLabelRadius = 10;
};
