// The add and describe dialog: construction in its three modes, the form,
// filling it, and what OK and Cancel hand to the owner.
#include "objdialogs/AddDescribe.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AddDescribeText.h"
#include "appmgr/AppManager.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "objdialogs/AddConn.h"
#include "objdialogs/AddIcon.h"
#include "objdialogs/Attributes.h"
#include "objdialogs/Describe.h"
#include "objdialogs/FieldBinding.h"
#include "objdialogs/SelectionName.h"
#include "objdialogs/TargetObjects.h"
#include "qzcat.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "WheelScroll.h"
#include "widgets/Create.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"
#include "../common/SnapshotTitle.h"

using namespace adddesc;

namespace {

// The map of the owner's window is read-only, or the submap it shows is.
bool ownerReadOnly(Describe* owner) {
    // An owner without a window counts as writable. The map is asked before the submap, so a
    // read-only map settles the answer whatever the submap says.
    Main_win* window = owner != nullptr ? owner->window() : nullptr;
    if (window == nullptr) return false;
    Map* map = window->map();
    if (map != nullptr && map->isReadOnly()) return true;
    Submap* submap = window->submap();
    return submap != nullptr && submap->isReadOnly() != 0;
}

// Applications and actions are chosen while the event loop runs: the
// registry may drop one meanwhile, and only what it still holds is handed on.
bool registered(App* app) {
    // The app is only compared with the entries of the registry, never followed, so a pointer
    // whose application is already gone may be passed in. With no registry nothing counts as
    // registered.
    AppList* apps = app != nullptr && appmgr != nullptr ? appmgr->appList() : nullptr;
    if (apps == nullptr) return false;
    AppListIter it(apps);
    for (App* a = it++; a != nullptr; a = it++)
        if (a == app) return true;
    return false;
}

// The order of the tests matters: registered() has to pass before app->actions() is called,
// because a dropped application must not be dereferenced. The action itself is only compared, so a
// stale one gives false.
bool hasAction(App* app, Action* action) {
    if (action == nullptr || !registered(app) || app->actions() == nullptr) return false;
    ActionListIter it(app->actions());
    for (Action* a = it++; a != nullptr; a = it++)
        if (a == action) return true;
    return false;
}

// Takes the address of the list pointer because the list itself may go: one left with no entries
// is deleted and the pointer set to null. The owner is thus handed either null or a list with at
// least one application.
void dropUnregistered(SimpleAppList** list) {
    if (*list == nullptr) return;
    // The applications to drop are gathered first and removed after the walk, so the list does not
    // change under its iterator.
    std::vector<App*> gone;
    SimpleAppListIter it(*list);
    for (App* a = it++; a != nullptr; a = it++)
        if (!registered(a)) gone.push_back(a);
    for (App* a : gone) (*list)->remove(a);
    if ((*list)->size() == 0) {
        delete *list;
        *list = nullptr;
    }
}

// The label keeps its own copy of the string, so the XmString made here is freed at once. The
// first label of a form passes null for above; the others name the widget they sit under.
Widget makeLabel(Widget parent, const char* name, const char* text, Widget above) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text));
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    attachBelow(w, above);
    return w;
}

// XmNmaxLength bounds what is typed, not what the program sets, so a longer value needs the care
// keepWhole() takes. A field that is not editable shows no cursor either.
Widget makeText(Widget parent, const char* name, int columns, bool editable, Widget above) {
    Widget w = XtVaCreateManagedWidget(name, xmTextWidgetClass, parent, XmNcolumns, columns, XmNmaxLength,
                                       shownLength, XmNeditable, editable ? True : False, XmNcursorPositionVisible,
                                       editable ? True : False, nullptr);
    attachBelow(w, above);
    return w;
}

Widget makeToggle(Widget parent, const char* name, const char* text, bool set) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text));
    Widget w = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s, XmNset,
                                       set ? True : False, nullptr);
    XmStringFree(s);
    return w;
}

// The radio box lets one toggle at a time be set. It is created unmanaged and managed only after
// its orientation and attachment are in place, so it is laid out once with the right settings.
Widget makeRadio(Widget parent, const char* name, bool horizontal, Widget above) {
    Widget w = XmCreateRadioBox(parent, const_cast<char*>(name), nullptr, 0);
    XtVaSetValues(w, XmNorientation, horizontal ? XmHORIZONTAL : XmVERTICAL, nullptr);
    attachBelow(w, above);
    XtManageChild(w);
    return w;
}

// The width comes from the sample text measured in the list's own font, times the factor: a sample
// 120 pixels wide with factor 2 makes a list 240 wide. XmCONSTANT then keeps the list from growing
// with a long item; it gets a scroll bar instead.
Widget makeList(Widget parent, const char* name, int visible, const char* widthSample, int widthFactor,
                Widget above) {
    Arg args[3];
    XtSetArg(args[0], XmNvisibleItemCount, visible);
    XtSetArg(args[1], XmNlistSizePolicy, XmCONSTANT);
    XtSetArg(args[2], XmNselectionPolicy, XmBROWSE_SELECT);
    Widget list = XmCreateScrolledList(parent, const_cast<char*>(name), args, 3);
    XmFontList fonts = nullptr;
    XtVaGetValues(list, XmNfontList, &fonts, nullptr);
    // Without a font list the sample cannot be measured, and the list keeps its default width.
    if (fonts != nullptr) {
        XmString sample = XmStringCreateLocalized(const_cast<char*>(widthSample));
        Dimension width = XmStringWidth(fonts, sample);
        XmStringFree(sample);
        if (width > 0) XtVaSetValues(list, XmNwidth, static_cast<Dimension>(width * widthFactor), nullptr);
    }
    // XmCreateScrolledList returns the list, but the child of the form is the scrolled window
    // around it. The attachment must go on that parent, and widgets placed below the list must
    // name the parent too.
    attachBelow(XtParent(list), above);
    XtManageChild(list);
    return list;
}

// The data pointer reaches the callback unchanged; the callers here pass the dialog itself, which
// the static callbacks cast back.
Widget makeButton(Widget parent, const char* name, const char* text, XtCallbackProc callback, XtPointer data,
                  Widget above) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text));
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtAddCallback(w, XmNactivateCallback, callback, data);
    attachBelow(w, above);
    return w;
}

}  // namespace

// ---- construction -----------------------------------------------------------

AddDescribe::AddDescribe(Widget parent, SymbolType* symbolType, int helpKind, void* owner, Submap* submap, int mode,
                         QZwFieldBindList* endValues1, QZwFieldBindList* endValues2)
    : Dialog(parent, helpKind, _qzwMsg(5, 182, "Add Object"), "addObject", false) {
    // The mode decides which type the untyped owner pointer is cast to, so the caller must pass a
    // pair that matches. Later code reads the owner only through a branch on the same mode.
    this->mode = mode;
    if (mode == ownerKindAddConn) this->owner.addConn = static_cast<AddConn*>(owner);
    else this->owner.addIcon = static_cast<AddIcon*>(owner);
    this->submap = submap;
    // The map and the id are kept beside the pointer so that currentSubmap() can look the submap
    // up afresh after the event loop has run.
    if (submap != nullptr) {
        submapMap_ = submap->map();
        submapId_ = submap->submapId();
    }
    this->symbolType = symbolType;
    // A new object starts from the capabilities of its symbol type. The list belongs to this
    // dialog and goes in the destructor, while the end values of a connection are borrowed and not
    // freed there.
    values = new FieldBindList(symbolType != nullptr ? symbolType->capabilities() : nullptr);
    this->endValues1 = endValues1;
    this->endValues2 = endValues2;
    explode = true;
    // The form has to exist before fill() writes into its widgets. There is no name and no comment
    // yet, hence the two nulls.
    buildForm();
    fill(nullptr, nullptr);
    // Opened by a drop (or a connection's ends) on the submap rather than
    // from a menu of its window, the box has no window to open over but
    // that submap's: it stands beside the submap's drawing, where the
    // operator still sees the symbol he is adding.
    besideDrawing = true;
    // A drop from the palette: the palette waits while the box is up, and
    // the box comes up over it.
    if (mode == ownerKindAddIcon && this->owner.addIcon != nullptr) overWindow = this->owner.addIcon->formDialog;
    // The global is lent only for the length of show(): if it is null, the submap's main window
    // stands in for it, and the former value is put back afterwards. Leaving it changed would make
    // later boxes open over that window.
    Widget opener = currentMainWindowWidget;
    if (opener == nullptr && submap != nullptr && submap->window() != nullptr &&
        submap->window()->mainWin() != nullptr)
        currentMainWindowWidget = submap->window()->mainWin()->mapWidget();
    show();
    currentMainWindowWidget = opener;
}

// The describing box works on its own copy of the values, so a Cancel leaves the caller's list as
// it was. The base gets a null title because the right one depends on the owner's map and is put
// in before build().
AddDescribe::AddDescribe(Widget parent, QZwFieldBindList* values, const char* selectionName, const char* comments,
                         int helpKind, Describe* owner, int mode)
    : Dialog(parent, helpKind, nullptr, "descObject", true) {
    this->mode = mode;
    this->owner.describe = owner;
    this->values = new FieldBindList(values);
    // Kept as it was at opening: okAction() compares the entered name with it to tell a changed
    // name from an untouched one.
    initialSelectionName = copyString(selectionName != nullptr ? selectionName : "");
    // Must be set before fill(), which locks the text fields when it is true.
    readOnly = ownerReadOnly(owner);
    char* title = describeTitle(owner);
    // The base's title is freed first, then the new copy takes its place; describeTitle() returns
    // a string that the dialog owns from here on.
    deleteString(titleString);
    titleString = title;
    // An unattended run builds no shell here, and buildForm() returns at once if there is no pane.
    if (!objwidgets::unattended()) build(parent);
    buildForm();
    fill(selectionName, comments);
    show();
    objwidgets::setText(commentsText, this->comments);
}

// Makes no form of its own and goes straight to the attribute box of a single application.
// FillInAttr() must run before SetAttributesIPMap(), which reads the enrollment the first one
// stored.
AddDescribe::AddDescribe(QZwFieldBindList* values, const char* selectionName, const char* comments, int helpKind,
                         Describe* owner, int mode)
    : Dialog(helpKind, "descObject") {
    attributesOnly = true;
    this->mode = mode;
    this->owner.describe = owner;
    this->values = new FieldBindList(values);
    initialSelectionName = copyString(selectionName != nullptr ? selectionName : "");
    readOnly = ownerReadOnly(owner);
    FillInAttr(selectionName, comments);
    SetAttributesIPMap();
}

// The child dialogs go first, while the lists they work with still exist. For enrollments and
// appActions only the arrays are deleted, since their entries are not owned here; the names are
// copies and are freed one by one.
AddDescribe::~AddDescribe() {
    releaseChildren();
    for (int i = 0; i < appCount; ++i) deleteString(appNames != nullptr ? appNames[i] : nullptr);
    delete[] appNames;
    delete[] enrollments;
    delete[] appActions;
    appNames = nullptr;
    enrollments = nullptr;
    appActions = nullptr;
    if (targets != nullptr) QZwDbFreeObjectIdList(targets);
    targets = nullptr;
    delete symbolApps;
    symbolApps = nullptr;
    deleteString(initialSelectionName);
    deleteString(wholeSelectionName_);
    deleteString(wholeComments_);
    delete values;
    values = nullptr;
}

// Child dialogs report their end through callbacks that clear the pointers;
// each is cleared first, so a child that reports nothing leaves none behind.
void AddDescribe::releaseChildren() {
    // Harmless to run twice: cancelAction() calls this and the destructor calls it again, and the
    // cleared pointers leave the second pass nothing to do.
    if (TargetObjects* t = targetDialog) {
        targetDialog = nullptr;
        t->cancelAction();
    }
    if (SelectionName* s = selectionNameDialog) {
        selectionNameDialog = nullptr;
        s->cancelAction();
    }
}

// Returns a heap copy that the caller must free. An owner without a window passes a null map on to
// snapshotTitle().
char* AddDescribe::describeTitle(Describe* owner) {
    const char* title = _qzwMsg(5, 183, "Object Description");
    Main_win* window = owner != nullptr ? owner->window() : nullptr;
    Map* map = window != nullptr ? window->map() : nullptr;
    return copyString(objwidgets::snapshotTitle(title, map).c_str());
}

Submap* AddDescribe::currentSubmap() const {
    // Looked up by id at each call, so the answer follows what the map holds now rather than a
    // pointer kept from the opening. An id of 0 means that no submap was given.
    if (submapMap_ == nullptr || submapId_ == 0) return nullptr;
    return submapMap_->findSubmap(submapId_);
}

Main_win* AddDescribe::ownerWindow() const {
    // Any mode other than the two adding ones is treated as describing, here and in endOwner(). A
    // missing owner gives null, which callers have to expect.
    switch (mode) {
    case ownerKindAddIcon:
        return owner.addIcon != nullptr ? owner.addIcon->addWindow : nullptr;
    case ownerKindAddConn:
        return owner.addConn != nullptr ? owner.addConn->window : nullptr;
    default:
        return owner.describe != nullptr ? owner.describe->window() : nullptr;
    }
}

// ---- the form -----------------------------------------------------------------

void AddDescribe::buildForm() {
    // No pane means no widgets at all, and their pointers stay unset; that is why fill() and
    // okAction() test widgets such as executeForm and executeToggle before using them.
    Widget p = pane();
    if (p == nullptr) return;
    XtVaSetValues(p, XmNmarginHeight, 0, nullptr);
    // The four forms share one pane that scrolls: a box made shorter than
    // they need (a small screen, the room over its palette) keeps each
    // field whole and reachable, where the paned window gave the lower
    // panes no height at all.
    objwidgets::push(XmNscrollingPolicy, XmAUTOMATIC);
    objwidgets::push(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
    objwidgets::push(XmNpaneMinimum, 60);
    fieldsPane_ = CreateScrolledWindow(p, "fields");
    if (fieldsPane_ == nullptr) return;
    XtManageChild(fieldsPane_);
    objwidgets::push(XmNmarginWidth, 0);
    objwidgets::push(XmNmarginHeight, 0);
    Widget column = CreatePanedWindow(fieldsPane_, "fieldsColumn", 1);
    if (column == nullptr) return;
    XtManageChild(column);
    const char* names[4] = {"info", "behavior", "attributes", "comments"};
    // The forms are reached by index from here on: 0 info, 1 behavior, 2 attributes, 3 comments.
    // All four are filled in every mode, and the last loop of this method manages only those the
    // mode shows.
    for (int i = 0; i < 4; ++i) {
        objwidgets::push(XmNmarginWidth, 18);
        objwidgets::push(XmNmarginHeight, 18);
        workForms[i] = CreateForm(column, names[i]);
    }
    bool adding = mode != ownerKindDescribe;

    // Type, label and its display.
    Widget info = workForms[0];
    Widget l = makeLabel(info, "symbolTypeLabel", _qzwMsg(5, 184, "Symbol Type:"), nullptr);
    typeText = makeText(info, "symbolType", 30, false, l);
    l = makeLabel(info, "labelLabel", _qzwMsg(5, 185, "Label:"), typeText);
    labelText = makeText(info, "label", 30, true, l);
    l = makeLabel(info, "dispLabelLabel", _qzwMsg(5, 186, "Display Label:"), labelText);
    Widget disp = makeRadio(info, "disp_lbl", true, l);
    // The two tests are opposites, so exactly one toggle starts set: a connection begins with its
    // label hidden, anything else with it shown.
    showLabelYes = makeToggle(disp, "yes", _qzwMsg(5, 187, "Yes"), mode != ownerKindAddConn);
    showLabelNo = makeToggle(disp, "no", _qzwMsg(5, 188, "No"), mode == ownerKindAddConn);

    // Explode, or execute an application action on targets.
    Widget behavior = workForms[1];
    l = makeLabel(behavior, "behaviorLabel", _qzwMsg(5, 189, "Behavior:"), nullptr);
    Widget radio = makeRadio(behavior, "behavior", true, l);
    explodeToggle = makeToggle(radio, "explode", _qzwMsg(5, 190, "Explode"), true);
    // One callback covers both choices, because in a radio box the Explode toggle also reports a
    // change when choosing Execute turns it off.
    XtAddCallback(explodeToggle, XmNvalueChangedCallback, behaviorCB, this);
    executeToggle = makeToggle(radio, "execute", _qzwMsg(5, 191, "Execute"), false);
    // Holds the execute and explode forms at the same corner, so only one of them may be managed
    // at a time. Explode starts managed and execute unmanaged, in step with the toggles above.
    Widget actionInfo = XtVaCreateManagedWidget("actionInfo", xmFormWidgetClass, behavior, nullptr);
    attachBelow(actionInfo, radio);
    executeForm = XtVaCreateWidget("execute", xmFormWidgetClass, actionInfo, XmNtopAttachment, XmATTACH_FORM,
                                   XmNleftAttachment, XmATTACH_FORM, nullptr);
    const char* actionLabel = _qzwMsg(5, 192, "Application Action:");
    appActionLabel = makeLabel(executeForm, "appActionLabel", actionLabel, nullptr);
    // The label's own text is the width sample, doubled by the factor 2, so the list follows the
    // length of a translated label.
    appActionList = makeList(executeForm, "appActionList", 5, actionLabel, 2, appActionLabel);
    XtAddCallback(appActionList, XmNbrowseSelectionCallback, appActionSelectCB, this);
    l = makeLabel(executeForm, "selectionLabel", _qzwMsg(5, 193, "Selection:"), XtParent(appActionList));
    actionText = makeText(executeForm, "selectionT", 30, false, l);
    l = makeLabel(executeForm, "targetLabel", _qzwMsg(5, 194, "Target Objects:"), actionText);
    Widget choices = makeRadio(executeForm, "target_object_choices", false, l);
    targetSelf = makeToggle(choices, "self", _qzwMsg(5, 195, "Self"), true);
    targetNone = makeToggle(choices, "none", _qzwMsg(5, 73, "None"), false);
    targetCreateList = makeToggle(choices, "createList", _qzwMsg(5, 196, "Create List"), false);
    // A toggle of a radio box reports when it is turned off as well as on, so moving from Self to
    // None calls both targetSelfCB and targetNoneCB.
    XtAddCallback(targetSelf, XmNvalueChangedCallback, targetSelfCB, this);
    XtAddCallback(targetNone, XmNvalueChangedCallback, targetNoneCB, this);
    XtAddCallback(targetCreateList, XmNvalueChangedCallback, targetListCB, this);
    explodeForm = XtVaCreateManagedWidget("explode", xmFormWidgetClass, actionInfo, XmNtopAttachment, XmATTACH_FORM,
                                          XmNleftAttachment, XmATTACH_FORM, nullptr);
    makeLabel(explodeForm, "child_submap_info",
              _qzwMsg(5, 197,
                      "For explodable symbols, you can create a child submap\nby double-clicking on the symbol after "
                      "you OK this box.\nAn application may create the child submap for you."),
              nullptr);

    // The applications that enrol for the object, and the selection name.
    Widget attrs = workForms[2];
    l = makeLabel(attrs, "attributesLabel", _qzwMsg(5, 199, "Object Attributes:"), nullptr);
    appList = makeList(attrs, "app_list", 3, "MWMWMWMWMWMWMWMWMWMW", 1, l);
    // One click picks the application; a double click goes to the same callback as the button
    // below, which tells the two apart by the widget.
    XtAddCallback(appList, XmNbrowseSelectionCallback, appSelectCB, this);
    XtAddCallback(appList, XmNdefaultActionCallback, SetAttrCB, this);
    setAttributesButton =
        makeButton(attrs, "set_attr",
                   adding ? _qzwMsg(5, 201, "Set Object Attributes...")
                          : _qzwMsg(5, 200, "View/Modify Object Attributes..."),
                   SetAttrCB, this, XtParent(appList));
    // Starts greyed: appSelected() enables it once an application that can answer is chosen, which
    // happens as soon as fillAppList() selects the first entry.
    XtSetSensitive(setAttributesButton, False);
    l = makeLabel(attrs, "selectionNameLabel", _qzwMsg(5, 202, "Selection Name:"), setAttributesButton);
    selectionNameText = makeText(attrs, "selection_name", 30, true, l);
    selectionNameButton = makeButton(attrs, "name_list", _qzwMsg(5, 203, "Set Selection Name ..."), selectionNameCB,
                                     this, selectionNameText);

    l = makeLabel(workForms[3], "commentsLabel", _qzwMsg(5, 142, "Comments:"), nullptr);
    commentsText = XtVaCreateManagedWidget("text", xmTextWidgetClass, workForms[3], XmNeditMode, XmMULTI_LINE_EDIT,
                                           XmNrows, 2, XmNcolumns, 30, XmNwordWrap, True, XmNmaxLength,
                                           shownLength, nullptr);
    attachBelow(commentsText, l);

    createOkCancelHelpButtons(nullptr, nullptr);

    // Left out when describing, since the label field then sits in a form that the loop below does
    // not manage.
    if (adding) {
        XtAddCallback(labelText, XmNlosingFocusCallback, copyIfEmptyCB, this);
        XtAddCallback(labelText, XmNactivateCallback, copyIfEmptyCB, this);
        XtAddCallback(selectionNameText, XmNlosingFocusCallback, copyIfEmptyCB, this);
        XtAddCallback(selectionNameText, XmNactivateCallback, copyIfEmptyCB, this);
    }
    // Only attributes and comments describe an existing object.
    for (int i = adding ? 0 : 2; i < 4; ++i) XtManageChild(workForms[i]);
    // The wheel over any field moves the fields, as over their scroll bar.
    qzx::scrollByWheel(fieldsPane_);
}

// The scrolled pane asks for the whole height and width of the fields, and
// room for its scroll bar: shown whole where the screen has room, it
// scrolls only where the box is made shorter.
void AddDescribe::fitContents(int* askedWidth, int* askedHeight) {
    if (fieldsPane_ == nullptr) return;
    Widget column = nullptr, bar = nullptr;
    XtVaGetValues(fieldsPane_, XmNworkWindow, &column, XmNverticalScrollBar, &bar, nullptr);
    if (column == nullptr) return;
    // The sizes the forms took for their fields (a query of a form's wish
    // would lay its fields out again, at their least sizes).
    Dimension spacing = 0;
    // The gap the paned window puts between two forms; it counts in the total height below.
    XtVaGetValues(column, XmNspacing, &spacing, nullptr);
    int width = 0, height = 0, shown = 0;
    for (Widget form : workForms) {
        // Forms that are not managed take no room: describing measures two of them, adding all
        // four.
        if (form == nullptr || !XtIsManaged(form)) continue;
        Dimension w = 0, h = 0;
        XtVaGetValues(form, XmNwidth, &w, XmNheight, &h, nullptr);
        width = std::max(width, static_cast<int>(w));
        // The first form adds no gap and each later one adds one. Heights of 100, 80 and 60 with a
        // spacing of 8 give 100 + 88 + 68 = 256.
        height += h + (shown++ > 0 ? spacing : 0);
    }
    // Nothing has been laid out yet, so the caller's sizes are left as they came in.
    if (width <= 0 || height <= 0) return;
    Dimension barWidth = 0, barSpacing = 0, shadow = 0;
    if (bar != nullptr) XtVaGetValues(bar, XmNwidth, &barWidth, nullptr);
    XtVaGetValues(fieldsPane_, XmNspacing, &barSpacing, XmNshadowThickness, &shadow, nullptr);
    // The shadow counts on both sides: a thickness of 2 gives 2 * 2 + 4 = 8 pixels.
    const int edges = 2 * shadow + 4;
    // Only the vertical bar is allowed for, so its width and gap are added to the width and
    // nothing to the height.
    const int wantWidth = width + edges + barWidth + barSpacing, wantHeight = height + edges;
    // The shell takes no request of what it holds: it is given the room the
    // pane lacks, which the pane alone then takes (the buttons keep theirs).
    Dimension paneWidth = 0, paneHeight = 0, shellWidth = 0, shellHeight = 0;
    XtVaGetValues(fieldsPane_, XmNwidth, &paneWidth, XmNheight, &paneHeight, nullptr);
    Widget shell = XtParent(formDialog);
    XtVaGetValues(shell, XmNwidth, &shellWidth, XmNheight, &shellHeight, nullptr);
    // Only growth is asked for. If 420 is wanted and the pane is 300 high in a shell of 500, 120
    // is lacking and the shell is asked to be 620. A pane that is already larger gives a negative
    // difference, which max() turns into 0.
    const int moreWidth = std::max(0, wantWidth - paneWidth), moreHeight = std::max(0, wantHeight - paneHeight);
    if (moreWidth == 0 && moreHeight == 0) return;
    *askedWidth = shellWidth + moreWidth;
    *askedHeight = shellHeight + moreHeight;
}

// A value longer than the text shows is kept whole: an OK that leaves the
// shown part alone hands back the whole value, never a cut one.
void AddDescribe::keepWhole(const char* name, const char* text) {
    // The shown copies go into the text fields, and the whole ones are what enteredSelectionName()
    // and enteredComments() fall back on. A null whole copy means that the shown one is all there
    // is.
    copyShown(selectionName, name);
    copyShown(comments, text);
    assignIfLong(&wholeSelectionName_, name);
    assignIfLong(&wholeComments_, text);
}

void AddDescribe::fill(const char* name, const char* text) {
    if (mode != ownerKindDescribe && symbolType != nullptr) objwidgets::setText(typeText, symbolType->fullName());
    // Fills the list and, if it has an entry, selects the first, which also sets the state of the
    // attributes button.
    fillAppList();
    if (mode != ownerKindDescribe && executeForm != nullptr) {
        // The toggles are set below with notification off, so behaviorCB does not run; the form
        // swap and the explode flag therefore have to be done by hand here to agree with them.
        XtUnmanageChild(executeForm);
        XtManageChild(explodeForm);
        explode = true;
        XmToggleButtonSetState(executeToggle, False, False);
        XmToggleButtonSetState(explodeToggle, True, False);
    }
    keepWhole(name, text);
    objwidgets::setText(selectionNameText, selectionName);
    objwidgets::setText(commentsText, comments);
    // The texts stay readable but take no typing and are skipped by the Tab key. With the name
    // button greyed too, no entry on the form can change a read-only map.
    if (readOnly && selectionNameText != nullptr) {
        SetTextReadOnly(selectionNameText);
        SetTextReadOnly(commentsText);
        XmRemoveTabGroup(selectionNameText);
        XmRemoveTabGroup(commentsText);
        XtSetSensitive(selectionNameButton, False);
    }
}

char* AddDescribe::enteredSelectionName() const {
    // Gives a heap copy for the caller to free; okAction() puts it into a TextCopy for that.
    return wholeUnlessEdited(selectionNameText, selectionName, wholeSelectionName_);
}

char* AddDescribe::enteredComments() const { return wholeUnlessEdited(commentsText, comments, wholeComments_); }

// ---- OK and Cancel --------------------------------------------------------------

bool AddDescribe::sameTypeAsExisting(QZwObjectId existing) {
    // Two objects are of the same type when each single Boolean value of the new one is found in
    // the database with the same value. A new object with a field set true does not match an
    // existing one that has it false or lacks it. Text, numbers and lists are not compared, nor
    // are fields that only the existing object has.
    QZwFieldBindList* theirs = QZwDbGetFieldValues(existing);
    bool same = true;
    QZwFieldId isInterface = mode == ownerKindAddConn ? QZwDbFieldNameToFieldId("isInterface") : 0;
    // For a connection, an existing object that has this field at all is accepted, whatever its
    // value, and the comparison is skipped.
    if (isInterface != 0 && findBoundValue(theirs, isInterface) != nullptr) {
        same = true;
    } else {
        FieldBindListIter it(values);
        for (FieldBinding* b = it++; b != nullptr && same; b = it++) {
            FieldValue* v = b->value();
            if (v == nullptr || v->type() != qzwBooleanField || v->isList()) continue;
            QZwFieldValue* other = findBoundValue(theirs, b->fieldId());
            same = other != nullptr && other->field_type == qzwBooleanField && other->un.bool_val == v->booleanValue();
        }
    }
    // The list fetched from the database belongs to this method, and both ways through the test
    // arrive here to free it.
    if (theirs != nullptr) QZwDbFreeFieldBindList(theirs);
    return same;
}

void AddDescribe::okAction() {
    // Nothing can have been changed, so OK closes the box the way Cancel does and hands nothing to
    // the owner.
    if (readOnly) {
        cancelAction();
        return;
    }
    // The open attribute box may still bring values, so OK waits for it. The message depends on
    // whether the application has yet to answer the first verification or the operator has yet to
    // close the box.
    if (attributesOpen) {
        showError(attributes != nullptr && attributes->initialVerifyPending()
                      ? _qzwMsg(5, 204, "Command was issued to application.  Wait.\n")
                      : _qzwMsg(5, 205, "Attribute box open.  Cancel attribute box first.\n"));
        return;
    }
    // An open selection name box is accepted first, before the fields are read, so that a name it
    // sets is the one used below.
    if (SelectionName* s = selectionNameDialog) s->okAction();

    // Each TextCopy frees its string on every way out, and this method has several early returns.
    TextCopy comment(enteredComments());
    TextCopy name(enteredSelectionName());
    QZwFieldId nameField = atlas != nullptr ? atlas->selectionNameField() : 0;
    FieldBinding* nameBinding = nameField != 0 ? values->findBinding(nameField) : nullptr;
    // Keeps the name field of the values and the entered name in step. With "alpha" bound,
    // entering "beta" changes the binding to "beta", while an empty field falls back on "alpha".
    if (nameBinding != nullptr && nameBinding->value() != nullptr) {
        FieldValue* v = nameBinding->value();
        if (strcmp_new(v->stringValue(), name.get()) != 0) {
            if (name.get()[0] != '\0') v->setString(name.get());
            else name.reset(copyString(v->stringValue() != nullptr ? v->stringValue() : ""));
        }
    }
    // These three keep their empty defaults when describing, as they belong to a symbol being
    // added.
    TextCopy label(nullptr);
    bool execute = false;
    bool hideLabel = false;
    if (mode != ownerKindDescribe) {
        label.reset(textCopy(labelText));
        execute = executeToggle != nullptr && XmToggleButtonGetState(executeToggle);
        hideLabel = showLabelNo != nullptr && XmToggleButtonGetState(showLabelNo);
    }
    // Tested only after the fallback above, so it stops the operation just when neither the field
    // nor the values have a name.
    if (name.get()[0] == '\0') {
        showError(_qzwMsg(5, 206, "Selection name MUST be assigned"));
        return;
    }
    QZwObjectId existing = 0;
    // An id of 0 means the name is free. If it is taken, a different type refuses the add
    // outright, and the same type asks the operator first, since a second symbol for the same
    // object is allowed.
    if (mode != ownerKindDescribe && (existing = QZwDbSelectionNameToObjectId(name.get())) != 0) {
        if (!sameTypeAsExisting(existing)) {
            showError(withName(_qzwMsg(5, 418,
                                       "An object with selection name %s already exists and is a different type.\n"
                                       "You can only use the same selection name if the objects are the same "
                                       "type.\n\n"),
                               name.get())
                          .c_str());
            return;
        }
        std::string warning =
            withName(_qzwMsg(5, 207,
                             "An object with selection name %s already exists.\nContinuing this operation will "
                             "create another symbol for that object.\nTo create a new object, Cancel this box and "
                             "change the selection name.\n\nOK to continue add operation?"),
                     name.get());
        // An answer of 2 declines: the box stays open with its entries, and nothing has been
        // handed to the owner.
        if (showWarning(warning.c_str(), false) == 2) return;
    }
    // An unchanged name is left out of the check, because it would find the very object being
    // described.
    if (mode == ownerKindDescribe && strcmp_new(name.get(), initialSelectionName) != 0 &&
        QZwDbSelectionNameToObjectId(name.get()) != 0) {
        std::string warning = withName(
            "An object with selection name %s already exists.\nYour change to the selection name for this object "
            "will be ignored.\nTo modify its selection name, Cancel this box and enter a different selection "
            "name.\n\n      OK to close and continue?",
            name.get());
        if (showWarning(warning.c_str(), false) == 2) return;
    }
    // Settles an open target box before targets is handed on: exploding has no use for it and
    // cancels it, while executing on a list accepts it so that its entries count.
    if (!execute) {
        if (TargetObjects* t = targetDialog) {
            targetDialog = nullptr;
            t->cancelAction();
        }
    } else if (targetChoice == targetChoiceList && targetDialog != nullptr) {
        targetDialog->okAction();
    }

    // Checked as late as possible, right before the owner uses them. If either is gone both are
    // cleared, so the owner gets a matching pair or two nulls.
    if (!hasAction(chosenApp, chosenAction)) {
        chosenApp = nullptr;
        chosenAction = nullptr;
    }
    dropUnregistered(&symbolApps);
    // Belongs to this method and is freed right after the owner's call, so the owner must not hold
    // on to it.
    QZwFieldBindList* converted = values->toBindList();
    switch (mode) {
    case ownerKindAddIcon:
        if (owner.addIcon != nullptr)
            owner.addIcon->createObject(name.get(), comment.get(), label.get(), hideLabel, execute, converted,
                                        symbolApps, chosenApp, chosenAction, targets, targetChoice);
        break;
    case ownerKindAddConn:
        if (owner.addConn != nullptr)
            owner.addConn->addConnection(name.get(), comment.get(), label.get(), hideLabel, execute, converted,
                                         symbolApps, chosenApp, chosenAction, targets, targetChoice);
        break;
    default:
        if (owner.describe != nullptr) owner.describe->apply(converted, comment.get(), name.get());
        break;
    }
    FieldBindList::freeBindList(converted);
    // Comes before endOwner(), because the window is reached through the owner, which is ended
    // next.
    markSelectionChanged(ownerWindow());
    endOwner();
    closeWindow();
}

void AddDescribe::endOwner() {
    // Both OK and Cancel pass through here, so the owner learns that the box has ended whichever
    // way it was closed. Each kind of owner has its own closing call.
    switch (mode) {
    case ownerKindAddIcon:
        if (owner.addIcon != nullptr) owner.addIcon->endAdd();
        break;
    case ownerKindAddConn:
        if (owner.addConn != nullptr) owner.addConn->reset();
        break;
    default:
        if (owner.describe != nullptr) owner.describe->close();
        break;
    }
}

void AddDescribe::cancelAction() {
    if (attributesOpen && attributes != nullptr) {
        // The call goes through a local copy, because the attribute box may report back while it
        // is being cancelled and attributesDone() clears the member.
        Attributes* a = attributes;
        a->cancelAction();
        // A dialog that reported nothing is forgotten all the same.
        attributes = nullptr;
        attributesOpen = false;
    }
    // The children go before the owner is ended, and the box itself closes last, in the same order
    // okAction() uses for the owner and the box.
    releaseChildren();
    endOwner();
    closeWindow();
}

// A snapshot being closed counts as a Cancel: the entries are dropped and the owner is still told
// that the box has ended.
void AddDescribe::snapshotClosing() { cancelAction(); }
