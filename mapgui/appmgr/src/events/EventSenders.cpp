// One sender per event kind. Each builds the event's message for one
// application and puts it on the application's connections; the current
// map's info, where the kind carries it, is made here and freed here, and
// every value passed in stays the caller's (the message copies what it is
// given).
#include "appmgr/Command.h"
#include "appmgr/Events.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"

namespace {

// Ends the recursion of the template below once no value is left. It has to stand before the
// template, or the last step, called with the message alone, would not find it.
inline bool addAll(_QZwMsg&) { return true; }

// Appends the values in argument order, one per step. The first one setParameter refuses with a
// negative result stops the recursion, and the false passes up unchanged, so a half-filled message
// can be told from a complete one.
template <class P, class... Rest>
bool addAll(_QZwMsg& message, P first, Rest... rest) {
    if (message.setParameter(first, dynamicParm) < 0) return false;
    return addAll(message, rest...);
}

// Where the event carries the current map's info first.
enum MapInfoUse { noCurrentMap, withCurrentMap };

// Shared body of the senders: the current map's info first, if asked for, then the parameters in
// the order given. Being a template, it hands each value to setParameter in its own type. It
// returns nothing, so a caller does not learn that an event was dropped.
template <class... P>
void sendEvent(App* app, int kind, MapInfoUse use, P... parameters) {
    // No command, no process that could be connected: nothing is built.
    if (app->commandTable() == nullptr || app->commandTable()->size() == 0) return;
    // Built once per application; sendToInstances puts this same message on each connected
    // channel.
    _QZwMsg message(kind);
    QZwMapInfo* current = nullptr;
    if (use == withCurrentMap) {
        // Either the atlas or its map may be missing; both cases leave the info null and end in
        // the return below.
        Map* map = atlas != nullptr ? atlas->map() : nullptr;
        current = map != nullptr ? map->createMapInfo() : nullptr;
        // Such kinds only go out while a map is current.
        if (current == nullptr) return;
        // This return bypasses the free at the end of the function, so the info has to be freed
        // here as well.
        if (message.setParameter(static_cast<const QZwMapInfo*>(current), dynamicParm) < 0) {
            QZwFreeMapInfo(current);
            return;
        }
    }
    // Only a complete message goes out; after a refused value the event is dropped and just the
    // clean-up is left.
    if (addAll(message, parameters...)) app->sendToInstances(&message);
    QZwFreeMapInfo(current);
}

}  // namespace

// Has no values of its own: the message holds the current map's info alone.
void App::sendSelectListChange() { sendEvent(this, qzwSelectListChange, withCurrentMap); }

// The map is named by the caller, so the event does not depend on what atlas->map() returns at
// this moment.
void App::sendMapOpen(QZwMapInfo* map, QZwFieldBindList* configValues) {
    sendEvent(this, qzwMapOpen, noCurrentMap, map, configValues);
}

// Applications answer through qzwAckMapClose, which compares their map with atlas->map(). The
// closing map must therefore stay the current one until the answers are in, or they are refused
// with error 91.
void App::sendMapClose(QZwMapInfo* map, long closeTime) { sendEvent(this, qzwMapClose, noCurrentMap, map, closeTime); }

void App::sendQueryAppConfig(QZwMapInfo* map, QZwFieldBindList* values) {
    sendEvent(this, qzwQueryAppConfig, noCurrentMap, map, values);
}

void App::sendConfirmAppConfig(QZwMapInfo* map, QZwFieldBindList* values) {
    sendEvent(this, qzwConfirmAppConfig, noCurrentMap, map, values);
}

void App::sendQueryDescribe(QZwObjectInfo* object, QZwFieldBindList* values) {
    sendEvent(this, qzwQueryDescribe, withCurrentMap, object, values);
}

void App::sendConfirmDescribe(QZwObjectInfo* object, QZwFieldBindList* values) {
    sendEvent(this, qzwConfirmDescribe, withCurrentMap, object, values);
}

// Four values travel in this order: current map, submap, capabilities, values. The last two have
// the same type, so swapping them would still compile.
void App::sendQueryAddSymbol(QZwSubmapInfo* submap, QZwFieldBindList* capabilities, QZwFieldBindList* values) {
    sendEvent(this, qzwQueryAddSymbol, withCurrentMap, submap, capabilities, values);
}

void App::sendConfirmAddSymbol(QZwSymbolInfo* symbol, QZwFieldBindList* capabilities, QZwFieldBindList* values) {
    sendEvent(this, qzwConfirmAddSymbol, withCurrentMap, symbol, capabilities, values);
}

// Six values travel, the current map first. The two ends share a type, as do the two lists, so
// only their position tells them apart.
void App::sendQueryConnectSymbols(QZwSubmapInfo* submap, QZwObjectInfo* end1, QZwObjectInfo* end2,
                                  QZwFieldBindList* capabilities, QZwFieldBindList* values) {
    sendEvent(this, qzwQueryConnectSymbols, withCurrentMap, submap, end1, end2, capabilities, values);
}

// Same layout as the query above, except that the connection symbol takes the place of the submap.
void App::sendConfirmConnectSymbols(QZwSymbolInfo* connection, QZwObjectInfo* end1, QZwObjectInfo* end2,
                                    QZwFieldBindList* capabilities, QZwFieldBindList* values) {
    sendEvent(this, qzwConfirmConnectSymbols, withCurrentMap, connection, end1, end2, capabilities, values);
}

// Takes a verify list, whereas the confirmation below takes a plain symbol list; the two are
// different record types.
void App::sendQueryDeleteSymbols(QZwSymbolVerifyList* symbols) {
    sendEvent(this, qzwQueryDeleteSymbols, withCurrentMap, symbols);
}

// One event covers the whole list: three deleted symbols make one message, not three.
void App::sendConfirmDeleteSymbols(QZwSymbolList* symbols) {
    sendEvent(this, qzwConfirmDeleteSymbols, withCurrentMap, symbols);
}

void App::sendConfirmDeleteObjects(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmDeleteObjects, withCurrentMap, objects);
}

void App::sendConfirmDeleteSubmaps(QZwSubmapList* submaps) {
    sendEvent(this, qzwConfirmDeleteSubmaps, withCurrentMap, submaps);
}

void App::sendConfirmCreateSymbols(QZwSymbolList* symbols) {
    sendEvent(this, qzwConfirmCreateSymbols, withCurrentMap, symbols);
}

void App::sendConfirmCreateObjects(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmCreateObjects, withCurrentMap, objects);
}

void App::sendConfirmCreateSubmaps(QZwSubmapList* submaps) {
    sendEvent(this, qzwConfirmCreateSubmaps, withCurrentMap, submaps);
}

void App::sendConfirmMoveSymbol(QZwSymbolInfo* symbol) {
    sendEvent(this, qzwConfirmMoveSymbol, withCurrentMap, symbol);
}

void App::sendConfirmManageObjects(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmManageObjects, withCurrentMap, objects);
}

void App::sendConfirmUnmanageObjects(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmUnmanageObjects, withCurrentMap, objects);
}

void App::sendConfirmHideSymbols(QZwSymbolList* symbols) {
    sendEvent(this, qzwConfirmHideSymbols, withCurrentMap, symbols);
}

void App::sendConfirmUnhideSymbols(QZwSymbolList* symbols) {
    sendEvent(this, qzwConfirmUnhideSymbols, withCurrentMap, symbols);
}

void App::sendConfirmSymbolStatus(QZwSymbolList* symbols) {
    sendEvent(this, qzwConfirmSymbolStatus, withCurrentMap, symbols);
}

// This sender and the compound one below carry the same kind of list; only the event kind tells
// the receiver which status is meant.
void App::sendConfirmObjectStatus(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmObjectStatus, withCurrentMap, objects);
}

void App::sendConfirmCompoundStatus(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmCompoundStatus, withCurrentMap, objects);
}

void App::sendConfirmCapabilityChange(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmCapabilityChange, withCurrentMap, objects);
}

void App::sendUserSubmapCreate(QZwSymbolInfo* symbol, QZwSubmapInfo* submap) {
    sendEvent(this, qzwUserSubmapCreate, withCurrentMap, symbol, submap);
}

void App::sendSubmapOpen(QZwSubmapInfo* submap) { sendEvent(this, qzwSubmapOpen, withCurrentMap, submap); }

// Has to be sent while the map is still current; once atlas->map() is null the event is dropped
// silently.
void App::sendSubmapClose(QZwSubmapInfo* submap) { sendEvent(this, qzwSubmapClose, withCurrentMap, submap); }

// Three of the four infos are symbols of one type, so the order meta symbol, first end, second end
// is all that distinguishes them.
void App::sendConfirmCreateMetaConnection(QZwSubmapInfo* metaSubmap, QZwSymbolInfo* metaSymbol, QZwSymbolInfo* end1,
                                          QZwSymbolInfo* end2) {
    sendEvent(this, qzwConfirmCreateMetaConnection, withCurrentMap, metaSubmap, metaSymbol, end1, end2);
}

void App::sendConfirmAcknowledgeObjects(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmAcknowledgeObjects, withCurrentMap, objects);
}

void App::sendConfirmUnacknowledgeObjects(QZwObjectList* objects) {
    sendEvent(this, qzwConfirmUnacknowledgeObjects, withCurrentMap, objects);
}

void App::sendConfirmExplodeObject(QZwObjectInfo* object) {
    sendEvent(this, qzwConfirmExplodeObject, withCurrentMap, object);
}

// Both maps are named by the caller, the source before the copy; they share a type, so the order
// matters.
void App::sendMapCopy(QZwMapInfo* copied, QZwMapInfo* created, QZwObjectIdList* duplicated) {
    sendEvent(this, qzwMapCopy, noCurrentMap, copied, created, duplicated);
}

// Uses the caller's record of the map and looks nothing up, so the deleted map need not be in the
// atlas any more.
void App::sendMapDelete(QZwMapInfo* deleted, QZwObjectIdList* removed) {
    sendEvent(this, qzwMapDelete, noCurrentMap, deleted, removed);
}

void App::sendQueryDeleteSubmap(QZwSubmapInfo* submap) {
    sendEvent(this, qzwQueryDeleteSubmap, withCurrentMap, submap);
}

void App::sendSymbolNormalizeChange(QZwSymbolInfo* symbol, int translated) {
    sendEvent(this, qzwSymbolNormalizeChange, withCurrentMap, symbol, translated);
}

void App::sendSubmapAutoLayoutChange(QZwSubmapInfo* submap) {
    sendEvent(this, qzwSubmapAutoLayoutChange, withCurrentMap, submap);
}

// Not tied to a map, so it goes out with no map open too.
void App::sendAlertMessage(unsigned long alert, long sentAt, const char* appName, const char* text) {
    sendEvent(this, qzwAlertMessage, noCurrentMap, alert, sentAt, appName, text);
}

// Like the alert, it needs no current map; the three strings are told apart by position alone.
void App::sendHelpRequest(unsigned long kind, long sentAt, const char* appName, const char* helpPath,
                          const char* topic) {
    sendEvent(this, qzwHelpRequest, noCurrentMap, kind, sentAt, appName, helpPath, topic);
}
