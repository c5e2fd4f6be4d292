/*
 * Builds a pop-up list whose chosen value is carried into a text field of the owning dialog, with
 * one map shared by the process that lets each key be open once at a time. The way in is the
 * static open method; the constructor registers the key and creates the widgets, and Motif
 * callbacks drive the rest. A click in the list fills the selection text, and OK copies that text
 * to the target. Closing by any route ends in the shell's destroy callback, which frees the key,
 * tells the owner and deletes the object, so callers hold a borrowed pointer that is valid until
 * then.
 */
#include "SelectionDialog.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>

#include <map>

#include "widgets/Help.h"
#include "NodeKinds.h"
#include "esemsg.h"
#include "rsGuiCfm.h"
#include "zrevent.h"
#include "WindowPlace.h"

namespace {

// The kinds open now, in any dialog, with the sub-dialog that holds each.
std::map<std::string, SelectionDialog*>& openKinds() {
    static std::map<std::string, SelectionDialog*> kinds;
    return kinds;
}

// Unlike the other buttons' callbacks, this one receives the help key as its client data, not the
// dialog.
void helpFor(Widget w, XtPointer client, XtPointer call) { help_CB(w, client, call); }

}  // namespace

bool SelectionDialog::isOpen(const std::string& key) { return openKinds().count(key) != 0; }

SelectionDialog* SelectionDialog::open(const Kind& kind, Widget pressed, Widget target,
                                       const std::vector<std::string>& items, const std::string& key,
                                       Chosen chosen, int width) {
    // Without a key the prefix is the flag, so "obselect" can be open once in the whole editor.
    // The threshold dialog passes a key with its own address, so two threshold dialogs may each
    // have a list open.
    const std::string flag = key.empty() ? kind.prefix : key;
    // The sub-dialog already open is left as it is, and the caller must expect null.
    if (isOpen(flag)) return nullptr;
    return new SelectionDialog(kind, pressed, target, items, flag, std::move(chosen), width);
}

// Gives 56 entries, 6 named and 50 numbered, in the order the list shows them.
std::vector<std::string> SelectionDialog::eventAttributes() {
    std::vector<std::string> out{EventInst::enterpriseIndex, EventInst::agentIndex,     EventInst::genericIndex,
                                 EventInst::specificIndex,   EventInst::timestampIndex, EventInst::communityIndex};
    for (int i = 1; i <= 50; ++i) out.push_back(std::to_string(i));
    return out;
}

// Gives 59 entries: the three here, then the 56 of eventAttributes.
std::vector<std::string> SelectionDialog::extendedAttributes() {
    std::vector<std::string> out{EventInst::eventSeverity, EventInst::eventCategory, EventInst::eventSource};
    for (const std::string& a : eventAttributes()) out.push_back(a);
    return out;
}

std::vector<std::string> SelectionDialog::varbindSources() {
    std::vector<std::string> out{"Origin"};
    for (int i = 1; i <= 50; ++i) out.push_back(std::to_string(i));
    return out;
}

// The form is laid out from the bottom up: buttons, separator, the optional extra button,
// selection text, label, and the list last, between the label and the top. When the shell grows,
// the list takes the extra height.
SelectionDialog::SelectionDialog(const Kind& kind, Widget pressed, Widget target,
                                 const std::vector<std::string>& items, const std::string& key, Chosen chosen,
                                 int width)
    : key_(key), chosen_(std::move(chosen)), helpKey_(kind.helpKey), target_(target) {
    openKinds()[key_] = this;
    const std::string prefix = kind.prefix;
    // The help entry points into helpKey_, a copy held by this object, so the pointer stays good
    // for as long as the buttons can be pressed.
    ActionAreaRec actions[] = {{_eseMsg(1, 1, "OK"), okCB, this},
                               {_eseMsg(1, 2, "Cancel"), cancelCB, this},
                               {_eseMsg(1, 3, "Help"), helpFor, const_cast<char*>(helpKey_.c_str())}};
    shell_ = XtVaCreatePopupShell((prefix + "_dialog").c_str(), xmDialogShellWidgetClass,
                                  rsGuiCfm::FindWMShell(pressed), XmNtitle, _eseMsg(1, kind.titleNumber, kind.title),
                                  XmNdeleteResponse, XmDESTROY, XmNminWidth, 300, XmNminHeight, 275, nullptr);
    // However it goes (OK, Cancel, the window manager, its owner), the kind
    // is free again.
    XtAddCallback(shell_, XmNdestroyCallback, destroyCB, this);
    qzplace::placeOverParentOnPopup(shell_);
    Widget form = XtVaCreateManagedWidget("dialog_form", xmFormWidgetClass, shell_, nullptr);
    XtVaSetValues(shell_, XmNwidth, width, XmNheight, 275, nullptr);
    Widget buttons = CreateActionArea(actions, 3, form);
    Widget sep = XtVaCreateManagedWidget("sep", xmSeparatorGadgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                                         XmNbottomWidget, buttons, XmNbottomOffset, 15, nullptr);
    // Whatever stands directly above the separator carries the selection text: the separator
    // itself, or the kind's own button when it has one.
    Widget aboveSep = sep;
    if (kind.extraName) {
        XmString e = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, kind.extraNumber, kind.extraLabel)));
        aboveSep = XtVaCreateManagedWidget(kind.extraName, xmPushButtonWidgetClass, form, XmNlabelString, e,
                                           XmNmarginHeight, 5, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 75,
                                           XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep,
                                           XmNbottomOffset, 10, nullptr);
        XmStringFree(e);
        XtAddCallback(aboveSep, XmNactivateCallback, extraCB, this);
    }
    // A kind without a textName gets a name made from its prefix: "obselect" gives
    // "obselect_select_text", while the attribute kind names its text "attrSelect_text" itself.
    // The label and the list follow the same pattern.
    text_ = XtVaCreateManagedWidget((kind.textName ? std::string(kind.textName) : prefix + "_select_text").c_str(), xmTextWidgetClass, form, XmNeditable,
                                    kind.editable ? True : False, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                                    XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNbottomAttachment,
                                    XmATTACH_WIDGET, XmNbottomWidget, aboveSep, XmNbottomOffset, 15, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 24, "Selection:")));
    Widget label = XtVaCreateManagedWidget((kind.labelName ? std::string(kind.labelName) : prefix + "_select_label").c_str(), xmLabelWidgetClass, form,
                                           XmNlabelString, s, XmNalignment, XmALIGNMENT_BEGINNING, XmNleftAttachment,
                                           XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                                           XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                           text_, nullptr);
    XmStringFree(s);
    Arg args[8];
    int n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNtopOffset, 15), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 10), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 10), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNbottomWidget, label), ++n;
    list_ = XmCreateScrolledList(form, const_cast<char*>((kind.listName ? std::string(kind.listName) : prefix + "_selection_list_w").c_str()), args, n);
    // The form's child is the scrolled window that Motif puts around the list, so the offset
    // belongs on the parent and not on the list.
    XtVaSetValues(XtParent(list_), XmNbottomOffset, 3, nullptr);
    // A single and a double click do the same: they fill the selection text. A double click does
    // not stand for OK.
    XtAddCallback(list_, XmNbrowseSelectionCallback, listCB, this);
    XtAddCallback(list_, XmNdefaultActionCallback, listCB, this);
    for (const std::string& item : items) {
        XmString i = XmStringCreateLocalized(const_cast<char*>(item.c_str()));
        // Position 0 appends, which keeps the order of items. The list takes its own copy, so the
        // string can be freed at once.
        XmListAddItem(list_, i, 0);
        XmStringFree(i);
    }
    XtManageChild(list_);
}

void SelectionDialog::listCB(Widget, XtPointer client, XtPointer call) {
    auto* self = static_cast<SelectionDialog*>(client);
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    char* chosen = nullptr;
    if (cb && cb->item && XmStringGetLtoR(cb->item, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &chosen) && chosen) {
        // The translated form goes into the text when the owner gave a translation; otherwise the
        // item goes in as shown.
        const std::string shown = self->chosen_ ? self->chosen_(chosen) : std::string(chosen);
        XmTextSetString(self->text_, const_cast<char*>(shown.c_str()));
        XtFree(chosen);
    }
}

// Takes the selection text, not the list's selection, so a typed value counts when the kind is
// editable. An empty text empties the target.
void SelectionDialog::okCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<SelectionDialog*>(client);
    char* chosen = XmTextGetString(self->text_);
    if (self->target_) XmTextSetString(self->target_, chosen ? chosen : const_cast<char*>(""));
    XtFree(chosen);
    // Runs after the target is filled and while this object still exists, as the destroy call
    // comes last.
    if (self->filled_) self->filled_();
    XtDestroyWidget(self->shell_);
}

void SelectionDialog::cancelCB(Widget, XtPointer client, XtPointer) {
    XtDestroyWidget(static_cast<SelectionDialog*>(client)->shell_);
}

void SelectionDialog::extraCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<SelectionDialog*>(client);
    if (self->extra_) self->extra_();
}

// The entry is erased only if it is still this object's. After close() a new sub-dialog may take
// the key before the old shell's destroy callback runs, and that late second call must not free
// the newcomer's flag.
void SelectionDialog::release() {
    auto it = openKinds().find(key_);
    if (it != openKinds().end() && it->second == this) openKinds().erase(it);
}

void SelectionDialog::close() {
    release();
    if (gone_) {
        // Moved out before the call, so that destroyCB finds it empty and the owner is told once,
        // not twice.
        std::function<void()> gone = std::move(gone_);
        gone_ = nullptr;
        gone();
    }
    // Has to stay last: outside event dispatch Xt destroys the shell at once, and destroyCB then
    // deletes this object.
    XtDestroyWidget(shell_);
}

void SelectionDialog::destroyCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<SelectionDialog*>(client);
    // The key is freed before the owner is told, so the owner's callback may open the same kind
    // again.
    self->release();
    if (self->gone_) self->gone_();
    delete self;
}
