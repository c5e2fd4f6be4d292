// The process-wide handlers the entry installs: failed new, X protocol and
// connection errors, Xt warnings, the display shell at exit and the object
// database going away.
#include <cstdio>
#include <cstring>
#include <string>

#include "StartText.h"
#include "appmgr/ChildSignals.h"
#include "classes/DisplayShell.h"
#include "dialogs/MessageBoxes.h"
#include "model/Exit.h"
#include "model/Startup.h"
#include "qzwdb.h"
#include "registration/MenuBarManager.h"
#include "widgets/Qzmap.h"

namespace {
enum { badWindow = 3, badAlloc = 11, firstColourRequest = 78, lastColourRequest = 92, allocationFailed = 111 };
}

void newHandler() { outOfMemory(nullptr); }

// Each path returns 0, so the program goes on after a protocol error. A failed allocation outside
// the colour requests is only noted in qzwErrorTreat for other code to read: request 53 sets it to
// 111 and prints nothing, while request 84, inside 78 to 92, falls through and is logged and said
// like other errors.
int xErrorHandler(Display* display, XErrorEvent* event) {
    if (!event || event->error_code == badWindow) return 0;
    if (event->error_code == badAlloc &&
        (event->request_code < firstColourRequest || event->request_code > lastColourRequest)) {
        qzwErrorTreat = allocationFailed;
        return 0;
    }
    char text[1024] = {};
    if (display) XGetErrorText(display, event->error_code, text, sizeof text);
    std::string line = start::format("qzw: %s\n", text);
    start::log(start::logError, line);
    start::say(line);
    return 0;
}

int xIOErrorHandler(Display*) {
    killqzw(1);
    return 0;
}

void xtWarningHandler(String message) {
    if (!message || !*message) return;
    if (strstr(message, "non-existant passive grab") || strstr(message, "nonexistent passive grab")) return;
    start::log(start::logWarning, start::format("qzw: Xt Warning: %s\n", message));
    start::say(start::format(start::text(54, "qzw: Xt Warning: %s\n").c_str(), message));
}

// The global is cleared before the delete, so code the destructor reaches sees no shell instead of
// one half destroyed, and a second call deletes null, which does nothing.
void destroyDisplayShell() {
    DisplayShell* shell = _displayShellPtr;
    _displayShellPtr = nullptr;
    delete shell;
}

// A null message becomes an empty string. The dialog needs the menu manager, but fatalError is
// called with or without it.
void databaseShutdown() {
    const char* error = QZwErrorMsg(QZwError());
    std::string text = error ? error : "";
    if (menumgr) showErrorDialog(text.c_str(), nullptr);
    fatalError(nullptr, text.c_str());
}
