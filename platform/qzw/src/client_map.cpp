// Calls on the open map: selections, highlights, management, alerts, map
// information, symbols, submaps, objects, configuration, verification
// answers and help.
#include "client_calls.h"

using namespace qzwclient;

namespace {

// Short names for the two pointer types that recur in the signatures below. They are plain
// aliases, so callers can pass ordinary const pointers.
typedef const char* Text;
typedef const QZwMapInfo* Map;

}  // namespace

extern "C" {

// The number is the type of the request, and the arguments after it become its parameters in the
// order written. That order is part of the protocol: swapping two arguments of the same type would
// still compile.
QZwObjectIdList* QZwGetSelections(Map map, Text action) { return recordCall<QZwObjectIdList>(300, map, action); }
int QZwHighlightObjects(Map map, const QZwObjectIdList* objects, int clearFirst) {
    return intCall(320, map, objects, clearFirst);
}
int QZwManageObjects(Map map, const QZwObjectIdList* objects) { return intCall(630, map, objects); }
int QZwUnmanageObjects(Map map, const QZwObjectIdList* objects) { return intCall(631, map, objects); }
// Alerts concern no particular map, so no map is sent.
int QZwAlertMsg(unsigned long alertNumber, Text text) { return intCall(15, alertNumber, text); }

QZwMapInfo* QZwGetMapInfo(void) { return recordCall<QZwMapInfo>(230); }
// Nothing is remembered between the begin and the end of a synchronization. Each is a request of
// its own, and pairing them is left to the caller.
int QZwBeginMapSync(Map map) { return intCall(25, map); }
int QZwEndMapSync(Map map) { return intCall(125, map); }
// Acknowledges the closing of a map, and counts a missing answer as success. closeTime has the
// type of the long that a map close event, kind 4, hands to its procedure.
int QZwAckMapClose(Map map, long closeTime) {
    int r = intCall(590, map, closeTime);
    // Only a timeout is forgiven: -1 with that code becomes 0, while a lost connection, for
    // example, still returns -1 with its own code.
    if (r < 0 && _QZwError == QZW_ERR_REPLY_TIMEOUT) {
        // The code is cleared along with the result, since a caller may test _QZwError instead of
        // the return value.
        _QZwError = 0;
        return 0;
    }
    return r;
}
// Submap and symbol ids go through id() before they are sent, whereas object and field ids are
// passed as they are. A new call has to keep to this, so that the parameter has the type the
// request expects.
int QZwClearBackgroundGraphic(Map map, QZwSubmapId submap) { return intCall(35, map, id(submap)); }
int QZwSetBackgroundGraphic(Map map, QZwSubmapId submap, Text file) { return intCall(445, map, id(submap), file); }
QZwSymbolTypeList* QZwListSymbolTypes(void) { return recordCall<QZwSymbolTypeList>(345); }
QZwFieldBindList* QZwListSymbolTypeCaps(Text type) { return recordCall<QZwFieldBindList>(335, type); }

QZwErrorList* QZwCreateSymbols(Map map, const QZwSymbolCreateList* symbols) {
    return recordCall<QZwErrorList>(70, map, symbols);
}
// Sends the same list as QZwCreateSymbols under a type of its own. The caller gets an int and no
// error list, so it does not learn which symbols failed.
int QZwCreateSymbolsNoReply(Map map, const QZwSymbolCreateList* symbols) { return postCall(71, map, symbols); }
int QZwDeleteSymbols(Map map, const QZwSymbolIdList* symbols) { return intCall(105, map, symbols); }
int QZwDeleteSymbolsNoReply(Map map, const QZwSymbolIdList* symbols) { return postCall(106, map, symbols); }

// The two ends are sent in the order given; nothing here sorts them.
QZwSymbolInfo* QZwGetConnSymbol(Map map, QZwSymbolId end1, QZwSymbolId end2) {
    return recordCall<QZwSymbolInfo>(205, map, id(end1), id(end2));
}
QZwSymbolInfo* QZwGetSymbolInfo(Map map, QZwSymbolId symbol) { return recordCall<QZwSymbolInfo>(310, map, id(symbol)); }
QZwSymbolList* QZwGetSymbolsByObject(Map map, QZwObjectId object) {
    return recordCall<QZwSymbolList>(315, map, object);
}
QZwSymbolList* QZwListSymbols(Map map, QZwSubmapId submap, unsigned long planes, Text app) {
    return recordCall<QZwSymbolList>(340, map, id(submap), planes, app);
}
// The same query as QZwListSymbols with the attributes added at the end, under a separate request
// type.
QZwSymbolList* QZwListSymbolsByAttributes(Map map, QZwSubmapId submap, unsigned long planes, Text app,
                                          unsigned int attributes) {
    return recordCall<QZwSymbolList>(341, map, id(submap), planes, app, attributes);
}
QZwErrorList* QZwSetStatusOnSymbols(Map map, const QZwSymbolStatusList* statuses) {
    return recordCall<QZwErrorList>(500, map, statuses);
}
int QZwSetStatusOnSymbolsNoReply(Map map, const QZwSymbolStatusList* statuses) {
    return postCall(501, map, statuses);
}
int QZwSetSymbolLabel(Map map, QZwSymbolId symbol, Text label) { return intCall(515, map, id(symbol), label); }
int QZwSetSymbolLabelNoReply(Map map, QZwSymbolId symbol, Text label) {
    return postCall(516, map, id(symbol), label);
}
// Posted without an answer although the name does not say so, and there is no form that waits. A
// result of 0 therefore does not show that the map program applied the state.
int QZwSetDisplayLabelState(Map map, QZwSymbolId symbol, int state) { return postCall(518, map, id(symbol), state); }
// No application is named in this request or in the one that clears it; only the map and the
// symbol are sent.
int QZwSetSymbolApp(Map map, QZwSymbolId symbol) { return intCall(520, map, id(symbol)); }
int QZwSetSymbolAppNoReply(Map map, QZwSymbolId symbol) { return postCall(521, map, id(symbol)); }
int QZwClearSymbolApp(Map map, QZwSymbolId symbol) { return intCall(522, map, id(symbol)); }
int QZwClearSymbolAppNoReply(Map map, QZwSymbolId symbol) { return postCall(523, map, id(symbol)); }
int QZwSetSymbolPosition(Map map, QZwSymbolId symbol, const QZwSymbolPosition* position) {
    return intCall(525, map, id(symbol), position);
}
int QZwSetSymbolPositionNoReply(Map map, QZwSymbolId symbol, const QZwSymbolPosition* position) {
    return postCall(526, map, id(symbol), position);
}
int QZwSetSymbolStatusSource(Map map, QZwSymbolId symbol, int source) {
    return intCall(530, map, id(symbol), source);
}
int QZwSetSymbolStatusSourceNoReply(Map map, QZwSymbolId symbol, int source) {
    return postCall(531, map, id(symbol), source);
}
int QZwSetSymbolType(Map map, QZwSymbolId symbol, Text type, unsigned int flags) {
    return intCall(535, map, id(symbol), type, flags);
}
int QZwSetSymbolTypeNoReply(Map map, QZwSymbolId symbol, Text type, unsigned int flags) {
    return postCall(536, map, id(symbol), type, flags);
}
// The behavior is followed by the application, the action and the target objects. The form without
// a reply takes the same parameters in the same order, so a change to one has to be made in both.
int QZwSetSymbolBehavior(Map map, QZwSymbolId symbol, int behavior, Text app, Text action,
                         const QZwObjectIdList* targets) {
    return intCall(485, map, id(symbol), behavior, app, action, targets);
}
int QZwSetSymbolBehaviorNoReply(Map map, QZwSymbolId symbol, int behavior, Text app, Text action,
                                const QZwObjectIdList* targets) {
    return postCall(486, map, id(symbol), behavior, app, action, targets);
}
int QZwSetSymbolTranslated(Map map, QZwSymbolId symbol, QZwFieldId field) {
    return intCall(632, map, id(symbol), field);
}
// One request serves for hiding and showing, with the direction carried in hide.
int QZwSetSymbolsVisibility(Map map, const QZwSymbolIdList* symbols, int hide) {
    return intCall(107, map, symbols, hide);
}

// Built by hand because its answer is an unsigned long id, neither an int result nor a record. 0
// is the failure value, so the usual test for a negative result does not work on it.
QZwSubmapId QZwCreateSubmap(Map map, QZwObjectId parent, int policy, int submapType, Text name, int layout,
                            unsigned int flags) {
    _APiMsg m(65);
    // A parameter that cannot be encoded ends the call before anything is sent.
    if (!build(m, map, parent, policy, submapType, name, layout, flags)) return 0;
    std::unique_ptr<_APiMsg> a = transact(m);
    unsigned long submap = 0;
    // Covers both a request that failed and an answer without a readable id. An error code that
    // came with the answer is in _QZwError and does not change the id returned.
    if (!a || !next(*a, submap)) return 0;
    return static_cast<QZwSubmapId>(submap);
}
QZwErrorList* QZwCreateSubmaps(Map map, const QZwSubmapCreateList* submaps) {
    return recordCall<QZwErrorList>(66, map, submaps);
}
int QZwCreateSubmapsNoReply(Map map, const QZwSubmapCreateList* submaps) { return postCall(67, map, submaps); }
int QZwDeleteSubmap(Map map, QZwSubmapId submap) { return intCall(100, map, id(submap)); }
int QZwDisplaySubmap(Map map, QZwSubmapId submap) { return intCall(115, map, id(submap)); }
QZwSubmapInfo* QZwGetSubmapInfo(Map map, QZwSubmapId submap) {
    return recordCall<QZwSubmapInfo>(305, map, id(submap));
}
// parents is a list of field bindings, not of object ids.
QZwSubmapList* QZwListSubmaps(Map map, Text app, int submapType, const QZwFieldBindList* parents) {
    return recordCall<QZwSubmapList>(330, map, app, submapType, parents);
}
int QZwSetSubmapName(Map map, QZwSubmapId submap, Text name) { return intCall(505, map, id(submap), name); }
int QZwSetSubmapNameNoReply(Map map, QZwSubmapId submap, Text name) {
    return postCall(506, map, id(submap), name);
}
// The submap comes before the symbol; both pass through id(), so a swap of the two results would
// not show in the request's parameter types.
int QZwAckUserSubmapCreate(Map map, QZwSubmapId submap, QZwSymbolId symbol) {
    return intCall(625, map, id(submap), id(symbol));
}
int QZwCloseSubmap(Map map, QZwSubmapId submap) { return intCall(80, map, id(submap)); }
int QZwCloseSubmapWindow(Map map, QZwSubmapId submap) { return intCall(81, map, id(submap)); }
// A failed call gives a negative result, which a plain truth test would take for yes. Callers
// should compare with 0 or 1.
int QZwIsSubmapDisplayed(Map map, QZwSubmapId submap) { return intCall(82, map, id(submap)); }

QZwObjectInfo* QZwGetObjectInfo(Map map, QZwObjectId object) { return recordCall<QZwObjectInfo>(290, map, object); }
QZwObjectList* QZwListObjectsOnMap(Map map, const QZwFieldBindList* filter) {
    return recordCall<QZwObjectList>(325, map, filter);
}
QZwErrorList* QZwSetStatusOnObjects(Map map, const QZwObjectStatusList* statuses) {
    return recordCall<QZwErrorList>(495, map, statuses);
}
int QZwSetStatusOnObjectsNoReply(Map map, const QZwObjectStatusList* statuses) {
    return postCall(496, map, statuses);
}
// Takes a list of objects, while QZwSetSymbolAckState takes a single symbol.
int QZwSetObjectAckState(Map map, const QZwObjectIdList* objects, int acknowledge) {
    return intCall(480, map, objects, acknowledge);
}
int QZwSetSymbolAckState(Map map, QZwSymbolId symbol, int acknowledge) {
    return intCall(510, map, id(symbol), acknowledge);
}
QZwFieldBindList* QZwGetAppConfigValues(Map map, Text app) { return recordCall<QZwFieldBindList>(165, map, app); }
// Unlike QZwGetAppConfigValues, this has no parameter for the application: the values are sent
// with the map alone.
int QZwSetAppConfigValues(Map map, const QZwFieldBindList* values) { return intCall(410, map, values); }
char* QZwGetAppName(void) { return textCall(180); }

// The verdict, the flag and the message follow the values in this order. QZwVerifyAppConfigChange
// and QZwVerifyDescribe have no appFlag, so their message directly follows the verdict.
int QZwVerifyAdd(Map map, const QZwFieldBindList* values, int verified, int appFlag, Text message) {
    return intCall(560, map, values, verified, appFlag, message);
}
int QZwVerifyAppConfigChange(Map map, const QZwFieldBindList* values, int verified, Text message) {
    return intCall(565, map, values, verified, message);
}
// Both end objects come before the values, in the order given.
int QZwVerifyConnect(Map map, const QZwObjectInfo* end1, const QZwObjectInfo* end2, const QZwFieldBindList* values,
                     int verified, int appFlag, Text message) {
    return intCall(570, map, end1, end2, values, verified, appFlag, message);
}
// Takes the same record type that an event of kind 13 delivers. The event's own list is released
// once its procedure returns, so an answer sent later needs a copy.
int QZwVerifyDeleteSymbols(Map map, const QZwSymbolVerifyList* verdicts) { return intCall(575, map, verdicts); }
int QZwVerifyDescribe(Map map, const QZwObjectInfo* object, const QZwFieldBindList* values, int verified,
                      Text message) {
    return intCall(585, map, object, values, verified, message);
}
// Like QZwAlertMsg, this needs no map.
int QZwShowHelp(unsigned long helpType, Text topic) { return intCall(540, helpType, topic); }

}  // extern "C"
