// The frame of the failing-resources application shared by its search and
// its event handlers: the context each handler gets, the process-wide state,
// the message box and the fatal-error exit.
#pragma once

#include <cstdint>

#include "fault_options.h"
#include "qzwapi.h"
#include "zr_info_index.h"

struct submapContext {
    uint32_t submapId = 0;
    const int32_t* statusValues = nullptr;   // the options' array, not a copy
    int32_t statusCount = 0;
    zrInfoStructIndex* index = nullptr;
    int32_t updateDynamically = 0;
    int32_t inStatusChange = 0;   // set only while statusChangeCB hands one entry to deleteObjectCB
    int32_t displayed = 0;
};

// The failing-resources submap, 0 until it exists.
extern QZwSubmapId faultSubmapId;
// Where main keeps the index; that place holds null until the index exists.
extern zrInfoStructIndex** globalTree;
// The open map, for the fatal-error exit of code that was handed none.
extern const QZwMapInfo* faultMap;
extern char errBuffer[1024];

// Shows the text in qzxnote and waits until the operator dismisses it; no
// map event is handled meanwhile.
void showMessage(const char* text);
// The map library's text for its last error.
const char* lastMapError();
// Shows the text, deletes every copy and the failing-resources submap, ends
// the session and exits 1.
[[noreturn]] void exitWithMessage(const char* text, const QZwMapInfo* map);
// Formats "openSubmapCB: %s (symtype = %s)" into errBuffer and exits with it.
[[noreturn]] void exitSymbolFailure(const QZwMapInfo* map, const char* symbolType);
// True when the status is one of the context's criteria.
bool isCriteriaStatus(const submapContext* ctx, int status);

// Builds the context and registers the handlers: the user-submap request
// with the index, then the submap, map, object and symbol status events
// with the context.
submapContext* registerCallbacks(const QZwMapInfo* map, zrInfoStructIndex* index, QZwSubmapId submap,
                                 const int32_t* statusValues, int32_t statusCount, int32_t updateDynamically,
                                 int32_t displayed);
