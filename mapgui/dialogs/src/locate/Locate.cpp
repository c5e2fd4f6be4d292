// The part every locate dialog shares: the results list and message area,
// the Close, Apply, Open, Select and Help row, showing a result on the map,
// and opening or selecting what was located.
#include "dialogs/Locate.h"

#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "LocateSupport.h"
#include "model/Containers.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

using locatesupport::text;

namespace {

// The text comes from the shared lookup by number, with the English wording as second argument.
// All three places in this file that find nothing to list show this same line.
const char* foundMessage() { return text(351, "No symbols representing objects found."); }

}  // namespace

// The base constructor opens the window and its pane but not the results area: the derived
// constructor lays out its own criterion widgets first and then calls buildResultsArea. A null
// pane() after build means there is nothing to lay out on, which is why everything that touches it
// checks first.
Locate::Locate(Widget parent, int kind, const char* title, const char* name, Map* m)
    : Dialog(parent, kind, title, name, true) {
    // Built only once the title carries the snapshot suffix, so that the
    // window shows it from the start.
    if (m != nullptr && m->isSnapshot()) {
        // The old title is released before the pointer is replaced, since the dialog owns
        // titleString.
        deleteString(titleString);
        titleString = copyString(titleText(title, true));
    }
    build(parent);
    locatedIds = nullptr;
    // The map is assigned only after build returns, so code run by build must not rely on this
    // member. It may stay null, and the methods below test for that before using it.
    map = m;
    if (pane() != nullptr) XtVaSetValues(pane(), XmNmarginHeight, 0, nullptr);
    // Only a dialog on a snapshot map whose window was really built is registered; snapshotClosing
    // applies the same snapshot test.
    if (map != nullptr && map->isSnapshot() && pane() != nullptr) registerSnapshotDialog();
}

Locate::~Locate() {
    // The list holds symbol ids packed into pointers, not objects, so deleting it leaves the
    // symbols themselves alone.
    delete locatedIds;
    locatedIds = nullptr;
}

void Locate::okAction() { closeWindow(); }

// A dialog on a live map, or on none, ignores the call and stays open.
void Locate::snapshotClosing() {
    if (map == nullptr || !map->isSnapshot()) return;
    hide();
    closeWindow();
}

// The base has no criterion to search by, so it does nothing. LocateApply_CB calls this through a
// Locate pointer, and LocateUsingAttribute and LocateUsingStatus each supply their own search.
void Locate::locate() {}

// Derived constructors call this after their criterion widgets exist, because the pane stacks its
// children in order and workForms is read here. It creates the list, the message text and the
// button row, and leaves Apply, Open and Select insensitive until there is something for them to
// act on.
void Locate::buildResultsArea() {
    if (pane() == nullptr) return;

    locatesupport::pushPaneConstraints(false, false);
    Widget found = createWorkForm("found");
    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    Widget located = CreateLabel(found, "located", text(350, "Located and Highlighted:"), 0);
    XtManageChild(located);
    // Each group of pushed arguments belongs to the create call that follows it. Keep a group
    // directly before its widget, or the settings may reach another one.
    dlgargs::push(XmNvisibleItemCount, 5);
    dlgargs::push(XmNselectionPolicy, XmMULTIPLE_SELECT);
    dlgargs::push(XmNlistSizePolicy, XmCONSTANT);
    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(located));
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    locatedList = CreateScrolledList(found, "located_list", 0, nullptr);
    // Double click and selection change share one callback; listAction tells them apart by the
    // reason in the call data. The client data is passed as a Locate pointer, the type that
    // LocateList_CB casts it back to.
    XtAddCallback(locatedList, XmNdefaultActionCallback, LocateList_CB, this);
    XtAddCallback(locatedList, XmNmultipleSelectionCallback, LocateList_CB, this);
    XmAddTabGroup(locatedList);
    // With the constant size policy the list does not widen to fit its entries, so it needs an
    // explicit width.
    XtVaSetValues(locatedList, XmNwidth, locatesupport::sampleWidth(locatedList), nullptr);
    XtManageChild(locatedList);

    locatesupport::pushPaneConstraints(true, false);
    Widget messages = createWorkForm("messages");
    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNtopOffset, 3);
    Widget heading = CreateLabel(messages, "messages", text(258, "Messages:"), 0);
    XtManageChild(heading);
    dlgargs::push(XmNeditMode, XmMULTI_LINE_EDIT);
    dlgargs::push(XmNrows, 4);
    dlgargs::push(XmNcolumns, 30);
    dlgargs::push(XmNwordWrap, True);
    // This stops only typing by the user; setMessage can still replace the text from code.
    dlgargs::push(XmNeditable, False);
    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(heading));
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    messageText = CreateText(messages, "msg_txt");
    XtManageChild(messageText);

    // The criterion area's forms (the variant put them first), then these two.
    int n = 0;
    while (n < 3 && workForms[n] != nullptr) ++n;
    if (n < 4) workForms[n++] = found;
    if (n < 5) workForms[n++] = messages;
    XtManageChildren(workForms, static_cast<Cardinal>(n));

    // The order here fixes the indexes used below to pick out the Apply, Open and Select widgets.
    // Inserting or moving an entry means changing those indexes and the count passed to
    // CreateButtonPanel.
    ButtonItem items[5] = {
        {text(346, "Close"), "Close", LocateClose_CB, this, 0},
        {text(347, "Apply"), "apply", LocateApply_CB, this, 0},
        {text(348, "Open"), "open", LocateOpen_CB, this, 0},
        {text(240, "Select"), "select", LocateSelect_CB, this, 0},
        {text(4, "Help"), "help", LocateHelp_CB, this, 0},
    };
    dlgargs::push(XmNallowResize, True);
    // The paned window then leaves this pane out of its automatic resizing, so the button row
    // keeps its height while the panes above take up the change.
    dlgargs::push(XmNskipAdjust, True);
    Widget* buttons = nullptr;
    Widget row = CreateButtonPanel(pane(), "buttons", items, 5, 0, &buttons);
    if (row != nullptr) XmAddTabGroup(row);
    if (buttons != nullptr) {
        applyButton = buttons[1];
        openButton = buttons[2];
        selectButton = buttons[3];
        // Only the array of widget handles is freed; the buttons belong to the widget tree and
        // live on.
        XtFree(reinterpret_cast<char*>(buttons));
    }
    // No criterion has been chosen and no result is listed yet, so these three start off. Close
    // and Help stay usable.
    setApplySensitive(false);
    if (openButton != nullptr) XtSetSensitive(openButton, False);
    if (selectButton != nullptr) XtSetSensitive(selectButton, False);
}

void Locate::setMessage(const char* message) {
    // Null is shown as an empty text. The cast is needed because the Motif call takes a plain char
    // pointer, though it only reads the string.
    if (messageText != nullptr) XmTextSetString(messageText, const_cast<char*>(message != nullptr ? message : ""));
}

// Derived dialogs call this while a criterion is being entered. It does nothing if the button was
// not created.
void Locate::setApplySensitive(bool on) {
    if (applyButton != nullptr) XtSetSensitive(applyButton, on ? True : False);
}

namespace {

// The symbol id of a list position (from 1); 0 when there is none.
unsigned int idAt(_List* ids, int position) {
    // List positions start at 1 and the stored ids at index 0. With three ids, position 1 reads
    // index 0, position 3 reads index 2, and positions 0 and 4 give 0, which callers treat as a
    // missing symbol.
    if (ids == nullptr || position < 1 || position > ids->size()) return 0;
    _ListIter it(ids);
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(it[position - 1]));
}

// "name  [ submap : label ]"; an empty label reads "<no label>".
std::string entryFor(const char* selectionName, MapSymbol* s) {
    // Missing parts still give a readable entry. A symbol labelled "r1" on submap "Net" for object
    // "router" reads "router  [ Net : r1 ]"; with no name, no submap and no label the entry is "
    // [  : <no label> ]".
    const char* label = s->label();
    if (label == nullptr || *label == '\0') label = text(352, "<no label>");
    const char* submapName = s->submap() != nullptr ? s->submap()->name() : nullptr;
    std::string e = selectionName != nullptr ? selectionName : "";
    e += "  [ ";
    e += submapName != nullptr ? submapName : "";
    e += " : ";
    e += label;
    e += " ]";
    return e;
}

std::string countedMessage(int count) {
    char head[256];
    // Only the counted first line passes through the fixed buffer, and snprintf cuts it there if a
    // translation is too long. The longer instructions are appended to the string, which grows as
    // needed.
    snprintf(head, sizeof head, text(353, "%d symbol(s) representing objects found."), count);
    std::string m = head;
    m += "\n";
    m += text(354,
              "Use the buttons below to put objects into the selection list or to display their submaps.  "
              "(Highlight list entries and click Select or Open.)");
    return m;
}

}  // namespace

// Every result replaces the last one whole: list, ids, highlights, buttons.
static void clearResult(Locate* d) {
    // Ids and list rows describe the same result and must go together. Once the pointer is null,
    // idAt answers 0 for every position, so a stale position cannot reach an old symbol.
    delete d->locatedIds;
    d->locatedIds = nullptr;
    if (d->locatedList != nullptr) {
        XmListDeselectAllItems(d->locatedList);
        XmListDeleteAllItems(d->locatedList);
    }
    if (d->map != nullptr && d->map->highlightList() != nullptr) d->map->highlightList()->clear();
    // Clearing the list from code does not run the selection callback, so the two buttons that
    // depend on a selection are switched off by hand.
    if (d->openButton != nullptr) XtSetSensitive(d->openButton, False);
    if (d->selectButton != nullptr) XtSetSensitive(d->selectButton, False);
}

static void fillList(Locate* d, const std::vector<std::string>& entries) {
    if (d->locatedList == nullptr || entries.empty()) return;
    std::vector<XmString> items;
    items.reserve(entries.size());
    for (const std::string& e : entries) items.push_back(MakeXmString(e.c_str()));
    // Position 1 puts the block at the top of the list, which clearResult has just emptied, so row
    // n shows entries[n - 1].
    XmListAddItems(d->locatedList, items.data(), static_cast<int>(items.size()), 1);
    // The list keeps its own copies of the strings, so the ones made here must be freed.
    for (XmString s : items) XmStringFree(s);
}

// Replaces the old result, then makes two passes over the objects: the first highlights and
// counts, the second centres each usable symbol and lists it. The list passed in is only read; the
// caller still owns it.
void Locate::showObjectResults(MapObjectList* objects) {
    clearResult(this);
    if (objects == nullptr || objects->size() == 0 || map == nullptr) {
        setMessage(foundMessage());
        return;
    }
    locatedIds = new _List;
    // Counts symbols, not objects. One object with no symbols and one with three give 3, and only
    // the second is highlighted. A total of 0 ends with the "none found" message before the second
    // pass.
    int toPrepare = 0;
    {
        MapObjectListIter it(objects);
        for (MapObject* o = it++; o != nullptr; o = it++) {
            int n = o->symbols() != nullptr ? o->symbols()->size() : 0;
            if (n > 0) o->highlight();
            toPrepare += n;
        }
    }
    if (toPrepare == 0) {
        setMessage(foundMessage());
        return;
    }
    std::vector<std::string> entries;
    MapObjectListIter it(objects);
    for (MapObject* o = it++; o != nullptr; o = it++) {
        const char* name = o->selectionName(false);
        // The name is copied because the same text is needed for every symbol of the object, with
        // calls into the map in between.
        std::string copy = name != nullptr ? name : "";
        if (o->symbols() != nullptr) {
            MapSymbolListIter si(o->symbols());
            for (MapSymbol* s = si++; s != nullptr; s = si++) {
                // A symbol with id 0 could not be looked up again later, and one without a submap
                // has nothing to open. Skipping both the id and the entry keeps the two sequences
                // in step.
                if (s->symbolId() == 0 || s->submap() == nullptr) continue;
                centreOn(s);
                locatedIds->insert(reinterpret_cast<void*>(static_cast<uintptr_t>(s->symbolId())));
                entries.push_back(entryFor(copy.c_str(), s));
            }
        }
        o->flushFieldCache();
    }
    // Still possible after a count above 0, when every symbol was skipped in the loop.
    if (entries.empty()) {
        setMessage(foundMessage());
        return;
    }
    fillList(this, entries);
    // The number shown is that of the listed rows, which can be lower than toPrepare when symbols
    // were skipped.
    setMessage(countedMessage(static_cast<int>(entries.size())).c_str());
}

// The counterpart of showObjectResults for a search that yields symbols directly. Each symbol
// gives one row, and a symbol with no object is listed with an empty name and highlights nothing.
// The list stays the caller's to delete.
void Locate::showSymbolResults(MapSymbolList* symbols) {
    clearResult(this);
    if (symbols == nullptr || symbols->size() == 0 || map == nullptr) {
        setMessage(foundMessage());
        return;
    }
    locatedIds = new _List;
    std::vector<std::string> entries;
    MapSymbolListIter it(symbols);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        MapObject* o = s->mapObject();
        std::string name;
        if (o != nullptr) {
            o->highlight();
            const char* n = o->selectionName(false);
            if (n != nullptr) name = n;
        }
        centreOn(s);
        // The id and its entry are added together on each pass, because the later lookup goes from
        // row number to id alone.
        locatedIds->insert(reinterpret_cast<void*>(static_cast<uintptr_t>(s->symbolId())));
        entries.push_back(entryFor(name.c_str(), s));
        if (o != nullptr) o->flushFieldCache();
    }
    fillList(this, entries);
    setMessage(countedMessage(static_cast<int>(entries.size())).c_str());
}

// Scrolls the symbol's submap so that the symbol lies near the middle of its window, keeping the
// current zoom. It returns without a change when there is no submap, no usable zoom or no usable
// position.
void Locate::centreOn(MapSymbol* symbol) {
    Submap* m = symbol != nullptr ? symbol->submap() : nullptr;
    if (m == nullptr || map == nullptr) return;
    // Read before the zoom is changed below, since this value is needed to restore it.
    float zoom = m->zoomFactor();
    int x = symbol->xCoord(), y = symbol->yCoord();
    int width = m->windowWidth(), height = m->windowHeight();
    if (x == 0 && y == 0 && symbol->endpoint1Id() != 0 && symbol->endpoint2Id() != 0) {
        // A connection keeps no position of its own: the middle of its ends.
        MapSymbol* a = map->findMapSymbol(symbol->endpoint1Id());
        MapSymbol* b = map->findMapSymbol(symbol->endpoint2Id());
        if (a != nullptr && b != nullptr) {
            // Ends at (100, 200) and (300, 400) give (200, 300). If either end is no longer on the
            // map, x and y stay 0 and the method returns below.
            x = (a->xCoord() + b->xCoord()) / 2;
            y = (a->yCoord() + b->yCoord()) / 2;
        }
    }
    // Written as a negation so that a zoom that is not a number is turned away as well as zero and
    // negative ones; zoom is a divisor below.
    if (!(zoom > 0) || x == 0 || y == 0) return;
    m->mapToWindow(&x, &y);
    // Half a window is taken off so the symbol lands in the centre, then the result is scaled back
    // by the zoom. With x 1000, width 800 and zoom 2 the origin is (1000 - 400) / 2 = 300.
    int originX = static_cast<int>(static_cast<float>(x - width / 2) / zoom);
    int originY = static_cast<int>(static_cast<float>(y - height / 2) / zoom);
    // Near the left or top edge the origin would be negative: x 100 with the same window gives
    // -150, which becomes 0, so the symbol then sits off centre.
    if (originX < 0) originX = 0;
    if (originY < 0) originY = 0;
    int baseWidth = m->baseZoomWidth(), baseHeight = m->baseZoomHeight();
    // The zoom goes to 1 at the top left corner first and then back to the saved value with the
    // new origin. The base sizes are read before the first call so that both calls use the same
    // ones.
    m->zoomFactor(1.0f, baseWidth, baseHeight, true, 0, 0);
    m->zoomFactor(zoom, baseWidth, baseHeight, true, originX, originY);
}

void Locate::listAction(XmListCallbackStruct* call) {
    if (call == nullptr) return;
    if (call->reason == XmCR_MULTIPLE_SELECT) {
        // In multiple selection the callback also runs when a row is deselected, so a count of 0
        // switches Open and Select off again.
        Boolean any = call->selected_item_count > 0 ? True : False;
        if (openButton != nullptr) XtSetSensitive(openButton, any);
        if (selectButton != nullptr) XtSetSensitive(selectButton, any);
    } else if (call->reason == XmCR_DEFAULT_ACTION) {
        // A double click opens the submap of that one row, whatever else is selected. The symbol
        // is looked up by id at this moment, because it may have been deleted since the search.
        unsigned int id = idAt(locatedIds, call->item_position);
        MapSymbol* s = id != 0 && map != nullptr ? map->findMapSymbol(id) : nullptr;
        if (s != nullptr && s->submap() != nullptr)
            s->submap()->display(nullptr);
        else
            showError("Selected symbol is no longer on the map.");
    }
}

namespace {

// The selected positions of the list, in the order the list reports them.
std::vector<int> selectedPositions(Widget list) {
    std::vector<int> out;
    int* positions = nullptr;
    int count = 0;
    // The call returns False when nothing is selected, and then there is no array to free.
    // Otherwise the caller must free the positions, so they are copied into the vector first.
    if (list != nullptr && XmListGetSelectedPos(list, &positions, &count)) {
        out.assign(positions, positions + count);
        XtFree(reinterpret_cast<char*>(positions));
    }
    return out;
}

}  // namespace

static void reportMissing(Locate* d, int missing) {
    if (missing <= 0) return;
    char message[256];
    // Callers count the misses and report them once at the end, so several vanished symbols give
    // one box and not one each.
    snprintf(message, sizeof message, text(355, "%d symbol(s) no longer on the map."), missing);
    d->showError(message);
}

void Locate::openSubmaps() {
    if (map == nullptr) return;
    // Displaying a submap can lead to this dialog being closed. The scope keeps the object alive
    // until the method ends and lets the loop notice.
    DialogScope scope(this);
    int missing = 0;
    // The loop runs over a copy of the positions, so it does not depend on the list widget while
    // submaps are being opened.
    for (int p : selectedPositions(locatedList)) {
        unsigned int id = idAt(locatedIds, p);
        MapSymbol* s = id != 0 ? map->findMapSymbol(id) : nullptr;
        if (s == nullptr || s->submap() == nullptr) {
            ++missing;
            continue;
        }
        s->submap()->display(nullptr);
        // Leaves before the next row and before reportMissing, as both would use a dialog that is
        // closed.
        if (scope.closed()) return;
    }
    reportMissing(this, missing);
}

void Locate::selectObjects(bool add) {
    if (map == nullptr) return;
    // Without add the rows replace the map's current selection; with it they are joined to what is
    // already selected. The clearing comes before the loop so that it cannot undo the new
    // selections.
    if (!add && map->selectionList() != nullptr) map->selectionList()->clear(0);
    int missing = 0;
    for (int p : selectedPositions(locatedList)) {
        unsigned int id = idAt(locatedIds, p);
        MapSymbol* s = id != 0 ? map->findMapSymbol(id) : nullptr;
        if (s == nullptr || s->mapObject() == nullptr) {
            ++missing;
            continue;
        }
        // Selection works on objects, so two rows for symbols of the same object both lead to that
        // object.
        s->mapObject()->select();
    }
    reportMissing(this, missing);
}

// ---- the callbacks: the dialog is their client data ---------------------------------
//
// Each runs in the dialog's scope: a dialog closed while one of its boxes is
// up keeps its object until the callback returns, and nothing more is done
// for it.

void LocateClose_CB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Locate*>(dialog);
    DialogScope scope(d);
    if (!scope.closed()) d->okAction();
}

void LocateApply_CB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Locate*>(dialog);
    DialogScope scope(d);
    if (scope.closed()) return;
    // Set before the search, so that the results or an error text can replace it.
    d->setMessage(text(356, "Searching..."));
    d->locate();
}

void LocateOpen_CB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Locate*>(dialog);
    DialogScope scope(d);
    if (scope.closed()) return;
    d->setBusy(true);
    d->openSubmaps();
    // A dialog closed while submaps were opening must not have its busy state touched.
    if (!scope.closed()) d->setBusy(false);
}

void LocateSelect_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<Locate*>(dialog);
    DialogScope scope(d);
    if (scope.closed()) return;
    auto* cb = static_cast<XmAnyCallbackStruct*>(call);
    bool add = false;
    if (cb != nullptr && cb->event != nullptr) {
        const XEvent* e = cb->event;
        // Key and button events keep their modifier state in different members of the XEvent
        // union, so the type decides which one to read. Control held down means add; without an
        // event, add stays false and the selection is replaced.
        if (e->type == ButtonPress || e->type == ButtonRelease)
            add = (e->xbutton.state & ControlMask) != 0;
        else if (e->type == KeyPress || e->type == KeyRelease)
            add = (e->xkey.state & ControlMask) != 0;
    }
    d->setBusy(true);
    d->selectObjects(add);
    if (scope.closed()) return;
    locatesupport::pause();
    d->setBusy(false);
}

void LocateHelp_CB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Locate*>(dialog);
    DialogScope scope(d);
    if (!scope.closed()) d->showHelp();
}

void LocateList_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<Locate*>(dialog);
    DialogScope scope(d);
    if (!scope.closed()) d->listAction(static_cast<XmListCallbackStruct*>(call));
}
