// What the request handlers of the open map share beyond what every family
// shares (RequestSupport.h): its symbols and submaps by the ids applications
// send, the permission rule of exclusive submaps and the steps of a
// single-symbol change.
#pragma once

#include "qzwapirecords.h"
#include "qzwmapinfo.h"
#include "qzwtypes.h"

class App;
class AppInfo;
class Map;
class MapObject;
class MapSymbol;
class Submap;

namespace mapreq {

// The requester's name for traces; "<UNKNOWN>" without application.
const char* requesterName(AppInfo* info);

// Ids travel as unsigned long but the map counts in 32 bits: a value that does
// not fit names nothing (never the element its low bits happen to name).
MapSymbol* findSymbol(Map* map, unsigned long id);
Submap* findSubmap(Map* map, unsigned long id);
MapObject* findObject(Map* map, unsigned long id);

// The rule of exclusive submaps for changing or adding a symbol: the symbol
// (or, without one, the submap) must be there and the submap must let the
// application in.
bool mayChange(MapSymbol* symbol, App* app);

// The texts and trace numbers of one single-symbol change request; the
// failure text takes the error's text for its %s.
struct SymbolChangeTexts {
    int notOpenNumber;
    const char* notOpen;
    int notFoundNumber;
    const char* notFound;
    int notIconNumber;
    const char* notIcon;  // null: connections may be changed too
    int deniedNumber;
    const char* denied;
    int failedNumber;
    const char* failed;
};

// The symbol a single-symbol change may change: the request's map, open
// read-write, with the symbol (an icon where asked), which the application
// may change. Null with the error set (91, 92, 141, 150, 108) and traced.
MapSymbol* symbolToChange(AppInfo* info, const QZwMapInfo* map, unsigned long symbolId, const SymbolChangeTexts& texts);
// The change refused: its failure traced with the error's text; -1.
int changeFailed(const SymbolChangeTexts& texts);

}  // namespace mapreq
