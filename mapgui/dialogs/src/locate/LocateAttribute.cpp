// The locate dialog by the value of one locatable object-database field:
// the field list, the input form of the chosen field's type, and the search.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <Xm/BulletinB.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <vector>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "LocateSupport.h"
#include "dialogs/Locate.h"
#include "dialogs/ObjectSearch.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "qzwdb.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"
#include "widgets/WidgetShield.h"

using locatesupport::attachBelow;
using locatesupport::field;
using locatesupport::label;
using locatesupport::text;

// One pair of label texts for all dialogs of this kind, looked up by the first one constructed and
// reused by later ones. They show which way stringText will be interpreted.
const char* patternLabel = nullptr;
const char* exactLabel = nullptr;

namespace {

// The callbacks below are registered with a LocateUsingAttribute pointer as client data, so it
// must be cast back to exactly that type.
LocateUsingAttribute* of(XtPointer p) { return static_cast<LocateUsingAttribute*>(p); }

void attributeChosen(Widget, XtPointer dialog, XtPointer call) {
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    if (cb != nullptr) of(dialog)->selectAttribute(cb->item_position);
}

void exactChanged(Widget, XtPointer dialog, XtPointer) { of(dialog)->toggleExactMatch(); }

// Serves both the True and the False toggle, since either one is a complete value to search for.
void booleanChanged(Widget, XtPointer dialog, XtPointer) { of(dialog)->setApplySensitive(true); }

void enumChosen(Widget w, XtPointer dialog, XtPointer) {
    XtPointer position = nullptr;
    // rebuildEnumMenu stored the constant's index in the button's user data, so one callback
    // serves every entry of the menu.
    XtVaGetValues(w, XmNuserData, &position, nullptr);
    of(dialog)->selectEnumValue(static_cast<int>(reinterpret_cast<intptr_t>(position)));
}

// The text's leading decimal integer, 0 when it has none; beyond the
// field's range it stops at the nearest end.
int leadingInteger(const char* s) {
    errno = 0;
    // Text after the digits is ignored: "42abc" gives 42. On platforms where long is as wide as
    // int, strtol itself stops at the limits and the two tests below never apply.
    long v = strtol(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

LocateUsingAttribute::LocateUsingAttribute(Widget parent, int kind, Map* m)
    : Locate(parent, kind, text(374, "Locate by Attribute"), "byAttribute", m) {
    // These are cleared before the early return for a missing pane, because the destructor and
    // fillAttributeList delete locateFields whatever its state.
    inputForm = nullptr;
    enumMenu = nullptr;
    locateFields = nullptr;
    if (patternLabel == nullptr) patternLabel = text(362, "Regular Expression (or substring):");
    if (exactLabel == nullptr) exactLabel = text(373, "Complete String:");
    if (pane() == nullptr) return;

    // The input forms differ in height: the area grows with the one shown.
    locatesupport::pushPaneConstraints(false, true);
    Widget attr = createWorkForm("attr");
    Widget instr = label(attr, "instr",
                         text(422,
                              "Instructions:\n1. Select an attribute from the list.\n2. Enter a value in the field "
                              "provided.\n3. Then press Apply to locate."),
                         nullptr, 3);
    Widget heading = label(attr, "loc_attr_label", text(199, "Object Attributes:"), instr, 8);
    attachBelow(heading, -1);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    dlgargs::push(XmNvisibleItemCount, 5);
    dlgargs::push(XmNlistSizePolicy, XmCONSTANT);
    attributeList = CreateScrolledList(attr, "loc_attr_list", 0, nullptr);
    XtAddCallback(attributeList, XmNbrowseSelectionCallback, attributeChosen, this);
    XmAddTabGroup(attributeList);
    // Needed for the same reason as in buildResultsArea: the constant size policy keeps the list
    // from widening by itself.
    XtVaSetValues(attributeList, XmNwidth, locatesupport::sampleWidth(attributeList), nullptr);
    XtManageChild(attributeList);

    // The parent of a scrolled list is its scrolled window, and that is the child of attr. A form
    // can attach only to its own children, so the list itself would not do here.
    attachBelow(XtParent(attributeList), -1);
    dlgargs::push(XmNmarginHeight, 3);
    Widget inputInfo = CreateBulletinBoard(attr, "inputInfo");
    XtManageChild(inputInfo);

    // The four input forms share the space in inputInfo. None is managed here; selectAttribute
    // manages the one that suits the chosen field and takes down the one before it.
    intForm = CreateForm(inputInfo, "inputIntForm");
    Widget intInstr = label(intForm, "intInstr", text(376, "Enter an integer value below."), nullptr, -1);
    Widget integer = label(intForm, "integer", text(377, "Integer:"), intInstr, -1);
    intText = field(intForm, "intValue", integer, 30);
    locatesupport::wireTextField(intText, this, true);

    stringForm = CreateForm(inputInfo, "inputStringForm");
    Widget stringInstr = label(stringForm, "stringInstr", text(378, "Type of String Search:"), nullptr, -1);
    attachBelow(stringInstr, -1);
    dlgargs::push(XmNleftOffset, 30);
    Widget stringRadio = CreateRadioBox(stringForm, "boolValue");
    patternToggle = CreateManagedToggle(stringRadio, text(360, "Pattern Matching"), "pattern", 1, nullptr, nullptr, 0);
    // Only this toggle has a callback. In a radio box, choosing the other one switches this one
    // off, so it reports changes in both directions.
    exactToggle = CreateManagedToggle(stringRadio, text(361, "Exact Match"), "exact", 0, exactChanged, this, 0);
    XtManageChild(stringRadio);
    stringLabel = label(stringForm, "name", patternLabel, stringRadio, 6);
    stringText = field(stringForm, "stringValue", stringLabel, 40);
    locatesupport::wireTextField(stringText, this, true);

    enumForm = CreateForm(inputInfo, "inputEnumForm");
    enumLabel = label(enumForm, "enumInstr", text(379, "Select one value."), nullptr, -1);

    boolForm = CreateForm(inputInfo, "inputBoolForm");
    Widget boolInstr = label(boolForm, "boolInstr", text(380, "Select a boolean value."), nullptr, -1);
    attachBelow(boolInstr, -1);
    dlgargs::push(XmNleftOffset, 30);
    dlgargs::push(XmNorientation, XmHORIZONTAL);
    Widget boolRadio = CreateRadioBox(boolForm, "boolValue");
    trueToggle = CreateManagedToggle(boolRadio, text(256, "True"), "true", 1, booleanChanged, this, 0);
    falseToggle = CreateManagedToggle(boolRadio, text(257, "False"), "false", 0, booleanChanged, this, 0);
    XtManageChild(boolRadio);

    // Must be set before buildResultsArea, which counts the occupied slots to place its own two
    // forms after this one.
    workForms[0] = attr;
    buildResultsArea();
    fillAttributeList();
    XmAddTabGroup(stringRadio);
    XmAddTabGroup(boolRadio);
    show();
    XmProcessTraversal(stringText, XmTRAVERSE_CURRENT);
}

LocateUsingAttribute::~LocateUsingAttribute() {
    // The dialog owns the field list container that fillAttributeList obtained.
    delete locateFields;
    locateFields = nullptr;
}

void LocateUsingAttribute::fillAttributeList() {
    // The map's own atlas is preferred; the global one serves when there is no map or the map has
    // none.
    Atlas* a = map != nullptr && map->atlas() != nullptr ? map->atlas() : atlas;
    delete locateFields;
    locateFields = a != nullptr ? a->fieldList() : nullptr;
    // An empty list stands in when there is no atlas, so the code below needs no null checks and
    // simply shows no rows.
    if (locateFields == nullptr) locateFields = new FieldList;
    // Fields to be removed are gathered first and removed afterwards, so that the list is not
    // changed while an iterator is walking it.
    std::vector<Field*> drop;
    {
        FieldListIter it(locateFields);
        for (Field* f = it++; f != nullptr; f = it++)
            if (!f->isLocate()) drop.push_back(f);
    }
    for (Field* f : drop) locateFields->remove(f);
    if (attributeList == nullptr) return;
    std::vector<XmString> items;
    FieldListIter it(locateFields);
    // A field without a name still gets an empty row. Leaving it out would shift the rows after
    // it, and selectAttribute would pick the wrong field.
    for (Field* f = it++; f != nullptr; f = it++) items.push_back(MakeXmString(f->name() != nullptr ? f->name() : ""));
    if (!items.empty()) XmListAddItems(attributeList, items.data(), static_cast<int>(items.size()), 1);
    for (XmString s : items) XmStringFree(s);
}

// Turns a row number into a field, then prepares the matching input: it resets the old value, sets
// inputKind for locate and swaps the visible form. Row 3 is index 2 in locateFields, which works
// because the rows were filled from the same filtered list.
void LocateUsingAttribute::selectAttribute(int position) {
    if (locateFields == nullptr || position < 1 || position > locateFields->size()) return;
    FieldListIter it(locateFields);
    selectedField = it[position - 1];
    setMessage("");
    if (selectedField == nullptr) return;
    // Starts as the form now shown, so that a case that sets no other form would leave the display
    // unchanged.
    Widget next = inputForm;
    switch (selectedField->type()) {
    case qzwIntField:
        next = intForm;
        inputKind = locateInputInteger;
        XmTextSetString(intText, const_cast<char*>(""));
        // An integer needs typed text before it can be searched, so Apply waits for input.
        setApplySensitive(false);
        break;
    case qzwBooleanField:
        next = boolForm;
        inputKind = locateInputBoolean;
        XmToggleButtonSetState(trueToggle, True, False);
        // The last argument suppresses the callback, so booleanChanged does not run and the state
        // of Apply is set explicitly. It goes on at once because True is already a full answer.
        XmToggleButtonSetState(falseToggle, False, False);
        setApplySensitive(true);
        break;
    case qzwStringField:
        next = stringForm;
        inputKind = locateInputString;
        SetLabelText(stringLabel, patternLabel);
        // The flag and both toggles are reset together. The toggles are set without notification,
        // which matters because toggleExactMatch flips the flag and an unexpected call would leave
        // it opposite to the display.
        exactMatch = false;
        XmToggleButtonSetState(exactToggle, False, False);
        XmToggleButtonSetState(patternToggle, True, False);
        XmTextSetString(stringText, const_cast<char*>(""));
        setApplySensitive(false);
        break;
    case qzwEnumField:
        next = enumForm;
        inputKind = locateInputEnum;
        rebuildEnumMenu();
        setApplySensitive(false);
        break;
    default:
        return;
    }
    // Choosing another field of the same type keeps the form in place. Otherwise the old form goes
    // before the new one appears, so the two never share the area.
    if (next != inputForm) {
        if (inputForm != nullptr) XtUnmanageChild(inputForm);
        inputForm = next;
        if (inputForm != nullptr) XtManageChild(inputForm);
    }
}

// The constants differ from field to field, so the menu is destroyed and made again on each
// choice. A field without constants leaves the form with its label and no menu.
void LocateUsingAttribute::rebuildEnumMenu() {
    if (enumMenu != nullptr) {
        XtUnmanageChild(enumMenu);
        wsDestroyWidget(__FILE__, __LINE__, "LocateUsingAttribute::rebuildEnumMenu", enumMenu);
        enumMenu = nullptr;
    }
    // The new menu starts on its first entry, and this value matches it.
    enumValue = 0;
    QZwEnumConstants* values = selectedField != nullptr ? selectedField->enumConstants() : nullptr;
    if (values == nullptr || values->count <= 0 || enumForm == nullptr) return;
    std::vector<ButtonItem> items(static_cast<size_t>(values->count));
    for (int i = 0; i < values->count; ++i) {
        // A missing name becomes an empty entry rather than being skipped, so that menu position
        // and constant index stay equal.
        const char* name = values->names != nullptr && values->names[i] != nullptr ? values->names[i] : "";
        items[static_cast<size_t>(i)] = ButtonItem{name, nullptr, enumChosen, this, static_cast<char>(i == 0)};
    }
    Widget* buttons = nullptr;
    enumMenu = CreateLongOptionMenu(enumForm, nullptr, "enumValue", items.data(), values->count, 12,
                                    text(233, "More..."), 0, &buttons);
    // Each button carries its index, so three constants give user data 0, 1 and 2 for enumChosen
    // to read. Only the handle array is freed afterwards.
    if (buttons != nullptr) {
        for (int i = 0; i < values->count; ++i)
            if (buttons[i] != nullptr)
                XtVaSetValues(buttons[i], XmNuserData, reinterpret_cast<XtPointer>(static_cast<intptr_t>(i)), nullptr);
        XtFree(reinterpret_cast<char*>(buttons));
    }
    if (enumMenu != nullptr) {
        XtVaSetValues(enumMenu, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, enumLabel, XmNleftAttachment,
                      XmATTACH_FORM, nullptr);
        XtManageChild(enumMenu);
    }
}

void LocateUsingAttribute::selectEnumValue(int position) {
    enumValue = position;
    // The menu opens on index 0, which does not count as a choice: picking index 2 turns Apply on,
    // and going back to 0 turns it off.
    setApplySensitive(position != 0);
}

void LocateUsingAttribute::toggleExactMatch() {
    exactMatch = !exactMatch;
    // The label tells the user whether the text is taken as a pattern or as the complete string.
    // Only the flag reaches the search.
    if (stringLabel != nullptr) SetLabelText(stringLabel, exactMatch ? exactLabel : patternLabel);
}

// Builds a list of one field and value from the visible input, runs the search and shows the
// outcome. The records have one owner throughout: list points to binding and binding to value, and
// a single library call releases them on either path.
void LocateUsingAttribute::locate() {
    if (selectedField == nullptr || map == nullptr) return;
    DialogScope scope(this);
    setBusy(true);
    // Records the library frees: malloc layouts.
    auto* value = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    auto* binding = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    // If one allocation fails the records are not linked yet, so each is freed separately; free
    // accepts the null ones.
    if (value == nullptr || binding == nullptr || list == nullptr) {
        free(value);
        free(binding);
        free(list);
        setBusy(false);
        return;
    }
    value->is_list = 0;
    value->field_type = selectedField->type();
    value->modified = 0;
    binding->field_id = selectedField->fieldId();
    binding->field_val = value;
    list->count = 1;
    list->fields = binding;

    bool refused = false;
    switch (inputKind) {
    case locateInputInteger: {
        char* s = locatesupport::fieldText(intText);
        // Only empty text is refused. The string from fieldText must be freed on both branches.
        if (*s == '\0')
            refused = true;
        else
            value->un.int_val = leadingInteger(s);
        XtFree(s);
        // Exact matching has a meaning for strings only, so every other kind clears the flag that
        // is handed to the search.
        exactMatch = false;
        break;
    }
    case locateInputString: {
        char* s = locatesupport::fieldText(stringText);
        if (*s == '\0')
            refused = true;
        else
            value->un.string_val = strdup(s);
        XtFree(s);
        break;
    }
    case locateInputEnum:
        value->un.enum_val = enumValue;
        exactMatch = false;
        break;
    default:
        // Reading one toggle is enough, since the radio box keeps exactly one of the two set.
        value->un.bool_val = XmToggleButtonGetState(trueToggle) ? 1 : 0;
        exactMatch = false;
        break;
    }
    if (refused) {
        // Released before the box goes up, so nothing is left to clean up if the dialog is closed
        // meanwhile.
        QZwDbFreeFieldBindList(list);
        showError(text(363, "A name or expression must be supplied."));
        if (scope.closed()) return;
        setMessage("");
        setBusy(false);
        return;
    }
    MapObjectList* found = locateByAttribute(map, list, exactMatch);
    QZwDbFreeFieldBindList(list);
    // Null means the search gave no list at all and goes to reportNoList with locateError. An
    // empty list is a normal answer, and showObjectResults reports it as nothing found.
    if (found != nullptr) {
        showObjectResults(found);
        // The results keep symbol ids and texts only, so the list can go as soon as it has been
        // shown.
        delete found;
    } else {
        if (!locatesupport::reportNoList(this, locateError)) return;
        locatesupport::pause();
        if (scope.closed()) return;
    }
    setBusy(false);
}

Locate* newLocateUsingAttribute(Widget parent, int kind, Map* map) {
    return locatesupport::make<LocateUsingAttribute>(parent, kind, map);
}
