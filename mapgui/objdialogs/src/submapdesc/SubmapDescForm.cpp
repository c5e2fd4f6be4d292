// The submap dialog's form: its four sections, filled from the described
// submap or with a creation's defaults, and the choices made in it (parent
// submap, layout, presentation, background file).
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <math.h>

#include <vector>

#include "SubmapDescParts.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "objdialogs/SubmapDesc.h"
#include "qzcat.h"
#include "widgets/Dialogs.h"
#include "widgets/Menus.h"

using namespace submapdesc;

namespace {

// Builds the widgets of the submap dialog, fills them and turns the operator's choices into fields
// of the dialog. Resources pushed before a creation call wait in a shared argument list that this
// call uses up. The menus and toggles carry their choice as client data and the dialog in
// XmNuserData, from which their callbacks fetch it. Those callbacks keep parentSubmapId,
// layoutStyle and zoomFactor current for OK, while names, comments and background are read from
// the text widgets only then. The form must be built before either fill method runs.
SubmapDesc* dialogOf(Widget w) {
    XtPointer data = nullptr;
    XtVaGetValues(w, XmNuserData, &data, nullptr);
    return static_cast<SubmapDesc*>(data);
}

// Carries a small number by value in the client data pointer, so there is nothing to allocate or
// free. Negative values survive the cast back to long.
XtPointer word(long value) { return reinterpret_cast<XtPointer>(value); }

void makeReadOnly(Widget text) {
    if (text != nullptr) SetTextReadOnly(text);
}

}  // namespace

// ---- building ---------------------------------------------------------------

void SubmapDesc::buildForm(int kind, Submap* submap, int layout) {
    if (map != nullptr && map->isSnapshot()) registerSnapshotDialog();
    Widget p = pane();
    if (p == nullptr) return;
    // Read before the sections are built, since it sets the scale's maximum and later limits
    // setScaleValue().
    maxZoom_ = maxZoom();
    XtVaSetValues(p, XmNmarginHeight, 0, nullptr);
    const char* names[4] = {"info", "layout", "presentation", "comments"};
    for (int i = 0; i < 4; ++i) workForms[i] = createWorkForm(names[i]);
    createOkCancelHelpButtons(nullptr, nullptr);

    Widget info = workForms[0];
    objwidgets::below(nullptr);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    nameText = CreateLabeledText(info, "name", _qzwMsg(5, 230, "Name:"), 0);
    XtVaSetValues(nameText, XmNmaxLength, 255, XmNcolumns, 40, nullptr);
    // CreateLabeledText returns the text widget, so the next row is attached below its parent,
    // which holds label and text together.
    objwidgets::below(XtParent(nameText));
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    parentObjectText = CreateLabeledText(info, "p_obj", _qzwMsg(5, 231, "Parent Object:"), 0);

    // Comes before the layout menu, which is attached below it.
    parentSubmapMenu = buildParentSubmapMenu(workForms[1], submap);
    layoutMenu = buildLayoutMenu(workForms[1], parentSubmapMenu, kind, layout);
    buildPresentation(workForms[2]);
    buildComments(workForms[3]);

    // Only the Select button is handled here; fillFromSubmap() makes the text fields and menus of
    // a description read-only.
    bool readOnly = map->isReadOnly() || (submap != nullptr && submap->isReadOnly());
    if (readOnly && selectButton_ != nullptr) XtSetSensitive(selectButton_, False);

    for (Widget w : {nameText, parentObjectText, parentSubmapMenu, scalingToggle, zoomingToggle, zoomScale,
                     backgroundText, selectButton_, commentsText})
        if (w != nullptr) XmAddTabGroup(w);
    // A description's layout menu is insensitive, so only a creation gives it a stop in the Tab
    // order.
    if (!describing && layoutMenu != nullptr) XmAddTabGroup(layoutMenu);
    // The sections are managed last, when their children exist, so each is laid out complete.
    for (int i = 0; i < 4; ++i) XtManageChild(workForms[i]);
}

Widget SubmapDesc::buildParentSubmapMenu(Widget form, Submap* submap) {
    // 0 means no parent submap chosen, and it stays so if no submap can be offered.
    parentSubmapId = 0;
    // The object whose symbols' submaps may hold this one, and the parent
    // submap to preselect.
    MapObject* object = nullptr;
    Submap* current = nullptr;
    if (submap != nullptr && submap->parentObject() != nullptr) {
        object = submap->parentObject();
        current = submap->parentSubmap();
    } else {
        // A creation, or a submap without parent object, has no current parent submap to
        // preselect.
        object = parentObject();
    }
    std::vector<Submap*> entries;
    if (object != nullptr && object->symbols() != nullptr) {
        MapSymbolListIter it(object->symbols());
        for (MapSymbol* s = it++; s != nullptr; s = it++) {
            // An object may have several symbols on one submap, and some may have none. Symbols on
            // submaps A, B and A give the entries A and B.
            Submap* on = s->submap();
            bool seen = false;
            for (Submap* e : entries) seen = seen || e == on;
            if (on != nullptr && !seen) entries.push_back(on);
        }
    }
    std::vector<ButtonItem> items;
    if (entries.empty()) {
        // The lone "None" entry carries id 0, which parentSubmapChosen_CB ignores.
        items.push_back(ButtonItem{_qzwMsg(5, 73, "None"), "none", parentSubmapChosen_CB, word(0), 1});
    } else {
        bool currentSeen = false;
        for (Submap* e : entries) {
            bool isCurrent = e == current;
            currentSeen = currentSeen || isCurrent;
            items.push_back(ButtonItem{e->name() != nullptr ? e->name() : "", "submap", parentSubmapChosen_CB,
                                       word(static_cast<long>(e->submapId())), static_cast<char>(isCurrent)});
        }
        // With no current parent among the entries, as in every creation that has entries, the
        // first one is preselected.
        if (!currentSeen) items[0].isDefault = 1;
        // The preselected id is stored by hand, because the callback runs only when the operator
        // picks an entry. OK without touching the menu then uses what the menu shows.
        for (size_t i = 0; i < entries.size(); ++i)
            if (items[i].isDefault) parentSubmapId = entries[i]->submapId();
    }
    objwidgets::below(nullptr);
    Widget* buttons = nullptr;
    Widget menu = CreateLongOptionMenu(form, _qzwMsg(5, 232, "Parent Submap:"), "parent_opt", items.data(),
                                       static_cast<int>(items.size()), 12, _qzwMsg(5, 233, "More..."), 0, &buttons);
    if (buttons != nullptr) {
        // The client data already holds the submap id, so the dialog travels in the user data for
        // dialogOf() to find.
        for (size_t i = 0; i < items.size(); ++i)
            if (buttons[i] != nullptr) XtVaSetValues(buttons[i], XmNuserData, this, nullptr);
        XtFree(reinterpret_cast<char*>(buttons));
    }
    if (menu != nullptr) {
        if (!entries.empty())
            if (Widget button = XmOptionButtonGadget(menu)) XtSetSensitive(button, True);
        XtManageChild(menu);
    }
    return menu;
}

Widget SubmapDesc::buildLayoutMenu(Widget form, Widget above, int kind, int layout) {
    // Kind 25 is the creation of a child submap and gets its own number of entries; the array has
    // room for the full table.
    int count = kind == 25 ? kCreationLayoutEntries : kLayoutEntries;
    ButtonItem items[kLayoutEntries];
    for (int i = 0; i < count; ++i)
        items[i] = ButtonItem{_qzwMsg(5, kLayouts[i].number, kLayouts[i].label), kLayouts[i].name, layoutChosen_CB,
                              word(kLayouts[i].code), 0};
    objwidgets::below(above);
    Widget* buttons = nullptr;
    Widget menu = CreateOptionMenu(form, _qzwMsg(5, 234, "Layout: "), "layout_opt", items, count, 0, &buttons);
    // Set here and not only by the caller, because setLayout() below needs the member to change
    // the entry shown.
    layoutMenu = menu;
    // Codes without an entry in this menu keep a null button, which setLayout() relies on to
    // detect them.
    for (Widget& b : layoutButtons) b = nullptr;
    if (buttons != nullptr) {
        for (int i = 0; i < count; ++i) {
            // Indexed by layout code, not by row, so setLayout() can go straight from a code to
            // its button.
            layoutButtons[kLayouts[i].code] = buttons[i];
            if (buttons[i] != nullptr) XtVaSetValues(buttons[i], XmNuserData, this, nullptr);
        }
        XtFree(reinterpret_cast<char*>(buttons));
    }
    if (menu != nullptr) XtManageChild(menu);
    setLayout(layout);
    return menu;
}

void SubmapDesc::buildPresentation(Widget form) {
    objwidgets::below(nullptr);
    objwidgets::push(XmNalignment, XmALIGNMENT_BEGINNING);
    Widget label = CreateLabel(form, "present_label", _qzwMsg(5, 235, "Presentation:"), 0);
    XtManageChild(label);

    objwidgets::below(label);
    objwidgets::push(XmNleftOffset, 20);
    objwidgets::push(XmNorientation, XmHORIZONTAL);
    Widget radio = CreateRadioBox(form, "present_bb");
    presentationRadio_ = radio;
    // Pushed again for the second toggle, since the first creation uses up the pending resources.
    objwidgets::push(XmNuserData, reinterpret_cast<XtArgVal>(this));
    // The toggles' client data are codes for setPresentation(): 0 turns zooming off, and -1 brings
    // back the last zoom factor.
    scalingToggle = CreateManagedToggle(radio, _qzwMsg(5, 236, "Scaling"), "scaling", 1, presentation_CB, word(0), 0);
    objwidgets::push(XmNuserData, reinterpret_cast<XtArgVal>(this));
    zoomingToggle = CreateManagedToggle(radio, _qzwMsg(5, 237, "Zooming"), "zoom", 0, presentation_CB, word(-1), 0);
    XtManageChild(radio);

    // Tenths of the factor: 1.0 to the largest factor in steps of 0.1.
    XmString title = MakeXmString(_qzwMsg(5, 238, "Factor"));
    objwidgets::below(radio);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    objwidgets::push(XmNorientation, XmHORIZONTAL);
    objwidgets::push(XmNminimum, 10);
    // The scale holds whole tenths and shows one decimal: a largest factor of 4 gives a maximum of
    // 40, displayed as 4.0.
    objwidgets::push(XmNmaximum, 10 * maxZoom_);
    objwidgets::push(XmNscaleMultiple, 1);
    objwidgets::push(XmNdecimalPoints, 1);
    objwidgets::push(XmNshowValue, True);
    objwidgets::push(XmNvalue, 10);
    objwidgets::push(XmNtitleString, reinterpret_cast<XtArgVal>(title));
    // Left unmanaged, so it stays hidden until showScale(true).
    zoomScale = XmCreateScale(form, const_cast<char*>("scale"), widgetArgs, static_cast<Cardinal>(widgetArgCnt));
    // This Motif call does not reset the shared count as the widget helpers do; left alone, these
    // resources would pass to the next widget.
    widgetArgCnt = 0;
    XmStringFree(title);
    XtAddCallback(zoomScale, XmNvalueChangedCallback, zoomScale_CB, this);

    // Attached below the toggles because the scale is hidden at first; showScale() moves the
    // attachment.
    objwidgets::below(radio);
    objwidgets::push(XmNalignment, XmALIGNMENT_BEGINNING);
    objwidgets::push(XmNtopOffset, 10);
    backgroundLabel_ = CreateLabel(form, "bg_label", _qzwMsg(5, 239, "Background Graphics:"), 0);
    XtManageChild(backgroundLabel_);
    objwidgets::below(backgroundLabel_);
    objwidgets::push(XmNmaxLength, 255);
    objwidgets::push(XmNcolumns, 30);
    backgroundText = CreateText(form, "bg_text");
    XtManageChild(backgroundText);
    objwidgets::push(XmNleftAttachment, XmATTACH_WIDGET);
    objwidgets::push(XmNleftWidget, reinterpret_cast<XtArgVal>(backgroundText));
    objwidgets::push(XmNleftOffset, 10);
    objwidgets::push(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
    objwidgets::push(XmNtopWidget, reinterpret_cast<XtArgVal>(backgroundText));
    // The client data is the text widget, which is handed on to the file box so that the chosen
    // name can be written there.
    selectButton_ = CreatePushButton(form, _qzwMsg(5, 240, "Select"), "select", selectBackground_CB,
                                     reinterpret_cast<XtPointer>(backgroundText), 0);
    XtManageChild(selectButton_);
}

void SubmapDesc::buildComments(Widget form) {
    objwidgets::below(nullptr);
    objwidgets::push(XmNalignment, XmALIGNMENT_BEGINNING);
    Widget label = CreateLabel(form, "comments_label", _qzwMsg(5, 142, "Comments:"), 0);
    XtManageChild(label);
    objwidgets::below(label);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    // Word wrap works only in multi-line mode, so the two settings belong together.
    objwidgets::push(XmNeditMode, XmMULTI_LINE_EDIT);
    objwidgets::push(XmNrows, 3);
    objwidgets::push(XmNcolumns, 30);
    objwidgets::push(XmNwordWrap, True);
    objwidgets::push(XmNmaxLength, 255);
    commentsText = CreateText(form, "text");
    XtManageChild(commentsText);
}

// ---- filling ----------------------------------------------------------------

void SubmapDesc::fillForCreation() {
    MapObject* object = parentObject();
    // The pointer is used for two fields, so the cache is flushed only after both have been set.
    const char* selection = object != nullptr ? object->selectionName(false) : nullptr;
    objwidgets::setText(parentObjectText, object != nullptr ? selection : _qzwMsg(5, 73, "None"));
    makeReadOnly(parentObjectText);
    // A child submap is offered its object's selection name as its own; the operator may change it
    // before OK.
    objwidgets::setText(nameText, object != nullptr ? selection : _qzwMsg(5, 223, "Untitled"));
    if (object != nullptr) object->flushFieldCache();
    // Factor 0 means scaling, so a new submap starts without zoom and the scale stays hidden.
    zoomFactor = 0.0f;
    setPresentationToggles(false);
}

void SubmapDesc::fillFromSubmap() {
    Submap* s = describedSubmap();
    // Either the submap is gone or the form was not built; the fields are then left as they are.
    if (s == nullptr || nameText == nullptr) return;
    objwidgets::setText(nameText, s->name());
    objwidgets::setText(commentsText, s->comments());
    objwidgets::setText(backgroundText, s->backgroundGraphics());
    MapObject* object = parentObject();
    objwidgets::setText(parentObjectText, object != nullptr ? object->selectionName(false) : _qzwMsg(5, 73, "None"));
    makeReadOnly(parentObjectText);
    if (object != nullptr) object->flushFieldCache();
    zoomFactor = s->zoomFactor();
    if (zoomFactor != 0.0f) {
        // Remembered so that switching to Scaling and back to Zooming restores the submap's own
        // factor, say 2.5, instead of 1.0.
        lastZoomFactor = zoomFactor;
        setScaleValue(zoomFactor);
        showScale(true);
    }
    // Set without notifying, so the toggles follow zoomFactor here and do not change it.
    setPresentationToggles(zoomFactor != 0.0f);
    setLayout(s->layoutStyle());
    if (map->isReadOnly() || s->isReadOnly()) {
        makeReadOnly(nameText);
        makeReadOnly(commentsText);
        makeReadOnly(backgroundText);
        // The menus open a choice even when the text fields are read-only, so they are made
        // insensitive as well.
        if (parentSubmapMenu != nullptr) XtSetSensitive(parentSubmapMenu, False);
        if (layoutMenu != nullptr) XtSetSensitive(layoutMenu, False);
    }
}

void SubmapDesc::setPresentationToggles(bool zooming) {
    if (scalingToggle == nullptr) return;
    // The last argument suppresses the callbacks, and with them the radio box's own switching.
    // Both toggles are therefore set, so that exactly one is on.
    XmToggleButtonSetState(scalingToggle, zooming ? False : True, False);
    XmToggleButtonSetState(zoomingToggle, zooming ? True : False, False);
}

void SubmapDesc::showScale(bool on) {
    if (zoomScale == nullptr || backgroundLabel_ == nullptr) return;
    // A form puts a widget attached to an unmanaged one at its top: the
    // background row goes under what is shown.
    if (on) {
        // The scale is managed before the label is attached to it, and on the way back the label
        // is moved before the scale goes. At no point does it hang from a hidden widget.
        XtManageChild(zoomScale);
        XtVaSetValues(backgroundLabel_, XmNtopWidget, zoomScale, nullptr);
    } else {
        XtVaSetValues(backgroundLabel_, XmNtopWidget, presentationRadio_, nullptr);
        XtUnmanageChild(zoomScale);
    }
}

void SubmapDesc::setScaleValue(float factor) {
    if (zoomScale == nullptr) return;
    // Rounded, not cut: 2.3 held as a float is a hair below 2.3.
    long tenths = lround(factor * 10.0f);
    // Keeps the value within the scale's range. With a largest factor of 4, a factor of 0.5 gives
    // 5 tenths and is raised to 10, and 6.0 gives 60 and is lowered to 40.
    if (tenths < 10) tenths = 10;
    if (tenths > 10L * maxZoom_) tenths = 10L * maxZoom_;
    // Setting the value from code runs no callback, so zoomFactor keeps the exact factor even
    // where the slider shows a limited one.
    XmScaleSetValue(zoomScale, static_cast<int>(tenths));
}

// ---- choices ----------------------------------------------------------------

void SubmapDesc::setLayout(int code) {
    // A code out of range, or one this menu does not offer, shows the entry of code 0 instead.
    // layoutStyle still keeps the code as given, so the submap's real layout is not lost.
    Widget entry = code >= 0 && code < kLayoutEntries ? layoutButtons[code] : nullptr;
    if (entry == nullptr) entry = layoutButtons[0];
    if (layoutMenu != nullptr && entry != nullptr) XtVaSetValues(layoutMenu, XmNmenuHistory, entry, nullptr);
    layoutStyle = code;
}

void SubmapDesc::setParentSubmap(unsigned int id) { parentSubmapId = id; }

void SubmapDesc::setPresentation(float value) {
    // Comparing floats exactly is sound here, because -1 and 0 arrive as converted whole numbers
    // and the slider cannot produce either.
    if (value == -1.0f) {
        // After sliding to 3.5 and choosing Scaling, choosing Zooming again returns to 3.5.
        zoomFactor = lastZoomFactor;
        setScaleValue(lastZoomFactor);
        showScale(true);
    } else if (value == 0.0f) {
        showScale(false);
        // lastZoomFactor is left alone, which is what lets Zooming restore it.
        zoomFactor = 0.0f;
    } else {
        // A value from the slider, which already shows it, so only the fields change.
        zoomFactor = lastZoomFactor = value;
    }
}

void SubmapDesc::layoutChosen_CB(Widget w, XtPointer code, XtPointer) {
    if (SubmapDesc* d = dialogOf(w)) d->setLayout(static_cast<int>(reinterpret_cast<long>(code)));
}

void SubmapDesc::parentSubmapChosen_CB(Widget w, XtPointer id, XtPointer) {
    unsigned long submap = reinterpret_cast<unsigned long>(id);
    // The "None" entry: there is no submap to record, and parentSubmapId is 0 already.
    if (submap == 0) return;
    if (SubmapDesc* d = dialogOf(w)) d->setParentSubmap(static_cast<unsigned int>(submap));
}

void SubmapDesc::presentation_CB(Widget w, XtPointer value, XtPointer call) {
    auto* cb = static_cast<XmToggleButtonCallbackStruct*>(call);
    // A radio box reports the toggle going off as well as the one going on; only the latter is a
    // choice.
    if (cb != nullptr && !cb->set) return;
    SubmapDesc* d = dialogOf(w);
    if (d == nullptr) return;
    long c = reinterpret_cast<long>(value);
    // Codes from 0 up are tenths, so 25 would mean 2.5, while a negative code passes through
    // whole: -1 stays -1.0.
    d->setPresentation(c >= 0 ? static_cast<float>(c) / 10.0f : static_cast<float>(c));
}

void SubmapDesc::zoomScale_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* cb = static_cast<XmScaleCallbackStruct*>(call);
    if (cb == nullptr || dialog == nullptr) return;
    // The slider's 23 becomes 2.3. Its minimum of 10 keeps the result at 1.0 or more, clear of the
    // two special codes.
    static_cast<SubmapDesc*>(dialog)->setPresentation(static_cast<float>(cb->value) / 10.0f);
}

// ---- background file --------------------------------------------------------

void SubmapDesc::selectBackground_CB(Widget w, XtPointer text, XtPointer) {
    const int numbers[7] = {215, 216, 217, 218, 1, 3, 4};
    const char* defaults[7] = {"Filter", "Directories", "Files", "Selection", "OK", "Cancel", "Help"};
    const char* resources[7] = {XmNfilterLabelString, XmNdirListLabelString, XmNfileListLabelString,
                                XmNselectionLabelString, XmNokLabelString, XmNcancelLabelString,
                                XmNhelpLabelString};
    // Seven labels pair with the resources above; the eighth repeats the Filter text for the Apply
    // button, which does the filtering in a file selection box.
    XmString labels[8];
    for (int i = 0; i < 7; ++i) {
        labels[i] = MakeXmString(_qzwMsg(5, numbers[i], defaults[i]));
        objwidgets::push(resources[i], reinterpret_cast<XtArgVal>(labels[i]));
    }
    labels[7] = MakeXmString(_qzwMsg(5, 215, "Filter"));
    objwidgets::push(XmNapplyLabelString, reinterpret_cast<XtArgVal>(labels[7]));
    const char* directory = imageDirectory();
    Widget box = CreateFileSelectionDialog(XtParent(w), "backgroundFileDialog", directory, "", text,
                                           backgroundChosen_CB, backgroundCancelled_CB);
    widgetArgCnt = 0;
    // The box has its own copies by now, so the labels are freed even if its creation failed.
    for (XmString s : labels) XmStringFree(s);
    if (box == nullptr) return;
    XtAddCallback(box, XmNhelpCallback, Dialog_Help_Called, reinterpret_cast<XtPointer>(50));
    // Starts the selection field at the image directory, so that a file name can be typed straight
    // after it.
    if (Widget selection = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT)) objwidgets::setText(selection, directory);
    XtManageChild(box);
}

void SubmapDesc::backgroundChosen_CB(Widget box, XtPointer text, XtPointer) {
    Widget selection = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT);
    if (selection == nullptr || text == nullptr) return;
    // Only the dialog's text field changes; the submap gets the file when the dialog's own OK
    // runs.
    objwidgets::setText(static_cast<Widget>(text), objwidgets::textOf(selection).c_str());
}

// Cancelling leaves the background field as it was.
void SubmapDesc::backgroundCancelled_CB(Widget, XtPointer, XtPointer) {}
