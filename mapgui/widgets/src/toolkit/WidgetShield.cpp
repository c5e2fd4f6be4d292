/*
 * Wraps the Xt and Motif creation calls so that the widgets they make are entered in a tree of
 * records with the caller's file and line, and checks destroy requests against that tree. A
 * wrapper calls the toolkit, then passes the result to the one shield object, which hangs a record
 * under the parent's record, or under the root when there is none. Records leave the tree through
 * wsDestroyWidget or through the destroy callback put on the recorded widget, whichever comes
 * first. The global switches are settled at the first recorded creation, so the application has to
 * set its own before that.
 */
#include "widgets/WidgetShield.h"

#include <X11/IntrinsicP.h>
#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/ArrowB.h>
#include <Xm/ArrowBG.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Read once, at the first recorded creation, where it overwrites wsEnabled; a later change has no
// effect.
int wsEnableByApp = 0;
// The 1 holds only until the first creation settles it. With wsEnableByApp left at 0, recording is
// then off and destroy requests need no record.
int wsEnabled = 1;
int wsDebug = 0;
int wsNeverDestroyWidget = 0;
const char* blankStr = " ";

// One created widget. The names are copies, so they can still be printed once the widget is gone.
// childList holds plain pointers: deleting a record does not delete its children, which
// removeRecord moves to the root first.
struct widgetRec {
    std::string file;
    int line = 0;
    std::string creator;
    std::vector<widgetRec*> childList;
    Widget widget = nullptr;
    Widget parent = nullptr;
    std::string name;
    std::string parentName;
    bool destroyed = false;
    int id = 0;
};

namespace {

// Debug output: silent unless debug mode is on.
void wsPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void wsPrint(const char* format, ...) {
    if (!wsDebug) return;
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
}

}  // namespace

class widgetShield {
public:
    // The registry outlives the shield: records still held at exit are
    // not freed, and stay reachable.
    widgetShield() : root_(*new widgetRec) {
        root_.name = blankStr;
        root_.parentName = blankStr;
    }
    ~widgetShield() {
        wsPrint("\nwidgetShield destructor called.\n");
        if (wsDebug) printWidgetTree();
    }

    void record(const char* file, int line, const char* creator, Widget widget, Widget parent);
    // A live widget's record first: in debug mode the records of destroyed
    // widgets stay, and the toolkit hands their addresses to new widgets.
    widgetRec* find(widgetRec* from, Widget widget, bool destroyed);
    widgetRec* find(Widget widget) {
        if (!widget) return nullptr;
        widgetRec* live = find(&root_, widget, false);
        return live ? live : find(&root_, widget, true);
    }
    void addRecord(widgetRec* holder, widgetRec* rec) { holder->childList.push_back(rec); }
    bool removeRecord(widgetRec* rec);
    widgetRec* root() { return &root_; }
    void printRegistry(widgetRec* rec, int depth);
    void printToolkit(Widget w, int depth);

private:
    void settleSwitches();

    widgetRec& root_;
    // Incremented before use, so the first record gets id 1 and the root keeps 0.
    int lastId_ = 0;
    bool settled_ = false;
};

namespace {
widgetShield shield;
}

void widgetShield::settleSwitches() {
    if (settled_) return;
    settled_ = true;
    // Set means present, whatever the value.
    wsEnabled = wsEnableByApp;
    // The environment has the last word over the application, but only for switching off: no
    // variable turns recording on.
    if (getenv("QZwWidgetShieldDisable")) wsEnabled = 0;
    if (getenv("QZwWidgetShieldDebug")) wsDebug = 1;
    if (getenv("QZwWidgetShieldNeverDestroyWidget")) wsNeverDestroyWidget = 1;
}

// Goes depth first, a record before its children, and the first match wins. The record passed in
// is not itself compared, since only child lists are walked.
widgetRec* widgetShield::find(widgetRec* from, Widget widget, bool destroyed) {
    for (widgetRec* r : from->childList) {
        if (r->widget == widget && r->destroyed == destroyed) return r;
        if (widgetRec* hit = find(r, widget, destroyed)) return hit;
    }
    return nullptr;
}

// Enters a widget that already exists. With recording off it returns before the destroy callback
// is attached, so such a widget leaves no trace here.
void widgetShield::record(const char* file, int line, const char* creator, Widget widget, Widget parent) {
    settleSwitches();
    wsPrint("%s called from %s line %i.\n", creator, file, line);
    if (!wsEnabled) return;
    if (!widget) {
        wsPrint("  ***Error: Widget is NULL.\n");
        return;
    }
    widgetRec* rec = new (std::nothrow) widgetRec;
    if (!rec) {
        wsPrint("  ***Error: Couldn't create widgetRec.\n");
        return;
    }
    rec->id = ++lastId_;
    rec->file = file ? file : "";
    rec->line = line;
    rec->creator = creator ? creator : "";
    rec->widget = widget;
    rec->parent = parent;
    rec->name = XtName(widget);
    rec->parentName = parent ? XtName(parent) : blankStr;
    // A parent made without a wrapper has no record, so the child goes under the root with its
    // parent pointer still set.
    widgetRec* holder = parent ? find(parent) : nullptr;
    wsPrint("  adding widget '%s' id=%i, with parent '%s' to list.\n", rec->name.c_str(), rec->id,
            rec->parentName.c_str());
    // Without this callback a widget that the toolkit destroys along with its parent would leave a
    // live record with a dangling pointer.
    XtAddCallback(widget, XtNdestroyCallback, destroyWidgetCallback, nullptr);
    if (holder) {
        wsPrint("    Yeah! Parent '%s' id=%i found!\n", holder->name.c_str(), holder->id);
        addRecord(holder, rec);
    } else {
        if (parent) wsPrint("    ***Error, parent '%s' not found.\n", rec->parentName.c_str());
        addRecord(&root_, rec);
    }
}

// Serves both ways of destruction. Outside debug mode a result of true means that rec has been
// freed and must not be used again; false means that it stayed in its list, flagged.
bool widgetShield::removeRecord(widgetRec* rec) {
    // Debug mode keeps every record so that the printed tree shows the dead.
    if (wsDebug) {
        rec->destroyed = true;
        return true;
    }
    // Repeats the choice that record made. Where the parent's record went first, its children were
    // moved to the root, and the fallback finds them there.
    widgetRec* holder = rec->parent ? find(rec->parent) : nullptr;
    if (!holder) holder = &root_;
    auto it = std::find(holder->childList.begin(), holder->childList.end(), rec);
    if (it == holder->childList.end()) {
        // Left where it is, flagged, so that no list points to freed memory.
        wsPrint("  ***Error widgetRec for '%s' not in childList of '%s'.\n", rec->name.c_str(),
                holder->name.c_str());
        rec->destroyed = true;
        return false;
    }
    wsPrint("  widgetRec for '%s' in childList of '%s' being deleted.\n", rec->name.c_str(), holder->name.c_str());
    holder->childList.erase(it);
    // Children outlive their parent's record until their own destroy
    // callbacks take them out.
    for (widgetRec* c : rec->childList) root_.childList.push_back(c);
    rec->childList.clear();
    wsPrint("  widgetRec destructor called.\n");
    delete rec;
    return true;
}

// Lists the recorded widgets, x for destroyed and a dot for live, indented by two spaces a level:
// depth 1 gives 2 spaces, depth 2 gives 4.
void widgetShield::printRegistry(widgetRec* rec, int depth) {
    for (widgetRec* r : rec->childList) {
        wsPrint("%*s%sWidget '%s' id=%i created by '%s' called from '%s' on line %i\n", depth * 2, "",
                r->destroyed ? "x" : ".", r->name.c_str(), r->id, r->creator.c_str(), r->file.c_str(), r->line);
        printRegistry(r, depth + 1);
    }
}

// Walks the toolkit's own child lists, so children made without the wrappers show up too, only
// without the m. Popup shells are not among XtNchildren and are not reached.
void widgetShield::printToolkit(Widget w, int depth) {
    // Marked as the shield's only while its record lives: a dead record may
    // hold the address the toolkit gave this widget.
    const bool recorded = find(&root_, w, false) != nullptr;
    wsPrint("%*s%s%sWidget '%s'\n", depth * 2, "", w->core.being_destroyed ? "x" : ".", recorded ? "m" : " ",
            XtName(w));
    if (!XtIsComposite(w)) return;
    WidgetList children = nullptr;
    Cardinal count = 0;
    // The toolkit hands out its internal array, which must be neither freed nor changed.
    XtVaGetValues(w, XtNchildren, &children, XtNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) printToolkit(children[i], depth + 1);
}

void printWidgetTree() {
    wsPrint("\nprintWidgetTree called.\n");
    shield.printRegistry(shield.root(), 1);
    wsPrint("\nThis is XWindows version of the widget tree.\n");
    // Only records directly under the root start a walk. Destroyed ones are skipped because the
    // memory of their widgets may be freed.
    for (widgetRec* r : shield.root()->childList)
        if (!r->destroyed) shield.printToolkit(r->widget, 1);
    wsPrint("\n");
}

// Gives -1 when there is no record. In debug mode a destroyed widget still answers with its old
// id, unless a live record has the same address.
int widgetRecId(Widget widget) {
    widgetRec* r = shield.find(widget);
    return r ? r->id : -1;
}

// With recording on, a widget that has no record, or whose record is flagged as destroyed, is left
// alone, so a repeated request does not reach the toolkit unless the address now belongs to a new
// recorded widget. With recording off the request goes straight through.
void wsDestroyWidget(const char* file, int line, const char* caller, Widget widget) {
    widgetRec* rec = nullptr;
    bool looked = false;
    if (wsDebug) {
        rec = shield.find(widget);
        looked = true;
        // The widget may be gone: its names come from the record, which
        // keeps copies; an unrecorded widget is not touched.
        wsPrint("%s '%s' id=%i with parent '%s' called from '%s' on line %i\n", caller,
                rec ? rec->name.c_str() : "?", rec ? rec->id : -1, rec ? rec->parentName.c_str() : "?", file, line);
    }
    // Comes before the record is touched, so a spared widget also stays live in the tree.
    if (wsNeverDestroyWidget) {
        wsPrint("  QZwWidgetShieldNeverDestroyWidget is set, Widget not destroyed.\n");
        return;
    }
    if (wsEnabled) {
        // In debug mode the tree has already been searched for the message above.
        if (!looked) rec = shield.find(widget);
        if (!rec) {
            wsPrint("  ***Error, Widget not found.\n");
            return;
        }
        if (rec->destroyed) {
            wsPrint("  ***Error, Widget already destroyed.\n");
            return;
        }
        // The record goes first: the destroy callback set off by XtDestroyWidget then finds none,
        // or in debug mode a flagged one, and only logs.
        shield.removeRecord(rec);
        XtDestroyWidget(widget);
        wsPrint("  Yeah! Widget destroyed!\n");
    } else {
        XtDestroyWidget(widget);
        wsPrint("  WidgetShield disabled, widget destroyed.\n");
    }
}

// Also catches children that go down with a parent. Xt runs these callbacks children first, so on
// a plain XtDestroyWidget a child's record leaves while its parent's is still in place.
void destroyWidgetCallback(Widget widget, XtPointer, XtPointer) {
    widgetRec* rec = shield.find(widget);
    // The name can still be read, because Xt frees a widget only after its destroy callbacks have
    // run.
    if (wsDebug) wsPrint("DestroyWidgetCallback called for widget '%s' id=%i\n", XtName(widget), rec ? rec->id : -1);
    if (wsEnabled) {
        if (!rec || rec->destroyed) {
            wsPrint("  Widget never added to list or already removed.\n");
        } else {
            shield.removeRecord(rec);
            wsPrint("  Yeah! Widget removed from list!\n");
        }
    } else {
        wsPrint("  WidgetShield is disabled.\n");
    }
}

// ---- recording wrappers ----------------------------------------------------

Widget wsCreateWidget(const char* file, int line, const char* caller, String name, WidgetClass widgetClass,
                      Widget parent, ArgList args, Cardinal argCount) {
    // file, line and caller go only into the record and the debug output; the toolkit gets the
    // other arguments unchanged.
    Widget w = XtCreateWidget(name, widgetClass, parent, args, argCount);
    shield.record(file, line, caller, w, parent);
    return w;
}

Widget wsCreateManagedWidget(const char* file, int line, const char* caller, String name, WidgetClass widgetClass,
                             Widget parent, ArgList args, Cardinal argCount) {
    Widget w = XtCreateManagedWidget(name, widgetClass, parent, args, argCount);
    shield.record(file, line, caller, w, parent);
    return w;
}

Widget wsCreatePopupShell(const char* file, int line, const char* caller, String name, WidgetClass widgetClass,
                          Widget parent, ArgList args, Cardinal argCount) {
    Widget w = XtCreatePopupShell(name, widgetClass, parent, args, argCount);
    shield.record(file, line, caller, w, parent);
    return w;
}

Widget wsCreateApplicationShell(const char* file, int line, const char* caller, String name,
                                WidgetClass widgetClass, ArgList args, Cardinal argCount) {
    Widget w = XtCreateApplicationShell(name, widgetClass, args, argCount);
    // A top-level shell has no parent widget, so it lands under the root with the blank parent
    // name.
    shield.record(file, line, caller, w, nullptr);
    return w;
}

Widget wsAppCreateShell(const char* file, int line, const char* caller, String name, String className,
                        WidgetClass widgetClass, Display* display, ArgList args, Cardinal argCount) {
    Widget w = XtAppCreateShell(name, className, widgetClass, display, args, argCount);
    shield.record(file, line, caller, w, nullptr);
    return w;
}

// Motif's creation functions share one signature, so one macro makes the wrappers. The parent
// recorded is the argument, which is not always the XtParent of the result: a dialog or a menu
// pane sits in a shell that Motif supplies, and scrolled text sits in a scrolled window.
#define WS_MOTIF_WRAPPER(Call)                                                                   \
    Widget ws##Call(const char* file, int line, const char* caller, Widget parent, String name, \
                    ArgList args, Cardinal argCount) {                                         \
        Widget w = Call(parent, name, args, argCount);                                          \
        shield.record(file, line, caller, w, parent);                                           \
        return w;                                                                               \
    }

// The name is pasted after ws, so XmCreateForm yields wsXmCreateForm.
WS_MOTIF_WRAPPER(XmCreateMainWindow)
WS_MOTIF_WRAPPER(XmCreateScrolledWindow)
WS_MOTIF_WRAPPER(XmCreatePanedWindow)
WS_MOTIF_WRAPPER(XmCreatePopupMenu)
WS_MOTIF_WRAPPER(XmCreatePulldownMenu)
WS_MOTIF_WRAPPER(XmCreateOptionMenu)
WS_MOTIF_WRAPPER(XmCreateQuestionDialog)
WS_MOTIF_WRAPPER(XmCreateMessageDialog)
WS_MOTIF_WRAPPER(XmCreateWarningDialog)
WS_MOTIF_WRAPPER(XmCreateErrorDialog)
WS_MOTIF_WRAPPER(XmCreateFileSelectionDialog)
WS_MOTIF_WRAPPER(XmCreateFormDialog)
WS_MOTIF_WRAPPER(XmCreateBulletinBoardDialog)
WS_MOTIF_WRAPPER(XmCreateDialogShell)
WS_MOTIF_WRAPPER(XmCreateArrowButton)
WS_MOTIF_WRAPPER(XmCreateArrowButtonGadget)
WS_MOTIF_WRAPPER(XmCreateCascadeButton)
WS_MOTIF_WRAPPER(XmCreateCascadeButtonGadget)
WS_MOTIF_WRAPPER(XmCreatePushButton)
WS_MOTIF_WRAPPER(XmCreatePushButtonGadget)
WS_MOTIF_WRAPPER(XmCreateToggleButton)
WS_MOTIF_WRAPPER(XmCreateToggleButtonGadget)
WS_MOTIF_WRAPPER(XmCreateBulletinBoard)
WS_MOTIF_WRAPPER(XmCreateFrame)
WS_MOTIF_WRAPPER(XmCreateForm)
WS_MOTIF_WRAPPER(XmCreateLabel)
WS_MOTIF_WRAPPER(XmCreateLabelGadget)
WS_MOTIF_WRAPPER(XmCreateSeparator)
WS_MOTIF_WRAPPER(XmCreateSeparatorGadget)
WS_MOTIF_WRAPPER(XmCreateList)
WS_MOTIF_WRAPPER(XmCreateRadioBox)
WS_MOTIF_WRAPPER(XmCreateRowColumn)
WS_MOTIF_WRAPPER(XmCreateScrollBar)
WS_MOTIF_WRAPPER(XmCreateScrolledText)
WS_MOTIF_WRAPPER(XmCreateText)
WS_MOTIF_WRAPPER(XmCreateMenuBar)
