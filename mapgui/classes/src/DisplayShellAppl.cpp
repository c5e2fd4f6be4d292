// The display shell's side of embedded application windows: the registry of
// application shells by window, the registry of started processes, the two
// notices of the embedding channel, a main window's control desk made on
// demand, the letting go of application windows and the exit timer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "widgets/Dialogs.h"

namespace {

template <class T>
std::vector<T*> recordsOf(ObjectLst* list) {
    std::vector<T*> out;
    for (void* p : DisplayShell::elementsOf(list)) out.push_back(static_cast<T*>(p));
    return out;
}

ApplEntry* entryOfShell(ObjectLst* entries, const ApplShell* applShell) {
    for (ApplEntry* e : recordsOf<ApplEntry>(entries))
        if (e->applShell == applShell) return e;
    return nullptr;
}

ApplEntry* entryOfWindow(ObjectLst* entries, Window window) {
    for (ApplEntry* e : recordsOf<ApplEntry>(entries))
        if (e->window == window) return e;
    return nullptr;
}

ProcessRecord* recordOf(ObjectLst* processes, int pid) {
    for (ProcessRecord* r : recordsOf<ProcessRecord>(processes))
        if (r->pid == pid) return r;
    return nullptr;
}

std::vector<ApplShell*> applShellsOf(ObjectLst* entries) {
    std::vector<ApplShell*> out;
    for (ApplEntry* e : recordsOf<ApplEntry>(entries)) out.push_back(e->applShell);
    return out;
}

// A desk the map made to hold an application in a main window that shows
// a submap goes with the last application homed there: the window is the
// map's alone again, at its own height. Run once the application's window
// is gone and its framework window deleted.
void closeEmptiedDesk(XtPointer clientData, XtIntervalId*) {
    auto* main = static_cast<MainWindow*>(clientData);
    DisplayShell* shell = _displayShellPtr;
    if (shell == nullptr || !ZrInterface::isLive(main) || main->findViewArea() == nullptr) return;
    ControlDesk* desk = main->findControlDesk();
    if (desk == nullptr || !desk->madeForApplication || desk->isClosing()) return;
    for (ApplShell* a : applShellsOf(shell->applEntries))
        if (ZrInterface::isLive(a) && a->home() == main) return;
    shell->destroyControlDesk(desk);
}

}  // namespace

int DisplayShell::addApplEntry(ApplShell* applShell, Window window) {
    if (applEntries == nullptr) applEntries = new ObjectLst();
    if (entryOfShell(applEntries, applShell) != nullptr) return fwAlreadyHeld;
    auto* entry = new ApplEntry;
    entry->applShell = applShell;
    entry->window = window;
    applEntries->insert(entry);
    return fwDone;
}

int DisplayShell::removeApplEntry(ApplShell* applShell) {
    ApplEntry* entry = entryOfShell(applEntries, applShell);
    if (entry == nullptr) return fwNotFound;
    applEntries->remove(entry);
    delete entry;
    return fwDone;
}

MainWindow* DisplayShell::applMainWindow(Window window) {
    ApplShell* applShell = findApplShell(window);
    return applShell != nullptr ? applShell->home() : nullptr;
}

ApplShell* DisplayShell::findApplShell(Window window) {
    ApplEntry* entry = entryOfWindow(applEntries, window);
    return entry != nullptr ? entry->applShell : nullptr;
}

void DisplayShell::registerProcess(int pid, MainWindow* mainWindow, int x, int y) {
    if (processes == nullptr) processes = new ObjectLst();
    ProcessRecord* record = recordOf(processes, pid);
    if (record == nullptr) {
        record = new ProcessRecord;
        record->pid = pid;
        processes->insert(record);
    }
    record->mainWindow = mainWindow;
    record->x = x;
    record->y = y;
}

MainWindow* DisplayShell::processMainWindow(int pid) {
    ProcessRecord* record = recordOf(processes, pid);
    return record != nullptr ? record->mainWindow : nullptr;
}

void DisplayShell::processPlacement(int pid, int* x, int* y) {
    ProcessRecord* record = recordOf(processes, pid);
    if (x != nullptr) *x = record != nullptr ? record->x : 0;
    if (y != nullptr) *y = record != nullptr ? record->y : 0;
}

void DisplayShell::setProcessPlacement(int pid, int x, int y) {
    if (ProcessRecord* record = recordOf(processes, pid)) {
        record->x = x;
        record->y = y;
    }
}

int DisplayShell::unregisterProcess(int pid) {
    ProcessRecord* record = recordOf(processes, pid);
    if (record == nullptr) return fwNotFound;
    processes->remove(record);
    delete record;
    return fwDone;
}

void DisplayShell::updateProcessMainWindow(ApplShell* applShell, MainWindow* mainWindow) {
    if (applShell == nullptr) return;
    const int pid = applShell->pid();
    if (mainWindow == nullptr) {
        for (ApplShell* other : applShellsOf(applEntries)) {
            if (other->pid() == pid && other->home() != nullptr) {
                mainWindow = other->home();
                break;
            }
        }
    }
    if (ProcessRecord* record = recordOf(processes, pid)) record->mainWindow = mainWindow;
}

void DisplayShell::replaceProcessMainWindow(MainWindow* oldWindow, MainWindow* newWindow) {
    for (ProcessRecord* record : recordsOf<ProcessRecord>(processes)) {
        if (record->mainWindow != oldWindow) continue;
        if (newWindow != nullptr) {
            record->mainWindow = newWindow;
            continue;
        }
        // The process's windows go home to another of its main windows, if any.
        MainWindow* home = nullptr;
        for (ApplShell* a : applShellsOf(applEntries)) {
            if (a->pid() == record->pid && a->home() != oldWindow) {
                home = a->home();
                break;
            }
        }
        record->mainWindow = home;
        for (ApplShell* a : applShellsOf(applEntries))
            if (a->pid() == record->pid && a->home() == oldWindow) a->setHome(home);
    }
    if (newWindow == nullptr) return;
    for (ApplShell* a : applShellsOf(applEntries))
        if (a->home() == oldWindow) a->setHome(newWindow);
}

int DisplayShell::applWindowCreated(Window window, Window leader, int pid, bool standalone) {
    if (findApplShell(window) != nullptr) return fwDone;
    auto* applShell = new ApplShell(this, pid, window);
    MainWindow* home = nullptr;
    if (!standalone) {
        if (leader != 0) home = applMainWindow(leader);
        if (home == nullptr) home = processMainWindow(pid);
    }
    applShell->setHome(home);
    const int answer = createControlDesk(home, applShell);
    if (!applShell->build(home)) {
        // The window went before it could be taken over: nothing stays of it.
        if (home != nullptr) {
            if (ControlDesk* desk = home->findControlDesk()) desk->removeApplication(applShell);
        }
        delete applShell;
    }
    return answer;
}

int DisplayShell::applWindowChanged(Window window) {
    ApplShell* applShell = findApplShell(window);
    if (applShell == nullptr) return fwNotInList;
    applShell->applyChanges();
    return fwDone;
}

int DisplayShell::createControlDesk(MainWindow* mainWindow, ApplShell* applShell) {
    if (mainWindow == nullptr || mainWindow->findControlDesk() != nullptr) return fwDone;
    EuiResources none{};
    const EuiResources& r = resources != nullptr ? *resources : none;
    mainWindow->showControlDeskPane(true);
    LinkedWindowOptions options;
    options.option0 = false;
    options.hasScrolled = r.controlDeskHasScrolled;
    options.scrolledShown = true;
    options.hasBox = r.controlDeskHasBox;
    options.hasBoxMenu = r.controlDeskHasBoxMenu;
    options.hasControl = r.controlDeskHasControl;
    options.controlShown = false;
    WindowGeometry geometry;
    geometry.widthPercent = 100;
    geometry.heightPercent = 100;
    Background background;
    background.name = r.controlDeskColor;
    background.kind = 1;
    ColourCode colourCode;
    colourCode.code = 0;
    char gray[] = "gray";
    colourCode.colourName = gray;
    int status = 0;
    // Anchors 1 and 3 as the other main-window panes pass them; the layout
    // base puts them right.
    auto* desk = new ControlDesk(mainWindow, options, cursor, nullptr, 1, 3, geometry, background, colourCode, &status);
    // A half-made desk takes no application.
    if (status != 0) {
        delete desk;
        return status;
    }
    if (applShell != nullptr) {
        desk->madeForApplication = true;
        desk->adoptApplication(applShell);
    }
    if (mainWindow == mainWindow_) savedWindow_ = desk;
    return fwDone;
}

void DisplayShell::closeApplShellsOf(MainWindow* mainWindow) {
    for (ApplShell* a : applShellsOf(applEntries)) {
        if (!ZrInterface::isLive(a) || a->home() != mainWindow) continue;
        if (!a->isEmbedded()) {
            a->forgetWindows();
            continue;
        }
        a->close();
        // One that closes its window itself ("deleteResponse" 2) stays in
        // the desk's column, and the column would take its window along:
        // it stands in a shell of its own until the application is done.
        if (ZrInterface::isLive(a) && a->isEmbedded()) {
            a->unembed();
            a->forgetWindows();
        }
    }
}

void DisplayShell::releaseApplShells() {
    for (ApplShell* a : applShellsOf(applEntries)) {
        if (!ZrInterface::isLive(a)) continue;
        // Without its window the close only lets the window go.
        a->forgetWindow();
        a->close();
    }
}

void DisplayShell::checkExit(XtPointer status, XtIntervalId*) {
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(status));
    DisplayShell* shell = _displayShellPtr;
    if (shell == nullptr || shell->applEntries == nullptr || shell->applEntries->length() == 0) std::exit(code);
    if (shell->exitRetries < 10) {
        XtAppContext context = shell->workWidget_ != nullptr ? XtWidgetToApplicationContext(shell->workWidget_) : app_c;
        XtAppAddTimeOut(context, shell->exitCheckInterval, DisplayShell::checkExit, status);
        ++shell->exitRetries;
        return;
    }
    for (ApplShell* a : applShellsOf(shell->applEntries)) a->terminate();
    std::exit(code);
}

void creationApplShell(XzrMessage message) {
    if (_displayShellPtr != nullptr)
        _displayShellPtr->applWindowCreated(message.window, message.leader, message.pid, message.standalone != 0);
}

void changeApplShell(XzrMessage message) {
    if (_displayShellPtr != nullptr) _displayShellPtr->applWindowChanged(message.window);
}

void workNotifyCB(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    auto* applShell = static_cast<ApplShell*>(clientData);
    if (applShell == nullptr || event == nullptr || !ZrInterface::isLive(applShell)) return;
    if (event->type == DestroyNotify) {
        MainWindow* home = applShell->home();
        applShell->forgetWindow();
        applShell->hideUnmapped();
        delete applShell;
        if (home != nullptr && ZrInterface::isLive(home) && home->widget() != nullptr)
            XtAppAddTimeOut(XtWidgetToApplicationContext(home->widget()), 0, closeEmptiedDesk, home);
        return;
    }
    applShell->substructureNotify(event);
}
