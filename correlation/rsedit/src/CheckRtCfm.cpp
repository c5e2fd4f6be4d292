// The check-route dialog: the two ends of the route, whether the event goes
// on when the path is there or when it is not, and the SNMP settings of the
// walk. Ports outside 0-65535 and negative retries are refused in the
// dialog's error box, where they would be stored cut or as typed.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "DialogFields.h"
#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "checkroutednode.h"
#include "esemsg.h"
#include "rsGuiNode.h"

using namespace dialogfields;

namespace {

const SelectionDialog::Kind kSource = {"checkrt_source", 129, "Source Selection", "SelectOid", false};
const SelectionDialog::Kind kDest = {"checkrt_dest", 130, "Destination Selection", "SelectOid", false};

Widget text(Widget form, const char* name) { return XtVaCreateManagedWidget(name, xmTextWidgetClass, form, nullptr); }

}  // namespace

// Builds the form from top to bottom, each row hanging from the one before, so a row moved or
// added means changing the attachment of its neighbour below. With a node of another kind dnode_
// is null: the dialog still appears, but its fields stay empty and OK stores nothing.
CheckRtCfm::CheckRtCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asCheckRouteDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "checkrt_dialog", _eseMsg(1, 118, "Check Route"), 335, 569, StoreDnode, CancelDnode,
                        &form, &sep);
    // With a base of 100 the positions given to span() read as percentages: 0 to 50 is the left
    // half, 50 to 100 the right.
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);

    Widget srcLab = makeLabel(form, "checkrt_source_lab", 119, "Source:", XmALIGNMENT_BEGINNING);
    XtVaSetValues(srcLab, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, nullptr);
    span(srcLab, 0, 100);
    sourceText_ = selectRow(form, srcLab, "checkrt_source_text", "checkrt_source_select_pb", sourceSelectCB);
    Widget destLab = makeLabel(form, "checkrt_dest_lab", 120, "Destination:", XmALIGNMENT_BEGINNING);
    attachBelow(destLab, sourceText_, 0);
    span(destLab, 0, 100);
    destText_ = selectRow(form, destLab, "checkrt_dest_text", "checkrt_dest_select_pb", destSelectCB);

    Widget fourth = XtVaCreateManagedWidget("fourth_sep", xmSeparatorGadgetClass, form, XmNleftAttachment,
                                            XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    attachBelow(fourth, destText_, 5);
    Widget fwdLab = makeLabel(form, "forwardevent_label", 121, "Forward Event When:", XmALIGNMENT_BEGINNING);
    attachBelow(fwdLab, fourth, 5);
    span(fwdLab, 0, 100);
    // radio_ is the box, not a button. Its two toggles are looked up later by the names "button_0"
    // (path available) and "button_1" (not available).
    radio_ = twoWayBox(form, "forwardevent_box", fwdLab, 122, "Path Is Available", 123, "Path Is Not Available");

    Widget third = XtVaCreateManagedWidget("third_sep", xmSeparatorGadgetClass, form, XmNleftAttachment,
                                           XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    attachBelow(third, radio_, 5);
    Widget heading = makeLabel(form, "snmpdefaults_lab", 124, "SNMP DEFAULTS:", XmALIGNMENT_CENTER);
    attachBelow(heading, third, 5);
    span(heading, 0, 100);

    Widget commLab = makeLabel(form, "community_lab", 125, "Community:", XmALIGNMENT_BEGINNING);
    attachBelow(commLab, heading, 15);
    span(commLab, 0, 50);
    Widget retrLab = makeLabel(form, "retries_lab", 126, "Retries:", XmALIGNMENT_BEGINNING);
    attachBelow(retrLab, heading, 15);
    span(retrLab, 50, 100);
    communityText_ = text(form, "community_text");
    attachBelow(communityText_, commLab, 0);
    span(communityText_, 0, 50);
    retriesText_ = text(form, "retries_text");
    attachBelow(retriesText_, retrLab, 0);
    span(retriesText_, 50, 100);

    // Both port labels hang from the community field, so the left and right columns stay level.
    Widget remLab = makeLabel(form, "remoteport_lab", 127, "Remote Port:", XmALIGNMENT_BEGINNING);
    attachBelow(remLab, communityText_, 0);
    span(remLab, 0, 50);
    Widget locLab = makeLabel(form, "localport_lab", 128, "Local Port:", XmALIGNMENT_BEGINNING);
    attachBelow(locLab, communityText_, 0);
    span(locLab, 50, 100);
    remotePortText_ = text(form, "remoteport_text");
    attachBelow(remotePortText_, remLab, 0);
    span(remotePortText_, 0, 50);
    localPortText_ = text(form, "localport_text");
    attachBelow(localPortText_, locLab, 0);
    span(localPortText_, 50, 100);

    Widget second = XtVaCreateManagedWidget("second_sep", xmSeparatorGadgetClass, form, XmNleftAttachment,
                                            XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    attachBelow(second, remotePortText_, 5);
    desText_ = buildComments(form, second, 5, 10, sep);
    // Runs last because it writes into the fields and toggles created above.
    DisplayDnode();
}

// Builds a row of a text up to position 69 and a "Select..." button from position 70. The text
// cannot be typed into; its value comes from the node or from the selection dialog that the
// button's callback opens. The text is returned so that the next row can be attached to it.
Widget CheckRtCfm::selectRow(Widget form, Widget above, const char* textName, const char* buttonName,
                             XtCallbackProc select) {
    Widget t = XtVaCreateManagedWidget(textName, xmTextWidgetClass, form, XmNeditable, False, XmNleftAttachment,
                                       XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_POSITION,
                                       XmNrightPosition, 69, nullptr);
    attachBelow(t, above, 0);
    Widget row = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, form, XmNleftAttachment,
                                         XmATTACH_POSITION, XmNleftPosition, 70, XmNrightAttachment, XmATTACH_FORM,
                                         XmNrightOffset, 10, nullptr);
    attachBelow(row, above, 0);
    XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 22, "Select...")));
    Widget b = XtVaCreateManagedWidget(buttonName, xmPushButtonWidgetClass, row, XmNlabelString, s, XmNmarginHeight,
                                       5, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                       nullptr);
    XmStringFree(s);
    // The callbacks are static, so the dialog itself travels as client data and is cast back
    // there.
    XtAddCallback(b, XmNactivateCallback, select, this);
    return t;
}

void CheckRtCfm::sourceSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<CheckRtCfm*>(client);
    // The source list has one fixed entry ahead of the varbind sources; the destination list has
    // only the varbind sources.
    std::vector<std::string> items{"This zorvane"};
    for (const std::string& s : SelectionDialog::varbindSources()) items.push_back(s);
    SelectionDialog::open(kSource, w, self->sourceText_, items);
}

void CheckRtCfm::destSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<CheckRtCfm*>(client);
    SelectionDialog::open(kDest, w, self->destText_, SelectionDialog::varbindSources());
}

// Copies the node into the fields. It leaves them alone when there is no check-route node.
void* CheckRtCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a check route node" << std::endl;
        return nullptr;
    }
    setText(sourceText_, dnode_->source().c_str() ? dnode_->source().c_str() : "");
    setText(destText_, dnode_->dest().c_str() ? dnode_->dest().c_str() : "");
    bool avail = dnode_->passOnUp();
    // Both toggles are set, one as the opposite of the other, so that exactly one is on whatever
    // was shown before. The False keeps their callbacks from running.
    XmToggleButtonSetState(XtNameToWidget(radio_, "button_0"), avail, False);
    XmToggleButtonSetState(XtNameToWidget(radio_, "button_1"), !avail, False);
    setText(communityText_, dnode_->community().c_str() ? dnode_->community().c_str() : "");
    setText(retriesText_, std::to_string(dnode_->retries()));
    setText(remotePortText_, std::to_string(dnode_->remotePort()));
    setText(localPortText_, std::to_string(dnode_->localPort()));
    showComments(desText_, dnode_, true);
    return nullptr;
}

void CheckRtCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<CheckRtCfm*>(client);
    CheckRouteDnode* node = self->dnode_;
    // Without a node there is nothing to store, so the dialog ends the way Cancel does.
    if (node == nullptr) {
        AOT_ERROR << "This is not a check route node" << std::endl;
        self->finish(w, false);
        return;
    }
    // Everything is checked before anything is stored: a refusal leaves the
    // node as it was and the dialog open.
    long retries = 0, remote = 0, local = 0;
    // The upper bound keeps the later cast to int32_t from changing the value: 2147483647 is
    // stored as it is, while -1 is refused with the message.
    if (!leadingNumber(textOf(self->retriesText_), &retries) || retries < 0 || retries > INT32_MAX) {
        ShowError(self->shell_, "Retries must be a number from 0 upwards");
        return;
    }
    // The ports are held in 16 bits. 65535 passes; 65536 is refused here because the cast to
    // uint16_t below would turn it into 0.
    if (!leadingNumber(textOf(self->remotePortText_), &remote) || remote < 0 || remote > 65535 ||
        !leadingNumber(textOf(self->localPortText_), &local) || local < 0 || local > 65535) {
        ShowError(self->shell_, "A port must be a number from 0 to 65535");
        return;
    }
    // From here on nothing can refuse the input, so the node gets all of its fields or, after an
    // earlier return, none of them.
    node->setSource(textOf(self->sourceText_).c_str());
    node->setDest(textOf(self->destText_).c_str());
    // Reading one toggle is enough, since the box offers just two choices and "button_0" stands
    // for the path being available.
    node->setPassOnUp(XmToggleButtonGetState(XtNameToWidget(self->radio_, "button_0")));
    node->setCommunity(textOf(self->communityText_).c_str());
    node->setRetries(int32_t(retries));
    node->setRemotePort(uint16_t(remote));
    node->setLocalPort(uint16_t(local));
    storeComments(self->desText_, node, true);
    // finish() is the last step, with true for a stored node; the refusals above return without
    // it, which is what keeps the dialog open.
    self->finish(w, true);
}

void CheckRtCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<CheckRtCfm*>(client)->finish(w, false);
}
