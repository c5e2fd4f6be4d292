// The hidden-objects dialog: construction and form, the list of the
// submap's hidden symbols, its callbacks, and closing. The list is a picture
// taken at the last update; the submap and the symbols are found again by id
// each time the dialog acts, since either may be deleted while it is open.
#include "objdialogs/Hidden.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include <string>
#include <vector>

#include "ListArgs.h"
#include "model/Containers.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

namespace {

const char* text(int number, const char* fallback) { return _qzwMsg(5, number, fallback); }

std::string titleFor(Submap* submap) {
    std::string title = text(406, "Hidden Objects - ");
    const char* name = submap != nullptr ? submap->name() : nullptr;
    title += submap != nullptr ? (name != nullptr ? name : "") : text(407, "No Submap");
    return title;
}

void deleteEntries(HidSymInfoList* list) {
    if (list == nullptr) return;
    std::vector<HidSymInfo*> entries;
    HidSymInfoListIter it(list);
    for (HidSymInfo* e = it++; e != nullptr; e = it++) entries.push_back(e);
    for (HidSymInfo* e : entries) list->remove(e);
    delete list;
}

}  // namespace

HidSymDialog::HidSymDialog(Widget parent, Map* m, Submap* s, Hidden* controller)
    : Dialog(parent, 52, titleFor(s).c_str(), "HidSymDialog", false) {
    map = m;
    submapId = s != nullptr ? s->submapId() : 0;
    hidden = controller;
    titleString_ = copyString(titleFor(s).c_str());
    thisSubmapOnly = true;
    setBusy(true);
    buildForm();
    setBusy(false);
}

HidSymDialog::~HidSymDialog() {
    XtFree(reinterpret_cast<char*>(buttons));
    buttons = nullptr;
    deleteEntries(hidSymInfoList);
    hidSymInfoList = nullptr;
    deleteString(titleString_);
    titleString_ = nullptr;
    // A dialog gone leaves no controller behind to be found by the next
    // request.
    Hidden* controller = hidden;
    hidden = nullptr;
    if (controller != nullptr && controller->dialog == this) controller->dialog = nullptr;
    Hidden::destroy(controller);
}

Submap* HidSymDialog::submap() const { return map != nullptr ? map->findSubmap(submapId) : nullptr; }

Widget HidSymDialog::button(int index) const { return buttons != nullptr ? buttons[index] : nullptr; }

void HidSymDialog::buildForm() {
    if (pane() == nullptr) return;
    Widget info = createWorkForm("info");
    workForms[0] = info;
    createOkHelpButtons(nullptr);

    symbolList = objlists::createTitledList(info, "h_label", text(408, "Hidden Objects:"), "list", 8,
                                            "MWMWMWMWMWMWMWMWMWMWW", listSelection_CB, this)
                     .list;
    XmAddTabGroup(symbolList);

    ButtonItem items[4];
    items[hiddenUpdateList] = ButtonItem{text(149, "Update List"), "refresh", updateList_CB, this, 0};
    items[hiddenUnhide] = ButtonItem{text(403, "Unhide Selected"), "unhide_sel", unhide_CB, this, 0};
    items[hiddenUnhideWithConnections] =
        ButtonItem{text(404, "Unhide Selected\nand Connections"), "unhide_sel_conn", unhide_CB, this, 0};
    items[hiddenSelectAll] = ButtonItem{text(405, "Select All"), "unhide_all", selectAll_CB, this, 0};
    objwidgets::beside(XtParent(symbolList), 10);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    Widget panel = CreateVerticalButtonPanel(info, "cmds", items, buttonCount, 0, &buttons);
    if (panel != nullptr) {
        XtManageChild(panel);
        XmAddTabGroup(panel);
    }
    for (int i = hiddenUnhide; i <= hiddenSelectAll; ++i) objlists::setSensitive(button(i), false);
    defaultButton = button(hiddenUnhideWithConnections);
    if (defaultButton != nullptr) XtVaSetValues(info, XmNdefaultButton, defaultButton, nullptr);

    // Below the panel, the taller of the two.
    objwidgets::push(XmNtopAttachment, XmATTACH_WIDGET);
    objwidgets::pushWidget(XmNtopWidget, panel != nullptr ? panel : XtParent(symbolList));
    objwidgets::push(XmNtopOffset, 10);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    Widget scopeLabel = CreateLabel(info, "unhideLabel", text(409, "Unhide from:"), 0);
    XtManageChild(scopeLabel);

    objwidgets::below(scopeLabel);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    objwidgets::push(XmNorientation, XmHORIZONTAL);
    objwidgets::push(XmNspacing, 20);
    objwidgets::push(XmNmarginHeight, 0);
    objwidgets::push(XmNpacking, XmPACK_TIGHT);
    Widget scope = CreateRadioBox(info, "unhideRB");
    thisSubmapToggle = CreateManagedToggle(scope, text(410, "this submap"), "thisTB", 1, scope_CB, this, 0);
    allSubmapsToggle = CreateManagedToggle(scope, text(411, "all submaps"), "allTB", 0, scope_CB, this, 0);
    XmAddTabGroup(thisSubmapToggle);
    XmAddTabGroup(allSubmapsToggle);
    XtManageChild(scope);
    XtManageChild(info);

    refreshAndShow();
}

// ---- the list ----------------------------------------------------------------------

char** HidSymDialog::collectHiddenSymbols(int* count) {
    deleteEntries(hidSymInfoList);
    hidSymInfoList = new HidSymInfoList;
    std::vector<std::string> texts;
    Submap* s = submap();
    if (s != nullptr && s->symbols() != nullptr) {
        MapSymbolListIter it(s->symbols());
        for (MapSymbol* symbol = it++; symbol != nullptr; symbol = it++) {
            if (!symbol->isHidden()) continue;
            hidSymInfoList->insert(new HidSymInfo(symbol));
            MapObject* object = symbol->mapObject();
            const char* name = object != nullptr ? object->selectionName(false) : nullptr;
            texts.emplace_back(name != nullptr ? name : "");
            if (object != nullptr) object->flushFieldCache();
        }
    }
    *count = static_cast<int>(texts.size());
    char** out = new char*[texts.size() + 1];
    for (size_t i = 0; i < texts.size(); ++i) out[i] = copyString(texts[i].c_str());
    out[texts.size()] = nullptr;
    return out;
}

void HidSymDialog::updateTitleString() {
    std::string title = titleFor(submap());
    if (titleString_ != nullptr && title == titleString_) return;
    deleteString(titleString_);
    titleString_ = copyString(title.c_str());
    if (formDialog != nullptr) XtVaSetValues(XtParent(formDialog), XmNtitle, titleString_, nullptr);
}

void HidSymDialog::updateList() {
    int count = 0;
    char** texts = collectHiddenSymbols(&count);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        items.emplace_back(texts[i]);
        deleteString(texts[i]);
    }
    delete[] texts;
    // A submap deleted since the dialog opened reads as none.
    updateTitleString();
    objlists::replaceItems(symbolList, items);
    objlists::setSensitive(button(hiddenUnhide), false);
    objlists::setSensitive(button(hiddenUnhideWithConnections), false);
    objlists::setSensitive(button(hiddenSelectAll), count > 0 && canUnhide());
}

void HidSymDialog::refreshAndShow() {
    updateList();
    show();
}

bool HidSymDialog::canUnhide() const {
    Submap* s = submap();
    return s != nullptr && map != nullptr && !s->isReadOnly() && !map->isReadOnly();
}

void HidSymDialog::setUnhideSensitive() {
    bool on = !objlists::selectedPositions(symbolList).empty() && canUnhide();
    objlists::setSensitive(button(hiddenUnhide), on);
    objlists::setSensitive(button(hiddenUnhideWithConnections), on);
}

void HidSymDialog::selectedSymbols(MapSymbolList* out) {
    if (hidSymInfoList == nullptr) return;
    HidSymInfoListIter entries(hidSymInfoList);
    for (int position : objlists::selectedPositions(symbolList)) {
        HidSymInfo* e = entries[position - 1];
        // Symbols deleted since the list was taken are passed over.
        MapSymbol* symbol = e != nullptr ? e->symbol() : nullptr;
        if (symbol != nullptr && !out->isIn(symbol)) out->insert(symbol);
    }
}

// ---- callbacks -----------------------------------------------------------------------

void HidSymDialog::updateList_CB(Widget, XtPointer dialog, XtPointer) {
    auto* self = static_cast<HidSymDialog*>(dialog);
    self->setBusy(true);
    self->updateList();
    self->setBusy(false);
}

void HidSymDialog::listSelection_CB(Widget, XtPointer dialog, XtPointer) {
    static_cast<HidSymDialog*>(dialog)->setUnhideSensitive();
}

void HidSymDialog::selectAll_CB(Widget, XtPointer dialog, XtPointer) {
    auto* self = static_cast<HidSymDialog*>(dialog);
    if (self->symbolList == nullptr) return;
    XmListDeselectAllItems(self->symbolList);
    int count = 0;
    XtVaGetValues(self->symbolList, XmNitemCount, &count, nullptr);
    // Only the last selection reports, so the buttons follow once.
    for (int p = 1; p <= count; ++p) XmListSelectPos(self->symbolList, p, p == count ? True : False);
    if (count == 0) self->setUnhideSensitive();
}

void HidSymDialog::scope_CB(Widget, XtPointer dialog, XtPointer) {
    auto* self = static_cast<HidSymDialog*>(dialog);
    // Read the state rather than the order of the radio box's reports.
    self->thisSubmapOnly = XmToggleButtonGetState(self->thisSubmapToggle) != 0;
}

void HidSymDialog::unhide_CB(Widget w, XtPointer dialog, XtPointer) {
    auto* self = static_cast<HidSymDialog*>(dialog);
    // The submap went since the list was taken: the list shows it so.
    if (self->submap() == nullptr) {
        self->updateList();
        return;
    }
    bool withConnections = w == self->button(hiddenUnhideWithConnections);
    if (self->thisSubmapOnly)
        self->unhideOnSubmap(withConnections);
    else
        self->unhideEverywhere(withConnections);
}

// ---- closing ----------------------------------------------------------------------------

void HidSymDialog::okAction() {
    deleteEntries(hidSymInfoList);
    hidSymInfoList = nullptr;
    hide();
    if (symbolList != nullptr) XmListDeselectAllItems(symbolList);
    objlists::setSensitive(button(hiddenUnhide), false);
    objlists::setSensitive(button(hiddenUnhideWithConnections), false);
}

void HidSymDialog::cancelAction() { okAction(); }

void HidSymDialog::mapClosing() {
    hide();
    Hidden* controller = hidden;
    hidden = nullptr;
    if (controller != nullptr) controller->dialog = nullptr;
    Hidden::destroy(controller);
    closeWindow();
}

void HidSymDialog::snapshotClosing() { mapClosing(); }
