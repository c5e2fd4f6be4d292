// A connection symbol between two icon symbols, possibly a meta-connection
// that stands for the connections of a meta-connection submap.
#pragma once

#include "model/MapSymbol.h"

class ConnSymbol : public MapSymbol {
public:
    // From the map database; the ends are found by baseInit.
    ConnSymbol(Submap* submap, syminfo* record);
    ConnSymbol(Submap* submap, MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* symbolType,
               const char* label, SimpleAppList* apps, unsigned int flags, int positionPending);
    ConnSymbol(Submap* submap, MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* symbolType,
               const char* label, SimpleAppList* apps, unsigned int flags, int status, int statusSource,
               int metaConn, int positionPending);

    ~ConnSymbol() override;
    void detach() override;
    int getSymbolVarietyInfo(QZwSymbolInfo* info) override;
    int addSymbolApp(App* app, bool flush) override;
    int removeSymbolApp(App* app, bool flush) override;
    int setSymbolType(SymbolType* type, unsigned int flags, bool flush) override;
    void highlight() override;
    void unhighlight() override;
    int hide() override;
    int unhide() override;
    int removeSymbol(int cascade) override;
    void positionSymbolOnWindow() override;
    void updateSubmapWithSymbol() override;

    int init();
    int baseInit();
    // 1 when the two may be joined, else 0 with the library's error.
    static int checkEndpoints(MapSymbol* end1, MapSymbol* end2);
    void detachFromSubmap();
    void attachToSubmap(Submap* submap, MapSymbol* end1, MapSymbol* end2);

    MapSymbol* endpoint1() const { return endpoint1_; }
    MapSymbol* endpoint2() const { return endpoint2_; }

    MapSymbol* endpoint1_ = nullptr;
    MapSymbol* endpoint2_ = nullptr;
};
