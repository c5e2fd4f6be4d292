// Calls on registered applications, actions, registration contexts, menus,
// object menus and tools.
#include "client_calls.h"

using namespace qzwclient;

namespace {

typedef const char* Text;

// The answer carries the result, the kind and the text in that order, after the error code that
// transact has already read. Both outputs are reset before the request goes out, so a caller sees
// 0 and null after a failure. The text is read last, so no failing path here holds a copy that
// would have to be freed.
int functionAnswer(_APiMsg& m, int* type, char** arg) {
    if (type) *type = 0;
    if (arg) *arg = nullptr;
    std::unique_ptr<_APiMsg> a = transact(m);
    int result = -1, kind = 0;
    char* text = nullptr;
    if (!a || !next(*a, result) || !next(*a, kind) || !nextText(*a, text)) return -1;
    if (type) *type = kind;
    // nextText made this copy with strdup. It passes to the caller, who releases it with free; a
    // caller that gave no arg would leak it, so it is freed here.
    if (arg)
        *arg = text;
    else
        free(text);
    // An error code in the answer does not stop the reading: transact still returns the message
    // and leaves the code in _QZwError, and the result is passed on as it came.
    return result;
}

// The type goes out as the message id, and transact accepts an answer only under the same id, so
// the number must match the one the map program uses. If build fails, nothing is sent and the two
// outputs are not touched.
int firstFunction(int type, Text item, int* fnType, char** fnArg) {
    _APiMsg m(type);
    if (!build(m, item)) return -1;
    return functionAnswer(m, fnType, fnArg);
}

// The request carries no parameters: the item is named once, in the firstFunction call that starts
// the walk, and is not repeated here.
int nextFunction(int type, int* fnType, char** fnArg) {
    _APiMsg m(type);
    return functionAnswer(m, fnType, fnArg);
}

}  // namespace

extern "C" {

int QZwCreateApp(Text name, const QZwAppRegInfo* info) { return intCall(1070, name, info); }
int QZwSetApp(const QZwAppRegInfo* info) { return intCall(1080, info); }
QZwAppRegInfo* QZwGetApp(void) { return recordCall<QZwAppRegInfo>(1090); }
int QZwDeleteApp(Text name) { return intCall(1100, name); }
int QZwCreateAction(Text name, const QZwActionRegInfo* info) { return intCall(1320, name, info); }
int QZwSetAction(Text name, const QZwActionRegInfo* info) { return intCall(1330, name, info); }
QZwActionRegInfo* QZwGetAction(Text name) { return recordCall<QZwActionRegInfo>(1340, name); }
int QZwDeleteAction(Text name) { return intCall(1350, name); }
char* QZwGetFirstAction(void) { return textCall(1360); }
char* QZwGetNextAction(void) { return textCall(1370); }

int QZwCheckAction(Text app, Text action, const QZwObjectIdList* selection, const QZwMapInfo* map,
                   QZwSubmapId submap) {
    // Three outcomes come from two values. Result 0 with error 0 gives 1, error 32 gives 0, and
    // anything else, such as a reply timeout, gives -1. A result of 0 alone is not taken as a yes,
    // because the answer may still carry an error code.
    int r = intCall(615, app, action, selection, map, id(submap));
    if (r == 0 && _QZwError == 0) return 1;
    return _QZwError == 32 ? 0 : -1;  // 32: answered, it does not apply
}

int QZwDoAction(Text app, Text action, const QZwObjectIdList* selection, const QZwMapInfo* map,
                QZwSubmapId submap) {
    return intCall(620, app, action, selection, map, id(submap));
}

int QZwSetRegContext(Text app) { return intCall(1000, app); }
char* QZwGetRegContext(void) { return textCall(1010); }
int QZwRenameRegContext(Text oldName, Text newName) { return intCall(1020, oldName, newName); }
char* QZwGetFirstRegContext(Text parent) { return textCall(1030, parent); }
char* QZwGetNextRegContext(void) { return textCall(1040); }
int QZwLockRegUpdates(int blocking) { return intCall(1050, blocking); }
int QZwUnlockRegUpdates(void) { return intCall(1060); }
int QZwSaveRegUpdates(int writeFiles) { return intCall(1110, writeFiles); }
int QZwUndoRegUpdates(void) { return intCall(1120); }
int QZwSetMenuPathSeparator(Text separator) { return intCall(1130, separator); }
char* QZwGetMenuPathSeparator(void) { return textCall(1140); }

int QZwCreateMenu(Text menu) { return intCall(1150, menu); }
int QZwDeleteMenu(Text menu) { return intCall(1160, menu); }
char* QZwCreateMenuItem(const QZwMenuItemRegInfo* info) { return textCall(1200, info); }
int QZwSetMenuItem(Text item, const QZwMenuItemRegInfo* info) { return intCall(1210, item, info); }
QZwMenuItemRegInfo* QZwGetMenuItem(Text item) { return recordCall<QZwMenuItemRegInfo>(1220, item); }
int QZwDeleteMenuItem(Text item) { return intCall(1230, item); }
int QZwAddMenuItem(Text menu, Text item) { return intCall(1170, menu, item); }
int QZwRemoveMenuItem(Text menu, Text item) { return intCall(1180, menu, item); }
char* QZwFindMenuItem(Text path) { return textCall(1240, path); }
char* QZwGetMenuItemPath(Text item) { return textCall(1250, item); }
char* QZwGetMenuItemMenu(Text item) { return textCall(1190, item); }
// The menu, fnType and fnArg travel with this first call; QZwGetNextMenuItem sends no parameters
// and so cannot change them during the walk.
char* QZwGetFirstMenuItem(Text menu, int fnType, Text fnArg) { return textCall(1300, menu, fnType, fnArg); }
char* QZwGetNextMenuItem(void) { return textCall(1310); }
int QZwAddMenuItemFunction(Text item, int fnType, Text fnArg) { return intCall(1260, item, fnType, fnArg); }
int QZwRemoveMenuItemFunction(Text item, int fnType, Text fnArg) { return intCall(1270, item, fnType, fnArg); }
// Either output pointer may be null. A text stored through fnArg belongs to the caller and is
// released with free.
int QZwGetFirstMenuItemFunction(Text item, int* fnType, char** fnArg) {
    return firstFunction(1280, item, fnType, fnArg);
}
int QZwGetNextMenuItemFunction(int* fnType, char** fnArg) { return nextFunction(1290, fnType, fnArg); }

char* QZwCreateObjMenuItem(const QZwMenuItemRegInfo* info) { return textCall(1530, info); }
int QZwAddObjMenuItem(Text menu, Text item) { return intCall(1420, menu, item); }
int QZwRemoveObjMenuItem(Text menu, Text item) { return intCall(1440, menu, item); }
char* QZwFindObjMenuItem(Text path) { return textCall(1480, path); }
char* QZwGetFirstObjMenuItem(Text menu, int fnType, Text fnArg) { return textCall(1490, menu, fnType, fnArg); }
char* QZwGetNextObjMenuItem(void) { return textCall(1500); }
int QZwAddObjMenuItemFunction(Text item, int fnType, Text fnArg) { return intCall(1430, item, fnType, fnArg); }
int QZwRemoveObjMenuItemFunction(Text item, int fnType, Text fnArg) {
    return intCall(1450, item, fnType, fnArg);
}
// Object menus have their own pair of types, 1510 and 1520, so transact cannot take a late answer
// from the 1280 and 1290 walk for one of these.
int QZwGetFirstObjMenuItemFunction(Text item, int* fnType, char** fnArg) {
    return firstFunction(1510, item, fnType, fnArg);
}
int QZwGetNextObjMenuItemFunction(int* fnType, char** fnArg) { return nextFunction(1520, fnType, fnArg); }

int QZwAddToolPalItem(const QZwToolPalRegInfo* info) { return intCall(1460, info); }
int QZwRemoveToolPalItem(Text tool) { return intCall(1470, tool); }

}  // extern "C"
