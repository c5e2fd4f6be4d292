/*
 * Holds the application's shared state, its modal message box, its fatal exit and the wiring of
 * its event handlers. Code that cannot go on ends in exitWithMessage, which uses the globals here
 * to undo what was put on the map. registerCallbacks builds one context and hands it to every
 * handler but the one for opening submaps, which gets the index.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "fault_app.h"
#include "fault_search.h"
#include "fault_update.h"
#include "qzwdb.h"

extern char** environ;

QZwSubmapId faultSubmapId = 0;
zrInfoStructIndex** globalTree = nullptr;
const QZwMapInfo* faultMap = nullptr;
char errBuffer[1024];

void showMessage(const char* text) {
    char program[] = "/usr/QZ/bin/qzxnote";
    char* words = const_cast<char*>(text != nullptr ? text : "");
    char* argv[] = {program, words, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        // Without the box the text still reaches the operator's terminal.
        fprintf(stderr, "%s\n", words);
        return;
    }
    int status = 0;
    // A signal can interrupt the wait while the box is still up, so EINTR waits again; any other
    // failure ends the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

const char* lastMapError() {
    const char* text = QZwErrorMsg(QZwError());
    return text != nullptr ? text : "";
}

void exitWithMessage(const char* text, const QZwMapInfo* map) {
    // The box comes first, so the copies and the submap stay on the map until the operator
    // dismisses it. The deletions need the open session and therefore precede QZwDone.
    showMessage(text);
    if (globalTree != nullptr && *globalTree != nullptr) deleteAllCopies(*globalTree);
    if (faultSubmapId != 0) QZwDeleteSubmap(map != nullptr ? map : faultMap, faultSubmapId);
    QZwDone();
    exit(1);
}

void exitSymbolFailure(const QZwMapInfo* map, const char* symbolType) {
    snprintf(errBuffer, sizeof errBuffer, "openSubmapCB: %s (symtype = %s)", lastMapError(),
             symbolType != nullptr ? symbolType : "");
    exitWithMessage(errBuffer, map);
}

bool isCriteriaStatus(const submapContext* ctx, int status) {
    for (int32_t i = 0; i < ctx->statusCount; ++i)
        if (ctx->statusValues[i] == status) return true;
    return false;
}

submapContext* registerCallbacks(const QZwMapInfo* map, zrInfoStructIndex* index, QZwSubmapId submap,
                                 const int32_t* statusValues, int32_t statusCount, int32_t updateDynamically,
                                 int32_t displayed) {
    // The handlers keep this pointer, so the context must outlive this call, and so must the
    // caller's statusValues array.
    auto* ctx = new submapContext;
    ctx->submapId = submap;
    ctx->statusValues = statusValues;
    ctx->statusCount = statusCount;
    ctx->index = index;
    ctx->updateDynamically = updateDynamically;
    ctx->displayed = displayed;
    struct Registration {
        int event;
        QZwCallbackProc proc;
        void* data;
    };
    // Each handler casts its data pointer back unchecked, so the pairing matters: openSubmapCB
    // expects the index.
    const Registration registrations[] = {
        {29, reinterpret_cast<QZwCallbackProc>(openSubmapCB), index},
        {31, reinterpret_cast<QZwCallbackProc>(closeSubmapCB), ctx},
        {16, reinterpret_cast<QZwCallbackProc>(deleteSubmapCB), ctx},
        {4, reinterpret_cast<QZwCallbackProc>(mapCloseCB), ctx},
        {26, reinterpret_cast<QZwCallbackProc>(statusChangeCB), ctx},
        {27, reinterpret_cast<QZwCallbackProc>(statusChangeCB), ctx},
        {15, reinterpret_cast<QZwCallbackProc>(deleteObjectCB), ctx},
        {25, reinterpret_cast<QZwCallbackProc>(symbolStatusCB), ctx},
    };
    for (const Registration& r : registrations)
        if (QZwAddCallback(r.event, nullptr, r.proc, r.data) < 0) exitWithMessage(lastMapError(), map);
    return ctx;
}
