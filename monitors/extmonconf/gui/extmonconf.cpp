// extmonconf: the window in which the operator sets up the open-monitor
// feeder applications: lists them, edits one's configuration, writes it and
// tells the running feeder, or sets the application up (the program's copy,
// its registration file, qzaddobj) and offers to start it; deletes one that
// is not running.
#include <X11/Intrinsic.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ToolkitOptions.h"
#include "WindowPlace.h"
#include "app_setup.h"
#include "conf_form.h"
#include "conf_window.h"
#include "extmon_msg.h"
#include "om_authorize.h"
#include "om_names.h"
#include "qzwapi.h"
#include "qzwsession.h"
#include "widgets/Help.h"

namespace {

// These are full paths, so PATH has no say in which command runs.
const char kQzstart[] = "/usr/QZ/bin/qzstart";
const char kQzaddobj[] = "/usr/QZ/bin/qzaddobj";
const char kQzdelobj[] = "/usr/QZ/bin/qzdelobj";

// Xt uses these when it finds no application defaults file, and the null ends the list. The dialog
// colours depend on the widget names given in ConfWindow::build, so renaming a box there loses its
// colour; messagebox3 has no entry and gets the general grey.
String kFallbacks[] = {
    const_cast<char*>("extmonconf*highlightOnEnter:true"),
    // The station's install makes the name an alias of the base fonts'
    // bold fixed font where the server has no font of its own by it.
    const_cast<char*>("*.fontList: courb12"),
    const_cast<char*>("*.foreground: black"),
    const_cast<char*>("*.background: grey"),
    const_cast<char*>("*messagebox.background: lightblue"),
    const_cast<char*>("*messagebox1.background: pink"),
    const_cast<char*>("*button1.labelString: Button 1"),
    nullptr,
};

// The state that the callbacks share. They ignore their client data and work on the one instance
// below, which trapsig also needs, as a signal handler receives no pointer of ours.
struct Program {
    XtAppContext app = nullptr;
    ConfWindow win;
    // Empty while no application is chosen; selected() tests for that.
    std::string cur_agent;
    // Set by save and read much later, by notify and startWatched, to decide whether the program
    // ends once its work is done. Apply sets it back to false.
    bool okPressed = false;
    // True from adding a name until it is saved, deleted or another one is picked from the list.
    // It makes loadConfValues take a missing file as a new application instead of an error.
    bool adding = false;
    // True once QZwInit has succeeded; end closes the session only then.
    bool mapSession = false;
    // The message area's text since the operator's last action.
    std::string msgs;
    // Zero until main has registered the signal with the toolkit; trapsig checks it before using
    // it.
    XtSignalId signalId = 0;
    // The process id of the start command being watched, -1 when there is none.
    pid_t startPid = -1;
};

Program prog;

// Does not return. Every orderly end after the window is open comes through here, so that the map
// session and the security context are closed before the exit.
void end(int status) {
    if (prog.mapSession) QZwDone();
    omEndSecurity();
    std::exit(status);
}

void show() { prog.win.setMessages(prog.msgs); }
void fresh() { prog.msgs.clear(); }

// A listing error is added to the messages, so the message area is redrawn after the list.
void refreshList() {
    std::vector<std::string> names = listApplications(EXTMON_CONF_DIR, &prog.msgs);
    prog.win.setList(names);
    show();
}

// The result of the load is not needed here: after a bad line, the values read before it are
// displayed together with the message that explains the stop.
void loadSelected() {
    ConfValues v;
    loadConfValues(prog.cur_agent, prog.adding, &v, &prog.msgs);
    prog.win.show(v);
    show();
}

// Returns at once. The event loop goes on running during the delay, which is what lets the last
// message be drawn.
void endSoon(unsigned long ms) {
    XtAppAddTimeOut(prog.app, ms, [](XtPointer, XtIntervalId*) { end(0); }, nullptr);
}

// Reached from save when the feeder is running, and from the timer in copyprog after a set-up.
// When no feeder answers, it asks whether to start one, and OK there leads to strtprog.
void notify() {
    switch (notifyFeeder(prog.cur_agent, &prog.msgs)) {
    case NotifyResult::NotRunning:
        show();
        prog.win.ask(prog.win.messagebox,
                     omMsg(57, "The (OM%s) program is not running. ", prog.cur_agent.c_str()) +
                         omMsg(46, "Do you want to issue the %s command to start it?", "qzstart") + "\n" +
                         omMsg(27, "(Note: you must be a root or authorized user!)"));
        return;
    case NotifyResult::Sent:
        show();
        // The feeder reads its file again in its own time: the program
        // stays a moment so that the operator sees the message.
        if (prog.okPressed) endSoon(2000);
        return;
    case NotifyResult::Failed: show(); return;
    }
}

bool selected() {
    if (!prog.cur_agent.empty()) return true;
    prog.msgs += omMsg(81, "No Application has been selected - please select or add one.\n");
    show();
    return false;
}

// OK and Apply share this path and differ in ok, which lets the program end after success. With
// the file written, a running feeder is notified at once. Otherwise the set-up question follows,
// whose OK runs copyprog, then notify, then possibly strtprog.
void save(bool ok) {
    fresh();
    if (!selected()) return;
    prog.okPressed = ok;
    // A refused value ends the chain here: the message names it, the fields keep what was typed,
    // and nothing is sent to the feeder.
    if (!saveConfValues(prog.cur_agent, prog.win.values(), &prog.msgs)) {
        show();
        return;
    }
    // The file exists from here on, so a later load must not treat the name as new.
    prog.adding = false;
    // After Apply the window stays in use, and an application saved for the first time has to
    // appear in the list.
    if (!ok) refreshList();
    show();
    if (feederRunning(prog.cur_agent)) {
        notify();
        return;
    }
    const std::string path = std::string(EXTMON_CONF_DIR) + "/" + prog.cur_agent;
    prog.win.ask(prog.win.messagebox3,
                 omMsg(61, "The configuration file (%s) has been updated or created.", path.c_str()) + "\n" +
                     omMsg(62, "Do you want to set up the executable and the LRF file for (OM%s)?",
                           prog.cur_agent.c_str()) +
                     "\n" + omMsg(27, "(Note: you must be a root or authorized user!)"));
}

// Looks for the page under the user's language, then under C: with LANG=de_DE, help/de_DE/ and
// then help/C/. An unset or empty LANG, or one with a slash in it, counts as C, since the value
// becomes part of a path.
bool helpInstalled(const char* topic) {
    const char* lang = std::getenv("LANG");
    for (std::string l : {std::string(lang && *lang && !std::strchr(lang, '/') ? lang : "C"), std::string("C")})
        if (access(("/usr/QZ/help/" + l + "/" + topic).c_str(), R_OK) == 0) return true;
    return false;
}

// The three pages: the window's, the start question's and the set-up
// question's.
void help(const char* topic) {
    // Tries again at each request while there is no session, so a map opened after this program
    // can still show the page.
    if (!prog.mapSession) prog.mapSession = QZwInit() >= 0;
    if (prog.mapSession) {
        if (QZwShowHelp(2, topic) < 0)
            prog.win.error(omFormat("QZwShowHelp error: %s\n", QZwErrorMsg(QZwError())) +
                           omMsg(83, "Help is not available at this time.\n"));
        return;
    }
    // Without the map the station's own viewer shows the same page.
    if (!helpInstalled(topic)) {
        prog.win.error(omMsg(83, "Help is not available at this time.\n"));
        return;
    }
    help_CB(prog.win.shell, const_cast<char*>(topic), nullptr);
}

void selagprog(Widget, XtPointer, XtPointer call) {
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    char* item = nullptr;
    // Leaves the current choice and messages untouched when the item yields no text. The text is
    // allocated by Motif and freed below, after it has been copied.
    if (!cb || !XmStringGetLtoR(cb->item, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &item) || !item) return;
    fresh();
    prog.cur_agent = item;
    XtFree(item);
    // A listed application should have its file, so if the file is missing now, the load reports
    // an error.
    prog.adding = false;
    prog.win.clearNewName();
    prog.win.setSelected(prog.cur_agent);
    loadSelected();
}

void addagprog(Widget, XtPointer, XtPointer) {
    fresh();
    std::string text = prog.win.newName();
    // One word: surrounding blanks are not part of it.
    size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
    // For two blanks, lan1 and one blank, a is 2 and b is 5, and the four characters between them
    // remain. Blanks alone give an empty word, which must not reach substr with a start of npos.
    std::string word = a == std::string::npos ? "" : text.substr(a, b - a + 1);
    // The name becomes a program name, file names and a start-up line: only
    // names safe in all of them.
    if (!omValidAppName(word)) {
        // Quotes the text as typed, blanks included. The application chosen before stays the
        // current one.
        prog.msgs += omMsg(80, "New application name (%s) is invalid or not specified\n", text.c_str());
        show();
        return;
    }
    prog.cur_agent = word;
    // Must be set before loadSelected, which passes it on. No file is created here; that waits for
    // a save.
    prog.adding = true;
    prog.win.setSelected(word);
    loadSelected();
}

void okprog(Widget, XtPointer, XtPointer) { save(true); }
void applyprog(Widget, XtPointer, XtPointer) { save(false); }

// Refuses while the feeder runs. The steps after that stop at the first failure, and the selection
// is dropped only when they have all succeeded.
void deleteprog(Widget, XtPointer, XtPointer) {
    fresh();
    if (!selected()) return;
    const std::string name = prog.cur_agent;
    if (feederRunning(name)) {
        prog.msgs += omMsg(82, "Application (%s) is running, cannot delete it at this time.\n", name.c_str());
        show();
        return;
    }
    bool ok = removeFile(std::string(EXTMON_CONF_DIR) + "/" + name, &prog.msgs) &&
              removeFile(appProgramPath(name), &prog.msgs);
    // Without a registration file there is nothing to unregister, as when the set-up question was
    // declined.
    if (ok && access(appLrfPath(name).c_str(), F_OK) == 0) {
        // qzdelobj is given the registration file itself, so the file is removed after the command
        // and kept if the command fails.
        const std::vector<std::string> argv = {kQzdelobj, appLrfPath(name)};
        int status = runAndWait(argv);
        if (status != 0) {
            prog.msgs += commandFailed(argv, status);
            ok = false;
        }
        ok = ok && removeFile(appLrfPath(name), &prog.msgs);
    }
    if (ok) {
        prog.win.clearFields();
        prog.msgs += omMsg(79, "(%s) has been deleted.\n", name.c_str());
        prog.cur_agent.clear();
        prog.adding = false;
    }
    // Needed after a failure too, because the configuration file may already be gone; this also
    // displays the messages.
    refreshList();
}

void cancelprog(Widget, XtPointer, XtPointer) { end(0); }
void helpprog(Widget, XtPointer, XtPointer) { help("Dialogs/extmonconf"); }
void msghprog(Widget, XtPointer, XtPointer) { help("Dialogs/qzstarthelp"); }
void msgh3prog(Widget, XtPointer, XtPointer) { help("Dialogs/setuphelp"); }

// Declared ahead because strtprog schedules it and it schedules itself.
void startWatched(XtPointer, XtIntervalId*);

void strtprog(Widget, XtPointer, XtPointer) {
    ConfWindow::hide(prog.win.messagebox);
    // For the application lan1 this runs qzstart OMlan1.
    const std::vector<std::string> argv = {kQzstart, "OM" + prog.cur_agent};
    prog.startPid = runInBackground(argv);
    if (prog.startPid < 0) {
        prog.msgs += commandFailed(argv, -1);
        show();
        return;
    }
    // The command is watched by a timer instead of being waited for, so the window keeps working
    // while it runs.
    XtAppAddTimeOut(prog.app, 200, startWatched, nullptr);
}

// The start command's end, looked at without holding the window.
void startWatched(XtPointer, XtIntervalId*) {
    int status = 0;
    pid_t done = waitpid(prog.startPid, &status, WNOHANG);
    // Zero means that the command is still running. An Xt timeout fires once, so it has to be set
    // again for the next look.
    if (done == 0) {
        XtAppAddTimeOut(prog.app, 200, startWatched, nullptr);
        return;
    }
    prog.startPid = -1;
    // A normal exit gives its own code, such as 3 for exit 3. A command ended by a signal, or a
    // failed waitpid, counts as -1 and is reported as a failure.
    int code = done < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) {
        prog.msgs += commandFailed({kQzstart, "OM" + prog.cur_agent}, code);
        show();
        return;
    }
    prog.msgs += omMsg(84, "QZSTART command has been issued to start the OM%s program.", prog.cur_agent.c_str());
    prog.msgs += "\n";
    show();
    if (prog.okPressed) endSoon(1000);
}

// The program copy comes first, then the registration file, then qzaddobj, which reads that file.
// A failure at one step skips the rest, and the start question is not reached.
void copyprog(Widget, XtPointer, XtPointer) {
    ConfWindow::hide(prog.win.messagebox3);
    const std::string name = prog.cur_agent;
    if (!copyFeederProgram(name, &prog.msgs) || !writeLrf(name, &prog.msgs)) {
        show();
        return;
    }
    const std::vector<std::string> argv = {kQzaddobj, appLrfPath(name)};
    int status = runAndWait(argv);
    if (status != 0) {
        // Not registered: the process manager could not start it.
        prog.msgs += commandFailed(argv, status);
        show();
        return;
    }
    prog.msgs += omMsg(78, "The executable and LRF file for (OM%s) program have been copied.\n", name.c_str());
    show();
    // The second's delay lets the event loop draw the message before notify checks the feeder and
    // perhaps opens the next question.
    XtAppAddTimeOut(prog.app, 1000, [](XtPointer, XtIntervalId*) { notify(); }, nullptr);
}

volatile sig_atomic_t caught = 0;

// Runs in signal context, so it only sets the flag and tells the toolkit. The cleanup in end runs
// later, from the event loop.
void trapsig(int) {
    caught = 1;
    if (prog.signalId) XtNoticeSignal(prog.signalId);
}

void EndSessionCB(void*, int kind, ...) {
    if (kind == 1) end(0);
}

void addButton(Widget w, XtCallbackProc cb) { XtAddCallback(w, XmNactivateCallback, cb, nullptr); }

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // No cleanup is needed on refusal, since omAuthorized has ended the security context itself;
    // the syntax error below has to do it.
    if (!omAuthorized("extmonconf")) return 1;
    // The toolkit's options only; anything else is refused before the
    // display is opened.
    if (!qzx::argumentsLeftByToolkit(argc, argv).empty()) {
        std::fputs(omFormat("Correct syntax: %s\n", argv[0]).c_str(), stderr);
        omEndSecurity();
        return 1;
    }
    signal(SIGINT, trapsig);
    signal(SIGTERM, trapsig);

    const std::string title = omMsg(30, "Extmon Configuration Program");
    Widget toplevel = XtVaOpenApplication(&prog.app, "Extmonconf", nullptr, 0, &argc, argv, kFallbacks,
                                          applicationShellWidgetClass, XmNtitle, title.c_str(), nullptr);
    prog.signalId = XtAppAddSignal(prog.app, [](XtPointer, XtSignalId*) { end(0); }, nullptr);
    // A signal that came while the display was being opened found no signalId and only set the
    // flag, so it is acted on here.
    if (caught) end(0);

    // The registration service must be up for the registrations made here.
    const std::vector<std::string> orsStart = {kQzstart, "QZORS_M"};
    // The result is kept until the window exists and is reported just before the first list. A
    // failure does not stop the program.
    int started = runAndWait(orsStart);

    ConfWindow& w = prog.win;
    w.build(toplevel);
    XtAddCallback(w.selectionlist, XmNsingleSelectionCallback, selagprog, nullptr);
    // ConfWindow has no member for this button, so it is found by the name that build gave it; the
    // two names must stay the same.
    addButton(XtNameToWidget(w.form1, "addnamebutton"), addagprog);
    addButton(w.okbutton, okprog);
    addButton(w.applybutton, applyprog);
    addButton(w.deletebutton, deleteprog);
    addButton(w.cancelbutton, cancelprog);
    addButton(w.helpbutton, helpprog);
    XtAddCallback(w.messagebox, XmNokCallback, strtprog, nullptr);
    XtAddCallback(w.messagebox, XmNhelpCallback, msghprog, nullptr);
    XtAddCallback(w.messagebox3, XmNokCallback, copyprog, nullptr);
    XtAddCallback(w.messagebox3, XmNhelpCallback, msgh3prog, nullptr);

    qzplace::placeEveryDialog(XtDisplay(toplevel));
    qzplace::placeOverMapOnFirstPopup(toplevel);
    XtRealizeWidget(toplevel);

    // Failure is no error: the program then runs the plain Xt loop, and help falls back on the
    // station's viewer.
    prog.mapSession = QZwInit() >= 0;
    if (prog.mapSession) QZwAddCallback(1, nullptr, EndSessionCB, nullptr);
    if (started != 0) prog.msgs += commandFailed(orsStart, started);
    refreshList();
    if (prog.mapSession) {
        QZwXtAppMainLoop(prog.app);
        end(0);
    }
    XtAppMainLoop(prog.app);
    return 0;
}
