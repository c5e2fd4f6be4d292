// "Display Legend": the symbol types of every icon class, the status colours
// of icons and connections, and the other cues, drawn by map widgets of its
// own so that they look as on a submap. Built once; OK, Cancel and a closing
// map only hide it.
#include "dialogs/Legend.h"

#include <Xm/PanedW.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>
#include <string.h>

#include "../DialogArgs.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "model/Xbase.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Qzmap.h"

// Shows one shared legend dialog with three map areas: symbol types, status colours and other
// cues. showLegend either raises the existing object or constructs one, which registers itself in
// dispLegend, builds its contents and shows itself. The sizes of the symbol area come from a first
// pass over symbolClasses, and a second pass draws the icons. Closing only hides the dialog, so
// the contents reflect the classes present when it was first built.
DLegend* DLegend::dispLegend = nullptr;

namespace {

// The drawn symbol's state bits the legend uses.
enum : unsigned int {
    legendSelected = 0x1,
    legendHighlighted = 0x2,
    legendPlacedHidden = 0x30000,
    legendExecutable = 0x80000,
};

// Indexed by status minus one: status 1 is "Unknown", status 9 "Unreachable". Both status loops
// run from 1 to 9 and so need all nine entries.
const char* const kStatusLabels[] = {"Unknown",   "Normal/Up", "Marginal", "Critical/Down", "Unmanaged",
                                     "Acknowledge", "User1",   "User2",    "Unreachable"};

struct Cue {
    int x;
    bool userPlane;
    unsigned int state;
    const char* label;
};
const Cue kIconCues[] = {{60, false, 0, "Application Plane"},
                         {170, true, 0, "User Plane"},
                         {280, false, legendHighlighted, "Highlighted"},
                         {390, false, legendSelected, "Selected"},
                         {500, false, legendExecutable, "Executable"}};
// Each x is 50 less than that of the icon cue in the same place, so the line is centred below it:
// 10 to 110 lies around the icon at 60.
const Cue kConnectionCues[] = {{10, false, 0, "Application Plane"},
                               {120, false, 0, "UserPlane"},
                               {230, false, legendHighlighted, "HighLighted"},
                               {340, false, legendSelected, "Selected"},
                               {450, false, 0, "Executable"}};

// Both steps are 75 unless the resources are available, in which case their values replace both.
void legendOffsets(int* x, int* y) {
    *x = 75;
    *y = 75;
    XbaseResources* r = xbase != nullptr ? xbase->resources() : nullptr;
    if (r == nullptr) return;
    *x = r->legendXOffset;
    *y = r->legendYOffset;
}

// Queues the arguments and creates the window at once, so nothing of the caller's may be waiting
// in the queue. With skipAdjust False the paned window may resize this area when it shares out its
// height.
Widget scrolledArea(Widget pane, int width, int height) {
    dlgargs::push(XmNskipAdjust, False);
    dlgargs::push(XmNwidth, width);
    dlgargs::push(XmNheight, height);
    dlgargs::push(XmNscrollingPolicy, XmAUTOMATIC);
    dlgargs::push(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
    return CreateScrolledWindow(pane, "scrolledWindow");
}

}  // namespace

namespace {

// The legend's lines are drawn thicker than a map's thinnest so that each
// status colour can be told at a glance; the line type is registered once.
int legendLineType() {
    // Only a positive type is remembered. If registration fails, type 1 is used for this call and
    // the next call tries to register again.
    static int type = 0;
    if (type <= 0) type = QzmapRegisterConnType("legend", LineSolid, 4, 0, 0, nullptr);
    return type > 0 ? type : 1;
}

}  // namespace

// A connection runs between two icons, so two hidden ones are placed at its ends first and their
// ids handed on. The state bits go to the connection alone; the end icons just carry the hidden
// bit.
void addLegendConnection(Widget mapWidget, int x1, int x2, int status, const char* label, unsigned int state) {
    int end1 = QzmapAddIcon(mapWidget, 0, 0, x1, 113, False, legendPlacedHidden, 0, "", nullptr);
    int end2 = QzmapAddIcon(mapWidget, 0, 0, x2, 113, False, legendPlacedHidden, 0, "", nullptr);
    QzmapAddConnection(mapWidget, legendLineType(), end1, end2, False, static_cast<int>(state), status, label,
                       nullptr);
}

void showLegend(Widget parent) {
    if (dlgargs::unattended()) return;
    // With a legend already built, parent is ignored and the old one comes up again.
    if (DLegend::dispLegend != nullptr) {
        DLegend::dispLegend->show();
        return;
    }
    // The pointer is not kept here because the constructor stores it in dispLegend.
    new DLegend(parent);
}

DLegend::DLegend(Widget parent)
    : Dialog(parent, 40, _qzwMsg(5, 105, "Display Legend"), "displayLegend", true) {
    // Only the opener constructs, and only while there is no legend.
    if (dlgargs::unattended()) return;
    // Set after the early return above, so an object that was never built is not registered as the
    // legend.
    dispLegend = this;
    build(parent);
    buildContents();
    show();
}

DLegend::~DLegend() {
    // The comparison keeps an object that never registered from clearing another's entry.
    if (dispLegend == this) dispLegend = nullptr;
}

// Cancel and a closing map end up here too. The object stays alive and registered, which is what
// lets showLegend raise it again.
void DLegend::okAction() { hide(); }
void DLegend::cancelAction() { okAction(); }
void DLegend::mapClosing() { okAction(); }

void DLegend::buildContents() {
    Widget p = pane();
    if (p == nullptr) return;
    int xOffset = 0, yOffset = 0;
    legendOffsets(&xOffset, &yOffset);

    // Every class counts for the symbol area's size, connection classes too.
    int mostTypes = 0, classes = 0;
    // First pass: finds the longest type list and counts the classes. With three classes, at most
    // 12 types and a step of 75, the symbol map is made 900 wide and 240 high.
    if (symbolClasses != nullptr) {
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) {
            ++classes;
            int n = c->typeList() != nullptr ? c->typeList()->size() : 0;
            if (n > mostTypes) mostTypes = n;
        }
    }
    XmRemoveTabGroup(p);

    Widget typesWindow = scrolledArea(p, 600, 300);
    dlgargs::push("mapType", 1);
    dlgargs::push("mapRadius", 20);
    dlgargs::push("mapTitle", reinterpret_cast<XtArgVal>(_qzwMsg(5, 106, "Symbol Types:")));
    Widget types = CreateMapWidget(typesWindow, "symbols", 0, xOffset * mostTypes, classes * 80);

    Widget statusWindow = scrolledArea(p, 700, 200);
    dlgargs::push("mapType", 1);
    dlgargs::push(XmNskipAdjust, True);
    dlgargs::push("mapTitle", reinterpret_cast<XtArgVal>(_qzwMsg(5, 107, "Status States and Colors:")));
    Widget states = CreateMapWidget(statusWindow, "symbols", 0, 1000, 175);

    dlgargs::push(XmNskipAdjust, True);
    dlgargs::push("userShadows", True);
    dlgargs::push("mapType", 1);
    dlgargs::push("mapTitle", reinterpret_cast<XtArgVal>(_qzwMsg(5, 108, "Other Visual Cues:")));
    Widget cues = CreateMapWidget(p, "symbols", 0, 700, 150);

    // Icons stand 110 apart and each line is centred below its icon: for status 3 the icon is at
    // 280 and the line runs from 230 to 330. Status 9 ends at 990, within the map's width of 1000.
    for (int s = 1; s <= 9; ++s)
        QzmapAddIcon(states, 0, 0, 60 + 110 * (s - 1), 50, False, 0, s, kStatusLabels[s - 1], nullptr);
    for (int s = 1; s <= 9; ++s) {
        int x1 = 10 + 110 * (s - 1);
        addLegendConnection(states, x1, x1 + 100, s, kStatusLabels[s - 1], 0);
    }

    for (const Cue& c : kIconCues)
        QzmapAddIcon(cues, 0, 0, c.x, 50, c.userPlane ? True : False, static_cast<int>(c.state), 1, c.label,
                     nullptr);
    for (const Cue& c : kConnectionCues) addLegendConnection(cues, c.x, c.x + 100, 1, c.label, c.state);

    // One row per icon class that drew something; x starts again each class.
    int x = xOffset / 2, y = yOffset / 2;
    if (symbolClasses != nullptr) {
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) {
            // Variety 1 is passed over here although the first pass counted it, so the area can be
            // taller than the rows need.
            if (c->variety() == 1 || c->typeList() == nullptr) continue;
            SymbolListIter types_(c->typeList());
            for (SymbolType* t = types_++; t != nullptr; t = types_++) {
                const char* label = t->name();
                // A type called "Generic" says nothing by itself, so it is shown under its class's
                // name.
                if (label != nullptr && strcmp(label, "Generic") == 0) label = c->name();
                QzmapAddIcon(types, c->shape(), t->picture(), x, y, False, 0, 0, label, nullptr);
                x += xOffset;
            }
            // With a step of 75, x starts at 37 and one icon moves it to 112, past 75, so the row
            // is used up. A class with an empty list leaves x at 37 and the next class takes the
            // same row.
            if (x > xOffset) y += yOffset;
            x = xOffset / 2;
        }
    }

    dlgargs::push(XmNskipAdjust, True);
    createOkHelpButtons(nullptr);
    // The pane's three direct children are managed together. The symbol and status maps sit inside
    // scrolled windows, so they are managed separately afterwards.
    workItems[0] = typesWindow;
    workItems[1] = statusWindow;
    workItems[2] = cues;
    XtManageChildren(workItems, 3);
    XtManageChild(types);
    XtManageChild(states);
}
