// Row and bus submaps: the sequence laid out in rows (a bus line under each
// row for the bus kind), optionally sorted.
#pragma once

#include "layout/SeqSubmap.h"

// Sort orders of row submaps, kept in the record's bus-last-x field.
enum RowSortOrder {
    sortByLabel = 0,
    sortByName = 1,
    sortByAddress = 2,
    sortByStatus = 3,
    sortByType = 4,
    sortByNone = 5,
    sortByMask = 6,
    sortByVendor = 7,
    sortByLocation = 8,
    sortByPhysAddress = 9,
};

class BaseRowSubmap : public SeqSubmap {
public:
    BaseRowSubmap(Map* map, submapinfo* record);
    BaseRowSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                  const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                  int baseZoomWidth, int baseZoomHeight);
    BaseRowSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
                  int layoutStyle, int flags);
    BaseRowSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name);

    int doLayout() override;
    int shiftBackbone(SubmapBounds* bounds, int newMin) override;
    ~BaseRowSubmap() override;
    bool isRow() override;
    bool isSortable() override;
    int setSortOrder(int order) override;
    int addSymbol(MapSymbol* symbol) override;
    int removeSymbolFromSubmap(MapSymbol* symbol) override;
    int hideSymbol(MapSymbol* symbol) override;
    MapSymbol* predecessorAt(int x, int y) override;

    int placeNewSymbol(MapSymbol* symbol);
    void doRowLayout();
    // The symbol's key for the current sort order (owned by the layout).
    char* sortKey(MapSymbol* symbol);
    // Applied by the new, application and meta-connection constructors.
    void setDefaultSortOrder();

    int alternateDirection = 0;  // every other row right to left
    int dropLength = 0;
    int labelSpace = 0;

private:
    void initRow();
};

class RowSubmap : public BaseRowSubmap {
public:
    RowSubmap(Map* map, submapinfo* record);
    RowSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
              const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
              int baseZoomWidth, int baseZoomHeight);
    RowSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
              int layoutStyle, int flags);

    void addBackboneExtent(SubmapBounds* bounds) override;
    ~RowSubmap() override;
};

class BusSubmap : public BaseRowSubmap {
public:
    BusSubmap(Map* map, submapinfo* record);
    BusSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
              const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
              int baseZoomWidth, int baseZoomHeight);
    BusSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
              int layoutStyle, int flags);
    BusSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name);

    void positionBackboneSymbol() override;
    void clearBackbone() override;
    void addBackboneExtent(SubmapBounds* bounds) override;
    ~BusSubmap() override;
    bool hasBackbone() override;
    MapSymbol* backboneSymbol() override;

    // The bus backbone's handle in the window, 0 when there is none.
    unsigned long busHandle = 0;

private:
    void initBus(bool fresh);
};
