// The trap settings dialog: one enterprise of the trap configuration and,
// optionally, up to 160 of its traps, matched or not matched.
//
// The enterprise's name and identifier are taken from the record kept
// beside each list line, not back out of the line: a name with a blank
// would give a wrong identifier and a node that never matches. OK checks
// everything before it stores anything.
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/Text.h>

#include <cstring>

#include "DialogFields.h"
#include "NodeDialogs.h"
#include "aotlog.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "rsTrace.h"
#include "trapdnodes.h"
#include "zrtoken.h"

using namespace dialogfields;

namespace {

// Returns the list itself, not the scrolled window Motif puts round it. Whatever is to be attached
// below must therefore name XtParent of the result, as the constructor does.
Widget scrolledList(Widget form, const char* name, Widget above, unsigned char policy) {
    Arg args[10];
    int n = 0;
    XtSetArg(args[n], XmNselectionPolicy, policy), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, above), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 10), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 10), ++n;
    XtSetArg(args[n], XmNheight, 125), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmAS_NEEDED), ++n;
    Widget list = XmCreateScrolledList(form, const_cast<char*>(name), args, n);
    XtManageChild(list);
    return list;
}

// Appends the lines in order (position 0 means the end), so line i of an empty list lands at
// position i + 1. The list keeps its own copies of the strings, which is why they are freed here.
void addAll(Widget list, const std::vector<const std::string*>& lines) {
    std::vector<XmString> items;
    items.reserve(lines.size());
    for (const std::string* l : lines) items.push_back(XmStringCreateLocalized(const_cast<char*>(l->c_str())));
    if (!items.empty()) XmListAddItemsUnselected(list, items.data(), int(items.size()), 0);
    for (XmString s : items) XmStringFree(s);
}

std::string itemText(XmString s) {
    char* t = static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

// Motif counts list positions from 1. The array it hands out belongs to the caller; with nothing
// selected the pointer stays null, which XtFree accepts, and the result is empty.
std::vector<int> selectedPositions(Widget list) {
    int* positions = nullptr;
    int count = 0;
    std::vector<int> out;
    if (XmListGetSelectedPos(list, &positions, &count)) out.assign(positions, positions + count);
    XtFree(reinterpret_cast<char*>(positions));
    return out;
}

}  // namespace

// Builds the rows from top to bottom, since each is attached to a widget made before it. A node of
// another kind leaves dnode_ null; the dialog still appears, and DisplayDnode and StoreDnode each
// test for it.
TrapSetCfm::TrapSetCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asTrapIDDnode() : nullptr), parent_(parent) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "trapset_dialog", _eseMsg(1, 73, "Trap Settings"), 435, 680, StoreDnode, CancelDnode,
                        &form, &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget nameLab = rowLabel(form, nullptr, 15, "enterprisename_lab", 74, "Enterprise Name:");
    span(nameLab, 0, 40);
    Widget idLab = rowLabel(form, nullptr, 15, "enterpriseid_lab", 75, "Enterprise ID:");
    span(idLab, 40, 100);
    enterpriseList_ = scrolledList(form, "enterprise_sl", nameLab, XmBROWSE_SELECT);
    Widget eventLab = rowLabel(form, XtParent(enterpriseList_), 5, "eventname_lab", 76, "Event Name:");
    span(eventLab, 0, 40);
    Widget specLab = rowLabel(form, XtParent(enterpriseList_), 5, "specific_lab", 77, "Specific:");
    span(specLab, 40, 100);
    // Multiple select lets DisplayDnode add the stored traps to the selection one by one; extended
    // select would drop the earlier ones at each call. DisplayDnode changes the policy once they
    // are restored.
    trapList_ = scrolledList(form, "event_sl", eventLab, XmMULTIPLE_SELECT);
    Widget desLab = rowLabel(form, XtParent(trapList_), 5, "trapdes_lab", 78, "Trap Description:");
    descText_ = XtVaCreateManagedWidget("trapdes_text", xmTextWidgetClass, form, XmNeditMode, XmMULTI_LINE_EDIT,
                                        XmNwordWrap, True, XmNeditable, False, XmNheight, 100, nullptr);
    below(descText_, desLab, 0);
    span(descText_, 0, 100);
    Widget compLab = rowLabel(form, descText_, 5, "comptype_label", 35, "Comparison Type:");
    operators_ = optionMenu(form, {{"equalto_pb", 36, "Equal To", 0}, {"notequalto_pb", 37, "Not Equal To", 1}});
    below(operators_.menu, compLab, 0);
    span(operators_.menu, 0, 100);
    Widget second = separator(form, operators_.menu, 10, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);

    catalog_ = TrapCatalog::load("trapset");
    std::vector<const std::string*> lines;
    // The lines go in catalog order, with none left out, so list position p is enterprises()[p -
    // 1]. chosen() relies on this.
    for (const TrapCatalog::Enterprise& e : catalog_.enterprises()) lines.push_back(&e.line);
    addAll(enterpriseList_, lines);
    // The callbacks must be in place before DisplayDnode runs: it selects the stored enterprise
    // with notification and needs loadGenSpecBox to fill the trap list.
    XtAddCallback(enterpriseList_, XmNbrowseSelectionCallback, loadGenSpecBox, this);
    XtAddCallback(trapList_, XmNmultipleSelectionCallback, loadTrapDesc, this);
    // Both callbacks are needed because the list starts in multiple select and is then switched to
    // extended select.
    XtAddCallback(trapList_, XmNextendedSelectionCallback, loadTrapDesc, this);
    DisplayDnode();
}

// The enterprise selected in the list now, or null when there is none. The pointer leads into
// catalog_, which must stay unchanged while it is in use.
const TrapCatalog::Enterprise* TrapSetCfm::chosen() const {
    const std::vector<int> p = selectedPositions(enterpriseList_);
    if (p.empty() || p[0] < 1 || size_t(p[0]) > catalog_.enterprises().size()) return nullptr;
    return &catalog_.enterprises()[size_t(p[0] - 1)];
}

// Runs on the operator's choice and also from DisplayDnode. The old items go first, so that the
// positions in the trap list match the traps of the new enterprise_; with nothing chosen the list
// stays empty.
void TrapSetCfm::loadGenSpecBox(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<TrapSetCfm*>(client);
    XmListDeleteAllItems(self->trapList_);
    self->enterprise_ = self->chosen();
    if (self->enterprise_ == nullptr) return;
    std::vector<const std::string*> lines;
    for (const TrapCatalog::Trap& t : self->enterprise_->traps) lines.push_back(&t.item);
    addAll(self->trapList_, lines);
}

void TrapSetCfm::loadTrapDesc(Widget, XtPointer client, XtPointer call) {
    auto* self = static_cast<TrapSetCfm*>(client);
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    if (self->enterprise_ == nullptr || cb == nullptr || cb->item == nullptr) return;
    // Finds the trap by its text rather than its position; this works because load keeps one trap
    // for each text. A text that is not found empties the description.
    const TrapCatalog::Trap* t = self->enterprise_->find(itemText(cb->item));
    setText(self->descText_, t ? t->description : "");
}

// Fills the dialog from the node, and the order matters: selecting the enterprise loads the trap
// list, and only then can the stored traps be found in it. The result is null on every path.
void* TrapSetCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a TrapID node" << std::endl;
        XtVaSetValues(trapList_, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
        return nullptr;
    }
    const char* entry = dnode_->getEnterpriseEntry();
    if (entry && *entry) {
        const std::vector<TrapCatalog::Enterprise>& all = catalog_.enterprises();
        for (size_t i = 0; i < all.size(); ++i) {
            // Compares the whole list line, name and identifier, with what StoreDnode saved. If
            // either has changed in the configuration so that the line differs, no enterprise is
            // selected here.
            if (all[i].line != entry) continue;
            // True makes the list call loadGenSpecBox at once, which sets enterprise_ and fills
            // trapList_ for the code below.
            XmListSelectPos(enterpriseList_, int(i + 1), True);
            XmListSetPos(enterpriseList_, int(i + 1));
            break;
        }
        const char* traps = dnode_->getTrapEntries();
        if (enterprise_ && traps && *traps) {
            zrcString line(traps);
            zrTokenizer tokens(line);
            // These must be the same special characters as StoreDnode gives its token string, or
            // the saved items would not split back into the texts they were made from.
            tokens.setSpecialChars('~', '%', '\'');
            bool first = true;
            for (;;) {
                zrcString token;
                tokens.nextToken(token);
                tokens.skipToken();
                if (token.length() == 0) break;
                XmString s = XmStringCreateLocalized(const_cast<char*>(token.c_str()));
                const int pos = XmListItemPos(trapList_, s);
                XmStringFree(s);
                // A stored trap that the configuration no longer lists is passed over. It is not
                // selected, so a later OK saves the node without it.
                if (pos == 0) continue;
                XmListSelectPos(trapList_, pos, True);
                // Scrolls the first trap found to the top of the list; the later ones are selected
                // without moving it.
                if (first) XmListSetPos(trapList_, pos);
                first = false;
            }
            XmTextSetInsertionPosition(descText_, 0);
        }
    }
    if (dnode_->getLabel() && *dnode_->getLabel()) showComments(desText_, dnode_, true);
    // Any mode other than 1 is shown as 0, "Equal To", and OK then stores what the menu shows.
    operators_.show(dnode_->getCompareMode() == 1 ? 1 : 0, 0);
    XtVaSetValues(trapList_, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
    return nullptr;
}

// Each check that fails returns before the first setter and before finish, so the node keeps its
// old settings and the operator's choices stay in the dialog.
void TrapSetCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<TrapSetCfm*>(client);
    TrapIDDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not a TrapID node" << std::endl;
        return;
    }
    const TrapCatalog::Enterprise* e = self->chosen();
    if (e == nullptr || e->name.empty()) {
        ShowError(self->parent_, _eseMsg(1, 89, "You must select an Enterprise or Cancel"));
        return;
    }
    // load leaves the identifier empty when the library gives no dotted form for it; such an
    // enterprise can be listed but not stored.
    if (e->oid.empty()) {
        ShowError(self->parent_, _eseMsg(1, 90, "Enterprise selected cannot be processed"));
        return;
    }
    const std::vector<int> picked = selectedPositions(self->trapList_);
    if (picked.size() > kMostTraps) {
        ShowError(self->parent_,
                  _eseMsg(1, 218,
                          "You have selected more than 160 specific traps.  \n Please select fewer specifc traps. \n "
                          "Use additional Trap Settings nodes if required \n or select no specifc traps to "
                          "indicate that any will match."));
        return;
    }
    // The full line is stored beside the name and identifier because DisplayDnode finds the
    // enterprise again by it.
    node->setEnterpriseEntry(e->line.c_str());
    node->setEnterpriseName(e->name.c_str());
    node->setEnterpriseID(e->oid.c_str());
    zrTokenString items;
    items.setSpecialChars('~', '%', '\'');
    std::string generics, specifics;
    // The three lists are built in step, so that entry i of each belongs to the same trap. Picking
    // generic 2, specific 0 and then generic 6, specific 12 gives "2 6 " and "0 12 ".
    for (int p : picked) {
        if (p < 1 || size_t(p) > e->traps.size()) continue;
        const TrapCatalog::Trap& t = e->traps[size_t(p - 1)];
        items.addToken(t.item.c_str());
        generics += std::to_string(t.generic) + " ";
        specifics += std::to_string(t.specific) + " ";
    }
    // No trap chosen: any trap of the enterprise, and no stale list left
    // behind for the next opening to select.
    node->setAllTraps(picked.empty() ? 1 : 0);
    node->setTrapEntries(str(items).c_str());
    node->setGenericList(generics.c_str());
    node->setSpecificList(specifics.c_str());
    storeComments(self->desText_, node, false);
    const int op = self->operators_.current();
    RS_TRACE << "compare value is: " << op << std::endl;
    node->setCompareMode(op);
    self->finish(w, true);
}

// Turns a null c_str() into an empty string, since a std::string may not be built from null.
std::string TrapSetCfm::str(const zrcString& s) { return s.c_str() ? s.c_str() : ""; }

void TrapSetCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<TrapSetCfm*>(client)->finish(w, false);
}
