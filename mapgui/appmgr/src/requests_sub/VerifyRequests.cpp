// The applications' answers to the map program's verification queries, each
// handed to the dialog or command that waits for it. The map info of an
// answer is not looked at: a dialog that no longer waits drops the answer.
#include "RequestSupport.h"
#include "appmgr/Requests.h"
#include "dialogs/MapDesc.h"
#include "objdialogs/AddConn.h"
#include "objdialogs/AddIcon.h"
#include "objdialogs/Describe.h"
#include "qzwmapinfo.h"
#include "registration/SymbolCommands.h"

using apireq::requester;

int qzwVerifyAdd(AppInfo* info, QZwMapInfo*, QZwFieldBindList* values, int verified, int claim,
                 const char* message) {
    _QZwError = 0;
    AddIcon::verifyReply(requester(info), values, verified, claim, message);
    return 0;
}

int qzwVerifyAppConfigChange(AppInfo* info, QZwMapInfo* map, QZwFieldBindList* values, int verified,
                             const char* message) {
    _QZwError = 0;
    configVerifyReply(requester(info), map, values, verified, message);
    return 0;
}

int qzwVerifyConnect(AppInfo* info, QZwMapInfo*, QZwObjectInfo*, QZwObjectInfo*, QZwFieldBindList* values,
                     int verified, int claim, const char* message) {
    _QZwError = 0;
    AddConn::verifyResponse(requester(info), values, verified, claim, message);
    return 0;
}

int qzwVerifyDeleteSymbols(AppInfo* info, QZwMapInfo*, QZwSymbolVerifyList* verdicts) {
    _QZwError = 0;
    // A missing list still counts as this application's answer: one with no
    // verdicts, so the command neither waits for it nor reads through null.
    QZwSymbolVerifyList none{0, nullptr};
    SymbolVerifyReply(requester(info), verdicts != nullptr ? verdicts : &none);
    return 0;
}

int qzwVerifyDescribe(AppInfo* info, QZwMapInfo*, QZwObjectInfo* object, QZwFieldBindList* values, int verified,
                      const char* message) {
    _QZwError = 0;
    // Without the object no description can be the one asked.
    if (object != nullptr) Describe::verifyResponse(requester(info), &object->object_id, values, verified, message);
    return 0;
}
