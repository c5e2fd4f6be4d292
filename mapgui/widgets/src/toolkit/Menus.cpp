/*
 * Builds Motif menus, option menus and button panels from tables of entries, on top of a shared
 * list of pending widget arguments, widgetArgs with its count widgetArgCnt. Arguments are queued
 * first and spent by a later creating call, so the order of the two decides which widget receives
 * them. Option menus set the list aside while their buttons are made and put it back for the menu
 * itself, while panels let it go to their form. Button arrays belong to the caller who asks for
 * them and are freed here otherwise. Cascade buttons and option menus made here take their pane
 * down with them when destroyed.
 */
#include "widgets/Menus.h"

#include <Xm/BulletinB.h>
#include <X11/IntrinsicP.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>

#include <cstring>
#include <new>

#include "CreateArgs.h"
#include "widgets/Create.h"
#include "widgets/WidgetShield.h"

namespace {

const char kFile[] = "Menus.cpp";

// The pending arguments, set aside while buttons are made that must not
// receive them.
struct SavedArgs {
    // Only the Arg entries are copied, so whatever an entry points to must stay valid until
    // restore has run and the menu is made.
    Arg args[wlib::kMaxArgs];
    Cardinal count = 0;
    // Empties the pending list after copying it, so that widgets made from here on start without
    // the caller's arguments.
    void take() {
        count = wlib::argCount();
        memcpy(args, widgetArgs, sizeof(Arg) * count);
        widgetArgCnt = 0;
    }
    // Writes the copy over the pending list, count included; it does not append.
    void restore() {
        memcpy(widgetArgs, args, sizeof(Arg) * count);
        widgetArgCnt = static_cast<int>(count);
    }
};

// XtCalloc zeroes the slots, so an entry reads as null until its button is made. A count of zero
// or less gives a null array, which the loops over count never index.
Widget* newButtonArray(int count) {
    if (count <= 0) return nullptr;
    return reinterpret_cast<Widget*>(XtCalloc(static_cast<Cardinal>(count), sizeof(Widget)));
}

// The array goes to the caller when asked for, else it is freed.
void handOver(Widget* array, Widget** out) {
    // A null array from an empty table works on both paths: the caller receives null, or XtFree
    // ignores it.
    if (out)
        *out = array;
    else
        XtFree(reinterpret_cast<char*>(array));
}

// Passes no arguments to the pane, so the pending ones stay queued for a widget made later.
Widget pulldownPane(Widget parent, const char* name) {
    return wsXmCreatePulldownMenu(kFile, __LINE__, "XmCreatePulldownMenu", parent, const_cast<char*>(name), nullptr,
                                  0);
}

}  // namespace

// Needed because a pulldown pane is a child of a menu shell, not of the button or option menu that
// opens it, so Xt would leave it alive when that widget goes. The pane is found again through the
// widget's own XmNsubMenuId.
void destroySubMenuCallback(Widget widget, XtPointer, XtPointer) {
    Widget pane = nullptr;
    XtVaGetValues(widget, XmNsubMenuId, &pane, nullptr);
    if (pane) wsDestroyWidget(kFile, __LINE__, "XtDestroyWidget", pane);
}

// Makes a pane and the cascade button that opens it, and returns the pane, since that is what the
// caller fills with entries. The button is handed back through cascade unless that is null. Its
// name is the pane's with "_b" added: a pane "file" gives "file_b".
Widget CreatePulldownMenu(Widget parent, Widget* cascade, const char* label, const char* name,
                          XtCallbackProc callback, XtPointer clientData) {
    static int counter;
    char paneName[wlib::kNameBuffer];
    wlib::copyName(paneName, MakeUniqueName(name, "mPane", &counter));
    Widget pane = pulldownPane(parent, paneName);
    char buttonName[wlib::kNameBuffer];
    strcpy(buttonName, paneName);
    strcat(buttonName, "_b");
    // The pane has to exist before this, and the button has to be the next widget made, or another
    // one would receive the submenu.
    wlib::queueArg(XmNsubMenuId, reinterpret_cast<XtArgVal>(pane));
    Widget button = CreateManagedCascadeButton(parent, label, buttonName, callback, clientData, 0);
    if (cascade) *cascade = button;
    if (button) XtAddCallback(button, XmNdestroyCallback, destroySubMenuCallback, nullptr);
    return pane;
}

namespace {

// Last step shared by the two option menu builders: makes the menu around a pane that is already
// filled, then settles who owns the button array. For a split menu firstPane is the outermost
// pane; the others hang below it.
Widget optionMenu(Widget parent, const char* label, const char* paneName, Widget firstPane, Widget initial,
                  Widget* buttons, Widget** out, SavedArgs& saved) {
    // Must precede the queueing below: restoring resets the count, so a label or initial choice
    // queued earlier would be overwritten.
    saved.restore();
    XmString s = label ? MakeXmString(label) : nullptr;
    if (s) wlib::queueArg(XmNlabelString, reinterpret_cast<XtArgVal>(s));
    if (initial) wlib::queueArg(XmNmenuHistory, reinterpret_cast<XtArgVal>(initial));
    wlib::queueArg(XmNsubMenuId, reinterpret_cast<XtArgVal>(firstPane));
    char menuName[wlib::kNameBuffer];
    strcpy(menuName, paneName);
    strcat(menuName, "_o");
    Widget menu = wsXmCreateOptionMenu(kFile, __LINE__, "XmCreateOptionMenu", parent, menuName, widgetArgs,
                                       wlib::argCount());
    // The list was handed over directly rather than through a Create call, so it is emptied here;
    // otherwise the next widget would receive the menu's arguments too.
    widgetArgCnt = 0;
    // The menu keeps its own copy of the string, so this one is released whether or not the
    // creation worked.
    if (s) XmStringFree(s);
    handOver(buttons, out);
    if (menu) XtAddCallback(menu, XmNdestroyCallback, destroySubMenuCallback, nullptr);
    return menu;
}

}  // namespace

// Puts all entries in a single pane. The caller's pending arguments reach the option menu and not
// its buttons, because they are set aside before the loop and restored in optionMenu.
Widget CreateOptionMenu(Widget parent, const char* label, const char* name, ButtonItem* items, int count, int gadget,
                        Widget** buttons) {
    static int counter;
    char paneName[wlib::kNameBuffer];
    wlib::copyName(paneName, MakeUniqueName(name, "optPane", &counter));
    Widget* array = newButtonArray(count);
    Widget pane = pulldownPane(parent, paneName);
    SavedArgs saved;
    saved.take();
    Widget initial = nullptr;
    for (int i = 0; i < count; ++i) {
        array[i] = CreatePushButton(pane, items[i].label, items[i].name, items[i].callback, items[i].clientData,
                                    gadget);
        // The first entry marked as default becomes the initial choice; later marks are ignored.
        if (!initial && items[i].isDefault) initial = array[i];
    }
    if (count > 0) XtManageChildren(array, static_cast<Cardinal>(count));
    return optionMenu(parent, label, paneName, pane, initial, array, buttons, saved);
}

// Like CreateOptionMenu, but splits a long list over nested panes. Each further pane hangs from a
// moreLabel button at the end of the pane before it, so the last entries lie several submenus
// deep.
Widget CreateLongOptionMenu(Widget parent, const char* label, const char* name, ButtonItem* items, int count,
                            int perPane, const char* moreLabel, int gadget, Widget** buttons) {
    static int counter;
    // Also keeps the division and the remainders below from dividing by zero.
    if (perPane < 1) perPane = 1;
    if (!moreLabel) moreLabel = "More...";
    char paneName[wlib::kNameBuffer];
    wlib::copyName(paneName, MakeUniqueName(name, "optPane", &counter));
    Widget* array = newButtonArray(count);
    Widget firstPane = pulldownPane(parent, paneName);
    SavedArgs saved;
    saved.take();
    // A last remainder of one entry joins the last pane rather than open a
    // submenu of its own.
    int panes = 1;
    // Up to four entries over the limit are tolerated in one pane. With perPane 10, 14 entries
    // stay together; 15 give 1 + 1 = 2 panes of 10 and 5; 21 give 2 + 0 = 2 panes of 10 and 11; 22
    // give 3 panes of 10, 10 and 2.
    if (count > perPane + 4) panes = count / perPane + (count % perPane > 1 ? 1 : 0);
    int opened = 0;
    Widget current = firstPane;
    Widget initial = nullptr;
    for (int i = 0; i < count; ++i) {
        // The test on opened is what lets a lone last entry join the pane before it: with 21
        // entries and perPane 10, i = 20 is a multiple of 10, but both panes are already open.
        if (panes > 1 && i % perPane == 0 && opened < panes) {
            // The first pane exists already, so only later ones are made here. The new pane is
            // opened from the current one and then replaces it, which produces the nesting.
            if (i > 0) current = CreatePulldownMenu(current, nullptr, moreLabel, nullptr, nullptr, nullptr);
            ++opened;
        }
        array[i] = CreatePushButton(current, items[i].label, items[i].name, items[i].callback, items[i].clientData,
                                    gadget);
        // Managed one at a time, because XtManageChildren requires all its widgets to share a
        // parent and these may lie in different panes.
        if (array[i]) XtManageChild(array[i]);
        if (!initial && items[i].isDefault) initial = array[i];
    }
    return optionMenu(parent, label, paneName, firstPane, initial, array, buttons, saved);
}

// MakeUniqueName leaves its result in _nptr, which is why the return value is dropped and _nptr is
// passed on. A toggle starts switched off.
Widget CreateMenuItem(Widget parent, const char* label, const char* name, int toggle, XtCallbackProc callback,
                      XtPointer clientData) {
    static int counter;
    MakeUniqueName(name, "mItem", &counter);
    if (toggle) return CreateManagedToggle(parent, label, _nptr, 0, callback, clientData, 0);
    return CreateManagedPushButton(parent, label, _nptr, callback, clientData, 0);
}

// Unlike the other panes made here, this one receives the pending arguments itself. No button is
// attached, so the caller must set the pane as some button's XmNsubMenuId.
Widget CreateSimplePulldown(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "pulldown", &counter);
    Widget w = XmCreatePulldownMenu(parent, _nptr, widgetArgs, wlib::argCount());
    widgetArgCnt = 0;
    return w;
}

namespace {

// A bulletin board, or a class made directly from it (a form), takes the
// panel's default button as the dialog's own.
bool isBulletinBoardLike(Widget w) {
    if (!w) return false;
    WidgetClass c = XtClass(w);
    // Looks one class up and no further: XmForm qualifies, while XmFileSelectionBox, which derives
    // from XmSelectionBox, does not. Reading the superclass needs the private header IntrinsicP.h.
    return c == xmBulletinBoardWidgetClass || c->core_class.superclass == xmBulletinBoardWidgetClass;
}

// A panel usually sits inside a dialog's own bulletin board, so the parent is told as well. Each
// call replaces the button set before, so in a panel the last entry marked as default wins, unlike
// in an option menu.
void markDefault(Widget form, Widget button) {
    XtVaSetValues(form, XmNdefaultButton, button, nullptr);
    Widget parent = XtParent(form);
    if (isBulletinBoardLike(parent)) XtVaSetValues(parent, XmNdefaultButton, button, nullptr);
}

// Managing the buttons in one call lets the form take them all in together instead of once per
// button. The array may be freed by handOver, so it must not be used after that.
void finishPanel(Widget form, Widget* array, int count, Widget** out) {
    XtManageChild(form);
    if (count > 0) XtManageChildren(array, static_cast<Cardinal>(count));
    handOver(array, out);
}

Widget buttonPanel(Widget parent, const char* name, const char* defaultName, int* counter, ButtonItem* items,
                   int count, int gadget, Widget** out, bool vertical) {
    MakeUniqueName(name, defaultName, counter);
    const int n = count;
    // Each button covers two units and is followed by a gap of one. Two buttons give a base of 7,
    // with the buttons at 1 to 3 and 4 to 6 and a margin of one unit at either end.
    wlib::queueArg(XmNfractionBase, 3 * n + 1);
    Widget form = CreateForm(parent, _nptr);
    Widget* array = newButtonArray(count);
    for (int j = 0; j < count; ++j) {
        wlib::queueArg(XmNtopAttachment, XmATTACH_POSITION);
        wlib::queueArg(XmNbottomAttachment, XmATTACH_POSITION);
        wlib::queueArg(XmNleftAttachment, XmATTACH_POSITION);
        wlib::queueArg(XmNrightAttachment, XmATTACH_POSITION);
        if (vertical) {
            wlib::queueArg(XmNtopPosition, 3 * j + 1);
            wlib::queueArg(XmNbottomPosition, 3 * j + 3);
            wlib::queueArg(XmNleftPosition, 1);
            // Across the row the buttons span 1 to 3n, leaving the same one-unit margin on both
            // sides.
            wlib::queueArg(XmNrightPosition, 3 * n);
        } else {
            wlib::queueArg(XmNtopPosition, 1);
            wlib::queueArg(XmNbottomPosition, 3 * n);
            wlib::queueArg(XmNleftPosition, 3 * j + 1);
            wlib::queueArg(XmNrightPosition, 3 * j + 3);
        }
        array[j] = CreatePushButton(form, items[j].label, items[j].name, items[j].callback, items[j].clientData,
                                    gadget);
        if (items[j].isDefault) markDefault(form, array[j]);
    }
    finishPanel(form, array, count, out);
    return form;
}

// Variant for keyed tables with an adjustable slot width; the buttons reach the form's edges
// across the row. With count 2 and a width of 10 the base is 21 and the buttons lie at 1 to 10 and
// 11 to 20.
Widget tablePanel(Widget parent, const char* name, const char* defaultName, int* counter, int* slot,
                  KeyedItem* items, int count, ItemTranslateProc translate, XtPointer userData, int gadget,
                  Widget** out, int slotWidth, bool vertical) {
    // Writes the translated labels back into the caller's table. If the same table is used for
    // another panel, translate is given its own earlier result as the label.
    if (translate)
        for (int j = 0; j < count; ++j) items[j].label = translate(userData, items[j].key, items[j].label);
    // Zero means keep the width from before; any other value is stored and holds for later calls
    // too.
    if (slotWidth != 0) *slot = slotWidth;
    const int w = *slot;
    MakeUniqueName(name, defaultName, counter);
    wlib::queueArg(XmNfractionBase, count * w + 1);
    Widget form = CreateForm(parent, _nptr);
    Widget* array = newButtonArray(count);
    for (int j = 0; j < count; ++j) {
        if (vertical) {
            wlib::queueArg(XmNtopAttachment, XmATTACH_POSITION);
            wlib::queueArg(XmNbottomAttachment, XmATTACH_POSITION);
            wlib::queueArg(XmNtopPosition, j * w + 1);
            wlib::queueArg(XmNbottomPosition, (j + 1) * w);
            wlib::queueArg(XmNleftAttachment, XmATTACH_FORM);
            wlib::queueArg(XmNrightAttachment, XmATTACH_FORM);
        } else {
            wlib::queueArg(XmNtopAttachment, XmATTACH_FORM);
            wlib::queueArg(XmNbottomAttachment, XmATTACH_FORM);
            wlib::queueArg(XmNleftAttachment, XmATTACH_POSITION);
            wlib::queueArg(XmNrightAttachment, XmATTACH_POSITION);
            wlib::queueArg(XmNleftPosition, j * w + 1);
            wlib::queueArg(XmNrightPosition, (j + 1) * w);
        }
        array[j] = CreatePushButton(form, items[j].label, items[j].name, items[j].callback, items[j].clientData,
                                    gadget);
        if (items[j].isDefault) markDefault(form, array[j]);
    }
    finishPanel(form, array, count, out);
    return form;
}

// Leaves the table as it is, unlike the translation in tablePanel, so repeated use starts from the
// original label each time.
const char* translated(const KeyedItem& item, ItemTranslateProc translate, XtPointer userData) {
    return translate ? translate(userData, item.key, item.label) : item.label;
}

}  // namespace

Widget CreateButtonPanel(Widget parent, const char* name, ButtonItem* items, int count, int gadget, Widget** buttons) {
    static int counter;
    return buttonPanel(parent, name, "buttonPanel", &counter, items, count, gadget, buttons, false);
}

Widget CreateVerticalButtonPanel(Widget parent, const char* name, ButtonItem* items, int count, int gadget,
                                 Widget** buttons) {
    static int counter;
    return buttonPanel(parent, name, "vButtonPanel", &counter, items, count, gadget, buttons, true);
}

Widget CreateButtonPanelFromTable(Widget parent, const char* name, KeyedItem* items, int count,
                                  ItemTranslateProc translate, XtPointer userData, int gadget, Widget** buttons,
                                  int slotWidth) {
    static int counter;
    // Remembered separately from the vertical variant, so a width set there does not change this
    // one.
    static int slot = 3;
    return tablePanel(parent, name, "buttonPanel", &counter, &slot, items, count, translate, userData, gadget, buttons,
                      slotWidth, false);
}

Widget CreateVerticalButtonPanelFromTable(Widget parent, const char* name, KeyedItem* items, int count,
                                          ItemTranslateProc translate, XtPointer userData, int gadget,
                                          Widget** buttons, int slotWidth) {
    static int counter;
    static int slot = 3;
    return tablePanel(parent, name, "vButtonPanel", &counter, &slot, items, count, translate, userData, gadget,
                      buttons, slotWidth, true);
}

// Adds managed buttons straight to parent, without a form or positions, so the parent's own layout
// places them. The isDefault mark is not looked at here.
void CreateButtonsFromTable(Widget parent, KeyedItem* items, int count, ItemTranslateProc translate,
                            XtPointer userData, Widget** buttons) {
    Widget* array = newButtonArray(count);
    for (int j = 0; j < count; ++j)
        array[j] = CreateManagedPushButton(parent, translated(items[j], translate, userData), items[j].name,
                                           items[j].callback, items[j].clientData, 1);
    handOver(array, buttons);
}

// Here isDefault is the toggle's initial state, so several entries may be on at once.
void CreateTogglesFromTable(Widget parent, KeyedItem* items, int count, ItemTranslateProc translate,
                            XtPointer userData, Widget** buttons) {
    Widget* array = newButtonArray(count);
    for (int j = 0; j < count; ++j)
        array[j] = CreateManagedToggle(parent, translated(items[j], translate, userData), items[j].name,
                                       items[j].isDefault, items[j].callback, items[j].clientData, 1);
    handOver(array, buttons);
}

// Makes a plain button table from a keyed one, leaving the source unchanged and dropping the keys.
// The result comes from XtMalloc, so the caller releases it with XtFree; an empty table gives
// null.
ButtonItem* TranslateItemTable(KeyedItem* items, int count, ItemTranslateProc translate, XtPointer userData) {
    if (count <= 0) return nullptr;
    auto* out = reinterpret_cast<ButtonItem*>(XtMalloc(sizeof(ButtonItem) * static_cast<size_t>(count)));
    for (int j = 0; j < count; ++j) {
        // XtMalloc returns raw bytes, so the object is constructed in place before its members are
        // assigned.
        new (&out[j]) ButtonItem;
        out[j].label = translated(items[j], translate, userData);
        out[j].name = items[j].name;
        out[j].callback = items[j].callback;
        out[j].clientData = items[j].clientData;
        out[j].isDefault = items[j].isDefault;
    }
    return out;
}

// Compares with the label already shown and sets it only if the text differs, which spares the
// widget a needless redraw or change of size.
void SetLabelText(Widget widget, const char* label) {
    XmString current = nullptr;
    XtVaGetValues(widget, XmNlabelString, &current, nullptr);
    char* text = nullptr;
    if (current) {
        // XtVaGetValues returned a copy of the label string, so it is freed after the text is
        // taken out. The text is a separate allocation and is freed below.
        XmStringGetLtoR(current, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
        XmStringFree(current);
    }
    // A null label or an unreadable current one never counts as the same, so those cases go on to
    // set the label. The comparison must be made before text is freed.
    bool same = text && label && strcmp(text, label) == 0;
    XtFree(text);
    if (same) return;
    XmString s = MakeXmString(label);
    XtVaSetValues(widget, XmNlabelString, s, nullptr);
    XmStringFree(s);
}
