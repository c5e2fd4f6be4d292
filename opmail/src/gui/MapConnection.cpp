// The map program's session: joined when opmail was started from the map's
// menu, so that the end of the session ends opmail; alone it goes on. Beside
// it the calls a map tool needs round the session: the names of the map's
// selection, highlighting objects by name, field names and their bindings,
// and the end of the program with a modal box that the operator answers.
#include <X11/Shell.h>
#include <X11/Vendor.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MapConnection.h"
#include "OpmailGui.h"
#include "qzstr.h"
#include "qzwapi.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwsession.h"
#include "widgets/Dialogs.h"

namespace {

void (*endOfSession)(int) = nullptr;

void sessionEnded(void*, int, ...) {
    if (endOfSession) endOfSession(0);
}

// The selection being walked: the list, whether it is ours to free, the
// next position.
QZwObjectIdList* walked = nullptr;
bool walkedOwn = false;
int cursor = 0;

void dropWalked() {
    if (walked != nullptr && walkedOwn) QZwDbFreeObjectIdList(walked);
    walked = nullptr;
    walkedOwn = false;
    cursor = 0;
}

void (*exitProcedure)(int) = nullptr;
bool mapErrorSeen = false;

void exitDialogOkCB(Widget, XtPointer, XtPointer) { exitDialogOk(); }

// A null-ended array of the strings, which it takes over; null when memory
// runs short (the strings stay the caller's then).
char** copyVector(const std::vector<char*>& items) {
    auto** out = static_cast<char**>(calloc(items.size() + 1, sizeof(char*)));
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < items.size(); ++i) out[i] = items[i];
    return out;
}

void freeAll(std::vector<char*>* items) {
    for (char* s : *items) free(s);
    items->clear();
}

}  // namespace

bool toldUser = false;
bool tellUserModal = true;

int connectToMap(const char* program, void* clientData, void (*endProc)(int), QZwActionCallbackProc actionProc) {
    if (QZwInit() < 0) {
        int code = QZwError();
        if (code != 15) fprintf(stderr, "%s: Cannot connect to the QZ map.\n%s\n", program, QZwErrorMsg(code));
        return code ? code : -1;
    }
    if (endProc) {
        endOfSession = endProc;
        if (QZwAddCallback(1, nullptr, sessionEnded, clientData) < 0) {
            int code = QZwError();
            fprintf(stderr, "%s: Cannot add End Session callback to the QZ map.\n%s\n", program, QZwErrorMsg(code));
            QZwDone();
            return code ? code : -1;
        }
    }
    if (actionProc) {
        if (QZwAddActionCallback(nullptr, actionProc, clientData) < 0) {
            int code = QZwError();
            fprintf(stderr, "%s: Cannot add Action callback to the QZ map.\n%s\n", program, QZwErrorMsg(code));
            QZwDone();
            return code ? code : -1;
        }
    }
    return 0;
}

char* firstSelectionName(QZwObjectIdList* objects, const QZwMapInfo* map) {
    dropWalked();
    if (objects != nullptr) {
        walked = objects;
    } else {
        walked = QZwGetSelections(map, nullptr);
        walkedOwn = walked != nullptr;
    }
    return nextSelectionName();
}

char* nextSelectionName() {
    while (walked != nullptr && cursor < walked->count) {
        const QZwObjectId id = walked->object_ids[cursor++];
        char* name = QZwDbObjectIdToHostname(id);
        if (name == nullptr || *name == '\0') {
            free(name);
            name = QZwDbObjectIdToSelectionName(id);
        }
        // An object without either name is passed over rather than ending
        // the walk early.
        if (name != nullptr) return name;
    }
    dropWalked();
    return nullptr;
}

int getSelectionNames(QZwObjectIdList* objects, const QZwMapInfo* map, int* count, char*** names) {
    *count = 0;
    *names = nullptr;
    QZwObjectIdList* list = objects != nullptr ? objects : QZwGetSelections(map, nullptr);
    if (list == nullptr) return -1;
    const bool own = objects == nullptr;
    if (list->count <= 0) {
        if (own) QZwDbFreeObjectIdList(list);
        return 0;
    }
    std::vector<char*> found;
    for (char* name = firstSelectionName(list, map); name != nullptr; name = nextSelectionName()) {
        char* copy = strdup(name);
        free(name);
        if (copy == nullptr) {
            dropWalked();
            if (own) QZwDbFreeObjectIdList(list);
            freeAll(&found);
            return -1;
        }
        found.push_back(copy);
    }
    if (own) QZwDbFreeObjectIdList(list);
    if (found.empty()) return 0;
    char** out = copyVector(found);
    if (out == nullptr) {
        freeAll(&found);
        return -1;
    }
    *count = static_cast<int>(found.size());
    *names = out;
    return 0;
}

int highlightObjectsByName(const QZwMapInfo* map, int count, char** names, int clearFirst) {
    std::vector<QZwObjectId> ids;
    for (int i = 0; names != nullptr && i < count; ++i) {
        if (names[i] == nullptr) continue;
        QZwObjectId id = QZwDbHostnameToObjectId(names[i]);
        if (id == 0) id = QZwDbSelectionNameToObjectId(names[i]);
        if (id != 0) ids.push_back(id);
    }
    if (ids.empty()) return -1;
    QZwMapInfo* open = nullptr;
    if (map == nullptr) {
        open = QZwGetMapInfo();
        if (open == nullptr) return -1;
        map = open;
    }
    QZwObjectIdList list{static_cast<int>(ids.size()), ids.data()};
    const int rc = QZwHighlightObjects(map, &list, clearFirst);
    if (open != nullptr) QZwFreeMapInfo(open);
    return rc;
}

QZwFieldBindList* fieldNamesToBindList(char** names) {
    if (names == nullptr || names[0] == nullptr) return nullptr;
    int n = 0;
    while (names[n] != nullptr) ++n;
    auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (list == nullptr) return nullptr;
    list->fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(n), sizeof(QZwFieldBinding)));
    if (list->fields == nullptr) {
        free(list);
        return nullptr;
    }
    list->count = n;
    for (int i = 0; i < n; ++i) {
        const QZwFieldId id = QZwDbFieldNameToFieldId(names[i]);
        // A field the database does not know (error 62) stays as id 0; any
        // other failure spoils the whole list.
        if (id == 0 && QZwError() != 62) {
            free(list->fields);
            free(list);
            return nullptr;
        }
        list->fields[i].field_id = id;
        list->fields[i].field_val = nullptr;
    }
    return list;
}

char** fieldIdsToNames(const QZwFieldBindList* list) {
    if (list == nullptr || list->count < 0) return nullptr;
    auto** out = static_cast<char**>(calloc(static_cast<size_t>(list->count) + 1, sizeof(char*)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < list->count; ++i) {
        QZwFieldInfo* info = QZwDbGetFieldInfo(list->fields[i].field_id);
        if (info == nullptr) {
            if (QZwError() == 62) {
                out[i] = strdup("");
            } else {
                _QZfreeArgv(i, out);
                return nullptr;
            }
        } else {
            out[i] = strdup(info->field_name != nullptr ? info->field_name : "");
            QZwDbFreeFieldInfo(info);
        }
        if (out[i] == nullptr) {
            _QZfreeArgv(i, out);
            return nullptr;
        }
    }
    return out;
}

void mapErrorHandler(void (*exitProc)(int), int code, const char* file, int line) {
    if (mapErrorSeen) exit(1);
    mapErrorSeen = true;
    if (code != 3 && code != 6) {
        showExitDialog(exitProc,
                       _util_libMsg(1, 42,
                                    "INTERNAL ERROR at: %s:%d\nContact your Product Support Representative\n\nQZ "
                                    "Windows API Error: %d\n%s\n"),
                       file, line, code, QZwErrorMsg(code));
    }
    if (exitProc) exitProc(1);
    exit(1);
}

void showExitDialog(void (*exitProc)(int), const char* format, ...) {
    toldUser = true;
    exitProcedure = exitProc;
    char text[10240];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Widget top = toplevel != nullptr ? toplevel : mainShell;
    if (top == nullptr || !XtIsVendorShell(top)) {
        fputs(text, stderr);
        exit(1);
    }
    Arg args[2];
    int n = 0;
    XmString title = XmStringCreateLocalized(_util_libMsg(1, 14, "Error Exit"));
    XtSetArg(args[n], XmNdialogTitle, title), ++n;
    XtSetArg(args[n], XmNdialogStyle, tellUserModal ? XmDIALOG_PRIMARY_APPLICATION_MODAL : XmDIALOG_MODELESS), ++n;
    Widget box = CreateErrorDialog(top, "exitDialog", text, 1);
    XtSetValues(box, args, n);
    XmStringFree(title);
    XtAddCallback(box, XmNokCallback, exitDialogOkCB, nullptr);
    if (Widget help = XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON)) XtUnmanageChild(help);
    XtManageChild(box);
    // The box is the program's last word: the loop serves it until OK.
    QZwXtAppMainLoop(XtWidgetToApplicationContext(top));
    exit(1);
}

void exitDialogOk() {
    if (exitProcedure) exitProcedure(1);
    exit(1);
}

void internalError(void (*exitProc)(int), const char* text, const char* file, int line) {
    if (text == nullptr) text = "";
    showExitDialog(exitProc,
                   _util_libMsg(1, 55,
                                "INTERNAL ERROR at: %s:%d.\nContact your Product Support Representative.\n%s%s"),
                   file, line, text, *text != '\0' ? "\n" : "");
}
