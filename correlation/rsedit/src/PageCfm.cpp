// The pager dialog: whom to page and with what message. OK stores the
// command line "/usr/QZ/bin/pageAction <user> <message>" and completes the
// pager fields of the user's existing paging profile when they are missing.
//
// The action server splits the command at blanks and cuts it at its first
// "~": the user id is one word of letters, digits, "_", "." and "-" not
// beginning with "-" (else it would become other arguments of pageAction),
// a "~" in the message becomes a blank as line breaks do, and a command
// line over 1023 characters is refused rather than cut. A user without a
// profile is told so and no profile is made for them.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "CarriersFile.h"
#include "DialogFields.h"
#include "NodeDialogs.h"
#include "NodeKinds.h"
#include "PagingProfile.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "esemsg.h"
#include "pagednode.h"
#include "rsGuiNode.h"
#include "widgets/Help.h"
#include "WindowPlace.h"

using namespace dialogfields;

namespace {

// Edits a page node through a user id, a message and comments, and keeps them in the node as one
// command line. StoreDnode checks the input, builds the line, lets completeProfile ask for missing
// pager data, and only then writes to the node. That question runs in a second window with its own
// event loop inside runUserInfo. Its callbacks report back through done_, saved_ and infoShell_,
// and alive_ tells the waiting methods whether the dialog still exists.
const SelectionDialog::Kind kCarrier = {"userinfo_carrier", 113, "Carrier Selection", "PageCfm", false};
// The trailing blank belongs to the format: commandLine appends the user id directly to it, and
// DisplayDnode finds the id after the first blank.
constexpr const char* kProgram = "/usr/QZ/bin/pageAction ";
constexpr size_t kLongestCommand = 1023;

void helpFor(Widget w, XtPointer client, XtPointer call) { help_CB(w, client, call); }

}  // namespace

bool PageCfm::validUserId(const std::string& id) {
    if (id.empty() || id[0] == '-') return false;
    // The cast is needed because std::isalnum accepts no negative values, which a plain char above
    // 127 may be.
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-') return false;
    return true;
}

// Characters are replaced one for one, so the length does not change. User "alice" with the
// message "disk~full" gives "/usr/QZ/bin/pageAction alice disk full". Line breaks replaced here do
// not come back when the node is shown again.
std::string PageCfm::commandLine(const std::string& user, const std::string& message) {
    std::string line = kProgram + user + " " + message;
    for (char& c : line)
        if (c == '\n' || c == '\r' || c == '~') c = ' ';
    return line;
}

PageCfm::PageCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asPageDnode() : nullptr), parent_(parent) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "page_dialog", _eseMsg(1, 98, "Pager"), 325, 387, StoreDnode, CancelDnode, &form,
                        &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget l = rowLabel(form, nullptr, 15, "userid_lab", 99, "User ID:");
    userText_ = rowText(form, l, 0, "userid_text");
    // Motif applies this limit to typing only, not to text set by the program, so a longer id
    // already in the node can still be shown.
    XtVaSetValues(userText_, XmNmaxLength, 8, nullptr);
    l = rowLabel(form, userText_, 0, "message_lab", 100, "Message Text:");
    messageText_ = rowText(form, l, 0, "message_text");
    XtVaSetValues(messageText_, XmNheight, 125, XmNeditMode, XmMULTI_LINE_EDIT, XmNwordWrap, True, nullptr);
    Widget second = separator(form, messageText_, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    DisplayDnode();
}

void* PageCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a Page Action node" << std::endl;
        return nullptr;
    }
    const std::string action = dnode_->actionText().c_str() ? dnode_->actionText().c_str() : "";
    // A single blank stands for a node without a command yet, and the two fields are then left as
    // they are.
    if (action != " ") {
        // The program, the user id, then the message as it stands.
        const size_t first = action.find(' ');
        std::string user, message;
        if (first != std::string::npos) {
            const size_t second = action.find(' ', first + 1);
            // In "/usr/QZ/bin/pageAction alice disk full" the blanks are at 22 and 28, so the id
            // is the 5 characters from 23 and the message starts at 29. Later blanks stay in the
            // message. Without a second blank the rest is the id and the message is empty.
            user = action.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            if (second != std::string::npos) message = action.substr(second + 1);
        }
        setText(userText_, user);
        setText(messageText_, message);
        XmTextSetInsertionPosition(userText_, 0);
        XmTextSetInsertionPosition(messageText_, 0);
    }
    showComments(desText_, dnode_, true);
    return nullptr;
}

// Each refused input returns without calling finish, so the user can correct it, and the node is
// still unchanged at that point.
void PageCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<PageCfm*>(client);
    PageDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not a Page Action node" << std::endl;
        self->finish(w, false);
        return;
    }
    const std::string user = textOf(self->userText_);
    if (user.empty()) {
        ShowError(self->parent_, _eseMsg(1, 101, "You must enter a userid or Cancel"));
        return;
    }
    if (!validUserId(user)) {
        ShowError(self->parent_,
                  "A user id is one word of letters, digits, \"_\", \".\" and \"-\", not beginning with \"-\"");
        return;
    }
    const std::string line = commandLine(user, textOf(self->messageText_));
    // The program takes 23 characters with its blank. An id of 8 and the blank after it make 32,
    // which leaves 991 for the message.
    if (line.size() > kLongestCommand) {
        ShowError(self->parent_, "The page command would be longer than 1023 characters: shorten the message");
        return;
    }
    // The sub-dialog's event loop may see the dialog closed under it.
    const std::shared_ptr<bool> alive = self->alive_;
    const bool completed = self->completeProfile(user);
    // The local copy of the pointer keeps the flag readable after the dialog has gone. In that
    // case neither self nor the node may be touched, and nothing is stored.
    if (!*alive) return;
    // A missing profile or a failed save is only reported; the command is stored in the node all
    // the same.
    if (!completed) ShowError(self->parent_, _eseMsg(1, 102, "You are not authorized to access paging profiles"));
    node->setActionText(line.c_str());
    storeComments(self->desText_, node, true);
    self->finish(w, true);
}

void PageCfm::CancelDnode(Widget w, XtPointer client, XtPointer) { static_cast<PageCfm*>(client)->finish(w, false); }

// Returns false when the user has no readable profile, when saving failed or when the dialog
// vanished meanwhile. The caller must test its alive flag before it trusts the result.
bool PageCfm::completeProfile(const std::string& user) {
    std::unique_ptr<PagingProfile> profile = PagingProfile::open(user);
    if (!profile) return false;
    if (profile->complete()) return true;
    // Only borrowed: the profile belongs to this call, so the pointer serves the callbacks while
    // runUserInfo runs and is cleared afterwards.
    profile_ = profile.get();
    // Starts as true so that Cancel or closing the window does not count as a failure; only a save
    // that fails in userInfoOkCB makes it false.
    saved_ = true;
    const std::shared_ptr<bool> alive = alive_;
    runUserInfo();
    if (!*alive) return false;
    profile_ = nullptr;
    return saved_;
}

// Returns only when the window is finished, so completeProfile can read saved_ right after it.
// profile_ must be set before the call.
void PageCfm::runUserInfo() {
    ActionAreaRec items[] = {{_eseMsg(1, 1, "OK"), userInfoOkCB, this},
                             {_eseMsg(1, 2, "Cancel"), userInfoCancelCB, this},
                             {_eseMsg(1, 3, "Help"), helpFor, const_cast<char*>("UserPageCfm")}};
    infoShell_ = XtVaCreatePopupShell("userinfo_dialog", xmDialogShellWidgetClass, shell_, XmNtitle,
                                      _eseMsg(1, 106, "User Paging Information"), XmNdeleteResponse, XmDESTROY,
                                      XmNminWidth, 335, XmNminHeight, 340, nullptr);
    // Closing the window from its frame destroys the shell, and this callback is how the loop
    // below learns of it.
    XtAddCallback(infoShell_, XmNdestroyCallback, userInfoGoneCB, this);
    qzplace::placeOverParentOnPopup(infoShell_);
    Widget form = XtVaCreateWidget("dialog_form", xmFormWidgetClass, infoShell_, XmNdialogStyle,
                                   XmDIALOG_FULL_APPLICATION_MODAL, XmNfractionBase, 100, nullptr);
    XtVaSetValues(infoShell_, XmNwidth, 335, XmNheight, 340, nullptr);
    Widget buttons = CreateActionArea(items, 3, form);
    Widget sep = XtVaCreateManagedWidget("dialog_sep", xmSeparatorGadgetClass, form, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, buttons, XmNbottomOffset, 15, nullptr);
    (void)sep;
    Widget l = rowLabel(form, nullptr, 15, "user_lab", 107, "User:");
    Widget userShown = rowText(form, l, 0, "user_text");
    XtVaSetValues(userShown, XmNeditable, False, nullptr);
    setText(userShown, profile_->user());
    l = rowLabel(form, userShown, 0, "pin_lab", 108, "PIN:");
    pinText_ = rowText(form, l, 0, "pin_text");
    l = rowLabel(form, pinText_, 0, "userinfo_carrier_lab", 109, "Carrier:");
    carrierText_ = selectRow(form, l, 0, "userinfo_carrier_text", "userinfo_carrier_select_pb", true, carrierSelectCB,
                             this)
                       .text;
    Widget third = separator(form, carrierText_, 5, "third_sep");
    l = rowLabel(form, third, 5, "pagertype_label", 110, "Pager Type:");
    typeBox_ = twoWayBox(form, "pagertype_box", l, 111, "Alpha", 112, "Numeric");
    // A numeric id takes precedence: a profile holding both ids opens as Numeric with that PIN.
    // With neither, Alpha is set and the PIN is empty.
    const bool isNumeric = !profile_->numericId().empty();
    XmToggleButtonSetState(XtNameToWidget(typeBox_, "button_0"), !isNumeric, False);
    XmToggleButtonSetState(XtNameToWidget(typeBox_, "button_1"), isNumeric, False);
    setText(pinText_, isNumeric ? profile_->numericId() : profile_->alphaId());
    setText(carrierText_, profile_->carrier());
    XtManageChild(form);
    XtPopup(infoShell_, XtGrabNone);
    done_ = false;
    // Fetched before the loop because shell_ may no longer exist once events have been processed.
    XtAppContext app = XtWidgetToApplicationContext(shell_);
    const std::shared_ptr<bool> alive = alive_;
    while (*alive && !done_ && infoShell_ && XtIsManaged(form)) XtAppProcessEvent(app, XtIMAll);
    if (*alive && infoShell_) {
        // Its destruction ends after this dialog may have gone.
        XtRemoveCallback(infoShell_, XmNdestroyCallback, userInfoGoneCB, this);
        XtDestroyWidget(infoShell_);
        infoShell_ = nullptr;
    }
}

// Runs when the shell is destroyed by something other than runUserInfo, which removes the callback
// first. Clearing the pointer prevents a second destruction, and done_ ends the loop.
void PageCfm::userInfoGoneCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<PageCfm*>(client);
    self->infoShell_ = nullptr;
    self->done_ = true;
}

// A failed check leaves the window open with its loop running. The PIN "12a4" passes as Alpha but
// is refused as Numeric, and "12-4" is refused as both.
void PageCfm::userInfoOkCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<PageCfm*>(client);
    const std::string pin = textOf(self->pinText_);
    const std::string carrier = textOf(self->carrierText_);
    const bool alpha = XmToggleButtonGetState(XtNameToWidget(self->typeBox_, "button_0"));
    const bool numeric = XmToggleButtonGetState(XtNameToWidget(self->typeBox_, "button_1"));
    if (pin.empty() || (!alpha && !numeric) || carrier.empty()) {
        ShowError(self->infoShell_, _eseMsg(1, 103, "You must provide PIN and CARRIER information or Cancel"));
        return;
    }
    for (char c : pin) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (alpha && !std::isalnum(u)) {
            ShowError(self->infoShell_, _eseMsg(1, 104, "Remove special characters or blanks from PIN"));
            return;
        }
        if (!alpha && !std::isdigit(u)) {
            ShowError(self->infoShell_, _eseMsg(1, 105, "Change PIN to be numeric"));
            return;
        }
    }
    // The profile keeps 14 characters of a PIN and 25 of a carrier.
    if (pin.size() > 14 || carrier.size() > 25) {
        ShowError(self->infoShell_, "A PIN holds at most 14 characters and a carrier name 25");
        return;
    }
    self->saved_ = self->profile_->save(pin, alpha, carrier);
    // Set even when the save failed: the window closes, and the failure travels through saved_ to
    // StoreDnode.
    self->done_ = true;
}

void PageCfm::userInfoCancelCB(Widget, XtPointer client, XtPointer) { static_cast<PageCfm*>(client)->done_ = true; }

// A failed read is logged and the selection opens anyway, with whatever names were read.
void PageCfm::carrierSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<PageCfm*>(client);
    std::vector<std::string> names;
    if (!carriers::read(carriers::kPath, &names))
        AOT_ERROR << "Error opening zr.carriers file, error code = " << errno << std::endl;
    SelectionDialog::open(kCarrier, w, self->carrierText_, names);
}
