// What the request handlers of the open map share: finding the map a request
// names, its symbols and submaps by the ids applications send, the
// permission rule of exclusive submaps, item-by-item answer lists, the
// failure traces, and the records a message function received and must give
// back.
#pragma once

#include <stdlib.h>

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

// Trace classes of the request handlers.
enum : unsigned int { traceFailure = 0x2000000u, traceAnnounce = 0x8000000u };

// One trace record of the handlers' catalogue set. The format comes from
// tables as often as from literals, so it is not checked here.
void trace(int number, const char* format, ...);
void traceAs(unsigned int traceClass, int number, const char* format, ...);

// The atlas's current map when it is open; null otherwise.
Map* openMap();
// The open map when the request's map info names it (its creation time).
Map* requestMap(const QZwMapInfo* info);

// The application of the connection, null without one.
App* requester(AppInfo* info);
// Its name for traces; "<UNKNOWN>" without application.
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

// A new answer list of `count` entries, all {0, 0}, result 0 (malloc, as the
// client library frees it). Null when the record cannot be made; a list with
// count 0, result -1 and error 3 set when only the entries cannot.
QZwErrorList* newErrorList(int count);
// Every entry {error, 0}, result -1.
void failAll(QZwErrorList* list, int error);
// Entry i fails with error; the first failure of the list is remembered.
void failEntry(QZwErrorList* list, int i, int error, int* firstError);

// A record a message function read from the request: released when the
// function returns, with or without an answer.
template <class T>
class Received {
public:
    explicit Received(void (*release)(T*)) : release_(release) {}
    ~Received() {
        if (value != nullptr) release_(value);
    }
    Received(const Received&) = delete;
    Received& operator=(const Received&) = delete;
    T* value = nullptr;

private:
    void (*release_)(T*);
};

// For records without a free call of their own.
template <class T>
void freeRecord(T* record) {
    free(record);
}

}  // namespace mapreq
