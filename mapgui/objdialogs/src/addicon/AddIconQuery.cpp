// The owner side of the verification during an add: the query to the chosen
// application, its answer or its time-out, handed to the description dialog.
#include <cstdlib>

#include "AddIconSupport.h"
#include "model/Submap.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/AddIcon.h"
#include "objdialogs/FieldBinding.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/XTimer.h"
#include "widgets/MainWin.h"

// Returns 0 once the query is on its way and -1 when there is no submap, no application or no
// submap information. Those checks come before the pending query is touched, so a refused call
// leaves an earlier query and its timer waiting.
int AddIcon::queryApplication(App* app, FieldBindList* capabilities, FieldBindList* entered) {
    Submap* submap = addWindow != nullptr ? addWindow->submap() : nullptr;
    if (submap == nullptr || app == nullptr) return -1;
    QZwSubmapInfo info{};
    if (submap->fillSubmapInfo(&info) < 0) return -1;
    // A query still pending gives way to the new one.
    if (queryTimer != nullptr) {
        if (XTimer::xtimer != nullptr) XTimer::xtimer->remove(queryTimer);
        queryTimer = nullptr;
    }
    QZwFieldBindList* capabilityList = capabilities != nullptr ? capabilities->capabilityBindList() : nullptr;
    QZwFieldBindList* enteredList = entered != nullptr ? entered->toBindList() : nullptr;
    // The palette that verifyReply passes answers to. It is set before the send, so an answer
    // finds its receiver from that moment on; endQuery clears it.
    verify = this;
    app->sendQueryAddSymbol(&info, capabilityList, enteredList);
    FieldBindList::freeBindList(capabilityList);
    FieldBindList::freeBindList(enteredList);
    QZwFreeSubmapInfoContents(&info);
    queriedApp = app;
    if (XTimer::xtimer != nullptr) queryTimer = XTimer::xtimer->add(addicon::queryTimeout(), queryTimeoutCB, this);
    return 0;
}

void AddIcon::verifyReply(App* app, QZwFieldBindList* values, int valid, int addSymbolApp, const char* message) {
    if (verify != nullptr) verify->queryReply(app, values, valid, addSymbolApp, message);
}

void AddIcon::queryReply(App* app, QZwFieldBindList* values, int valid, int addSymbolApp, const char* message) {
    // An answer from an application other than the one queried is dropped. After a time-out
    // queriedApp is null, so a late answer ends here too.
    if (app == nullptr || app != queriedApp) return;
    if (queryTimer != nullptr) {
        if (XTimer::xtimer != nullptr) XTimer::xtimer->remove(queryTimer);
        queryTimer = nullptr;
        if (describeDialog != nullptr) {
            // This list lives only until the call returns, so the dialog must take what it needs
            // from it inside verifyReply.
            FieldBindList answered(values);
            describeDialog->verifyReply(app, &answered, message, valid, addSymbolApp);
        }
    }
    endQuery(false);
}

void AddIcon::queryTimeoutCB(XtPointer palette, XtIntervalId* id) {
    auto* self = static_cast<AddIcon*>(palette);
    // The record goes with the forget below: nothing may remove it again.
    if (self != nullptr) self->queryTimer = nullptr;
    if (self != nullptr) self->endQuery(true);
    if (XTimer::xtimer != nullptr && id != nullptr) XTimer::xtimer->forget(*id);
}

// Clears the whole query state first and tells the dialog last, so the dialog meets no half-ended
// query when it is called. The application is kept in a local for that reason. A time-out reaches
// the dialog as an answer with no values and valid 0; any other end is silent here.
void AddIcon::endQuery(bool timedOut) {
    verify = nullptr;
    queryTimer = nullptr;
    App* app = queriedApp;
    queriedApp = nullptr;
    if (timedOut && describeDialog != nullptr)
        describeDialog->verifyReply(app, nullptr, addicon::text(181, "Application didn't respond"), 0, 0);
}
