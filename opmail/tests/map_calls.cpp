// A map tool built on opmail's map calls, for the tests: it shows a small
// window of its own and then does what its argument says, writing what it
// saw, one line each, to the report file (argument 2):
//
//   exit-box            the exit box with a text of its own
//   internal TEXT       the internal-error box with that text ("-": none)
//   map-error CODE      the map library's error handler with that code
//   map-error-twice     the handler with code 9, and again while its box is up
//   session             joins the map's session with an action procedure:
//                       the map's menu items (see opmail_map_calls.reg) run
//                       the name, highlight and field calls on the operator's
//                       selection and report them
//
// Every end runs the exit procedure, which reports "exit procedure N".
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/Label.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MapConnection.h"
#include "qzstr.h"
#include "qzwdb.h"

Widget mainShell = nullptr;

// Under the sanitizers: what X, Xt and Motif keep for the life of the
// process is not ours, as in opmail itself.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libXt.so\n"
           "leak:libXm.so\n";
}

namespace {

FILE* report = nullptr;

void say(const std::string& line) {
    fprintf(report, "%s\n", line.c_str());
    fflush(report);
}

void exitProcedure(int status) { say("exit procedure " + std::to_string(status)); }

void secondCall(XtPointer, XtIntervalId*) {
    say("second call");
    mapErrorHandler(exitProcedure, 9, "MapCalls.cpp", 8);
}

std::string joined(int count, char** names, const char* between) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? between : "") + std::string(names[i] ? names[i] : "(null)");
    return out;
}

// The operator's menu choices on the map, each with the objects selected.
void action(void*, const char* name, const char*, QZwObjectIdList* selection, int argc, char** argv) {
    const std::string what = name != nullptr ? name : "";
    if (what == "CallsNames") {
        int count = -1;
        char** names = nullptr;
        const int rc = getSelectionNames(selection, nullptr, &count, &names);
        say("names " + std::to_string(rc) + " " + std::to_string(count) + " " + joined(count, names, ","));
        _QZfreeArgv(count, names);
        std::string walk;
        for (char* n = firstSelectionName(nullptr, nullptr); n != nullptr; n = nextSelectionName()) {
            walk += (walk.empty() ? "" : ",") + std::string(n);
            free(n);
        }
        say("walk " + walk);
    } else if (what == "CallsHighlight" || what == "CallsHighlightNone") {
        // The names the item's arguments give, the selection's first.
        say("highlight " + std::to_string(highlightObjectsByName(nullptr, argc, argv, 1)));
    } else if (what == "CallsFields") {
        std::string names = joined(argc, argv, "|");
        char** list = static_cast<char**>(calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
        for (int i = 0; i < argc; ++i) list[i] = argv[i];
        QZwFieldBindList* bound = fieldNamesToBindList(list);
        free(list);
        if (bound == nullptr) {
            say("fields none");
            return;
        }
        std::string ids;
        for (int i = 0; i < bound->count; ++i) ids += (i ? "," : "") + std::to_string(bound->fields[i].field_id);
        char** back = fieldIdsToNames(bound);
        int n = 0;
        while (back != nullptr && back[n] != nullptr) ++n;
        say("fields " + ids + " " + (back != nullptr ? joined(n, back, "|") : "(none)"));
        _QZfreeArgv(n, back);
        free(bound->fields);
        free(bound);
    } else if (what == "CallsEnd") {
        showExitDialog(exitProcedure, "The calls end: %s.\n", "chosen from the map");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: opmail_map_calls MODE REPORT [ARG]\n", stderr);
        return 2;
    }
    const std::string mode = argv[1];
    report = fopen(argv[2], "a");
    if (report == nullptr) return 2;
    XtAppContext app = nullptr;
    int xargc = 1;
    mainShell = XtVaOpenApplication(&app, "MapCalls", nullptr, 0, &xargc, argv, nullptr, applicationShellWidgetClass,
                                    XtNtitle, "Mail Calls", XtNwidth, 240, XtNheight, 80, nullptr);
    XtVaCreateManagedWidget("calls", xmLabelWidgetClass, mainShell, nullptr);
    XtRealizeWidget(mainShell);
    if (mode == "session") {
        const int rc = connectToMap(argv[0], nullptr, exitProcedure, action);
        say("connected " + std::to_string(rc));
        if (rc != 0) return 1;
        QZwXtAppMainLoop(app);
        return 0;
    }
    say("ready");
    if (mode == "exit-box") showExitDialog(exitProcedure, "The calls end: %s.\n", "asked");
    if (mode == "internal")
        internalError(exitProcedure, argc > 3 && strcmp(argv[3], "-") != 0 ? argv[3] : nullptr, "FileOps.cpp", 42);
    if (mode == "map-error") mapErrorHandler(exitProcedure, argc > 3 ? atoi(argv[3]) : 0, "MapCalls.cpp", 7);
    if (mode == "map-error-twice") {
        XtAppAddTimeOut(app, 0, secondCall, nullptr);
        mapErrorHandler(exitProcedure, 9, "MapCalls.cpp", 7);
    }
    return 2;
}
