// The verification of entered values by one application: the query (event
// 7), its answer (request 585) or its time-out, whichever comes first.
#include "objdialogs/Describe.h"

#include <memory>

#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Xbase.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/FieldBinding.h"
#include "qzcat.h"
#include "qzwmaprecords.h"
#include "registration/App.h"
#include "registration/XTimer.h"

namespace {

constexpr int kDefaultQueryTimeout = 120;

// Seconds to wait for an answer; a resource that is not a positive number
// of seconds waits as long as the default.
unsigned int queryTimeout() {
    XbaseResources* resources = xbase != nullptr ? xbase->resources() : nullptr;
    int seconds = resources != nullptr ? resources->queryTimeout : kDefaultQueryTimeout;
    return static_cast<unsigned int>(seconds > 0 ? seconds : kDefaultQueryTimeout);
}

}  // namespace

int Describe::verify(App* app, FieldBindList* values) {
    MapObject* object = map != nullptr ? map->findMapObject(objectId) : nullptr;
    const char* refusal = nullptr;
    if (map != nullptr && map->isSnapshot())
        refusal = _qzwMsg(5, 297, "Can't do Verify on a snapshot.");
    else if (map != nullptr && map->isReadOnly())
        refusal = _qzwMsg(5, 298, "Can't do Verify on a read only map.");
    else if (readOnlySubmap)
        refusal = _qzwMsg(5, 299, "Can't do Verify on a read only submap.");
    else if (object == nullptr)
        refusal = _qzwMsg(5, 300, "Map object no longer exists.");
    if (refusal != nullptr || app == nullptr) {
        if (refusal != nullptr && dialog != nullptr) dialog->showError(refusal);
        return -1;
    }
    // One verification at a time: a new one replaces the pending one, whose
    // time-out must not fire into this description later.
    if (verifyTimer != nullptr && XTimer::xtimer != nullptr) XTimer::xtimer->remove(verifyTimer);
    verifyTimer = nullptr;
    verifyPending = true;
    QZwObjectInfo* info = object->createObjectInfo();
    QZwFieldBindList* list = values != nullptr ? values->toBindList() : nullptr;
    app->sendQueryDescribe(info, list);
    if (info != nullptr) QZwFreeObjectInfo(info);
    FieldBindList::freeBindList(list);
    object->flushFieldCache();
    if (XTimer::xtimer != nullptr) verifyTimer = XTimer::xtimer->add(queryTimeout(), verifyTimeout_CB, this);
    verifyApp = app;
    return 0;
}

void Describe::verifyResponse(App* app, QZwObjectId* objectId, QZwFieldBindList* values, int result,
                              const char* message) {
    // Verification is refused on snapshots: only the open map's
    // descriptions can be waiting.
    if (objectId == nullptr || map_table == nullptr) return;
    Describe* description = map_table->find(*objectId);
    if (description != nullptr) description->verifyReply(app, values, result, message);
}

void Describe::verifyReply(App* app, QZwFieldBindList* values, int result, const char* message) {
    // Late answers (after the time-out) and answers of applications that
    // were not asked change nothing.
    if (!verifyPending || app == nullptr || app != verifyApp) return;
    if (verifyTimer != nullptr && XTimer::xtimer != nullptr) XTimer::xtimer->remove(verifyTimer);
    verifyTimer = nullptr;
    AddDescribe* box = dialog;
    // Ended before the box sees the answer: the box may close (and end this
    // description) while it shows it.
    verifyDone(false);
    if (box == nullptr) return;
    auto answered = std::make_unique<FieldBindList>(values);
    box->verifyReply(app, answered.get(), message, result, 0);
}

void Describe::verifyDone(bool timedOut) {
    App* app = verifyApp;
    AddDescribe* box = dialog;
    verifyPending = false;
    verifyTimer = nullptr;
    verifyApp = nullptr;
    if (timedOut && box != nullptr) box->verifyReply(app, nullptr, _qzwMsg(5, 301, "Application didn't respond."), 0, 0);
}

void Describe::verifyTimeout_CB(XtPointer description, XtIntervalId* id) {
    auto* self = static_cast<Describe*>(description);
    // The record has fired: nothing is left to remove.
    self->verifyTimer = nullptr;
    XtIntervalId fired = id != nullptr ? *id : 0;
    self->verifyDone(true);
    if (XTimer::xtimer != nullptr) XTimer::xtimer->forget(fired);
}
