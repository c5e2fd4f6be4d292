// The event attributes dialog: one attribute of the event (with an index
// for one word of it), the comparison and the value. For the severity, the
// category, the source and the enterprise the value is chosen from a list,
// the chosen item reduced to the code the node compares with.
#include <Xm/Text.h>

#include <cctype>

#include "DialogFields.h"
#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "TrapCatalog.h"
#include "aotlog.h"
#include "esemsg.h"
#include "eventattrdnode.h"
#include "rsGuiNode.h"
#include "rsTrace.h"

using namespace dialogfields;

namespace {

// Shows an event attribute node in a dialog and writes the fields back when StoreDnode runs.
// DisplayDnode fills the attribute, operator and value from dnode_, and StoreDnode reads the same
// fields, taking the attribute apart with splitAttribute. The value's select button is enabled
// when the attribute shown or picked is one that valueItems can list, and codeOf cuts the chosen
// line down to its code. dnode_ is null when the node is of another kind, so display and store
// check it first.
const SelectionDialog::Kind kAttribute = {"attribute", 23, "Attribute Selection", "SelectAttr", false};
const SelectionDialog::Kind kValue = {"value", 72, "Value Selection", "SelectAttr", false};

const char* const kSeverities[] = {"Cleared       (0)", "Indeterminate (1)", "Warning       (2)",
                                   "Minor         (3)", "Critical      (4)", "Major         (5)"};
const char* const kSources[] = {"Agent (A)",          "Rizeri (N)",         "IP topology (M)",   "trapd (T)",
                                "Demo (d)",           "Data Collector (D)", "Security Agent (S)", "OSI SA (O)",
                                "zrevents (E)",       "loadmib (L)",        "xrdtrap (t)",       "xrdcollect (C)",
                                "ipmap sa (I)",       "application (a)",    "vendor (V)",        "rizeri related (n)",
                                "spappld (s)",        "tralertd (r)",       "non ip (P)",        "unknown (?)"};

// Has to name the same attributes as the branches of valueItems, or the button would open an empty
// list. The match is exact, so a text with an index such as "Source.2" does not count.
bool hasValueList(const std::string& attr) {
    return attr == "Severity" || attr == "Category" || attr == "Source" || attr == "EnterpriseID";
}

}  // namespace

// For attributes other than EnterpriseID the code is the one or two characters after the first
// "(": "Minor         (3)" gives "3". An item without "(", or ending in it, gives an empty code.
std::string EventAttrCfm::codeOf(const std::string& attribute, const std::string& item) {
    std::string code;
    if (attribute != "EnterpriseID") {
        const size_t open = item.find('(');
        if (open == std::string::npos || open + 1 >= item.size()) return code;
        code += item[open + 1];
        if (open + 2 < item.size() && item[open + 2] != ')') code += item[open + 2];
        return code;
    }
    // The dotted identifier at the end of the line: a letter or a blank
    // starts the code afresh, a digit or dot before a letter is not kept.
    for (size_t i = 0; i < item.size(); ++i) {
        // In "lab 1.3.6" the letters and the blank empty the code and step on to the next
        // character, so what follows the blank remains: "1.3.6". A blank at the very end would
        // leave the code empty.
        const unsigned char c = static_cast<unsigned char>(item[i]);
        if (std::isalpha(c) || std::isspace(c)) {
            code.clear();
            if (++i >= item.size()) break;
        }
        const unsigned char d = static_cast<unsigned char>(item[i]);
        const bool letterNext = i + 1 < item.size() && std::isalpha(static_cast<unsigned char>(item[i + 1]));
        if ((std::isdigit(d) || d == '.') && !letterNext) code += char(d);
    }
    return code;
}

std::vector<std::string> EventAttrCfm::valueItems(const std::string& attribute) {
    std::vector<std::string> items;
    if (attribute == "Severity") {
        items.assign(std::begin(kSeverities), std::end(kSeverities));
    } else if (attribute == "Category") {
        for (const std::string& t : TrapCatalog::categoryTitles()) {
            // An empty title ends the list, even if more titles follow it.
            if (t.empty()) break;
            items.push_back(t);
        }
    } else if (attribute == "Source") {
        items.assign(std::begin(kSources), std::end(kSources));
    } else if (attribute == "EnterpriseID") {
        // Loaded each time this list is asked for; the lines are copied into items, so the catalog
        // may go out of scope here.
        const TrapCatalog catalog = TrapCatalog::load("eventattr");
        for (const TrapCatalog::Enterprise& e : catalog.enterprises()) items.push_back(e.line);
    }
    return items;
}

EventAttrCfm::EventAttrCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asEventAttrDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "evntattr_dialog", _eseMsg(1, 67, "Event Attributes"), 335, 353, StoreDnode,
                        CancelDnode, &form, &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget l = rowLabel(form, nullptr, 15, "attribute_lab", 68, "Attribute:");
    attributeText_ =
        selectRow(form, l, 0, "attribute_text", "attribute_select_pb", true, attributeSelectCB, this).text;
    XtVaSetValues(attributeText_, XmNmaxLength, 20, nullptr);
    l = rowLabel(form, attributeText_, 5, "comptype_label", 35, "Comparison Type:");
    operators_ = optionMenu(form, CompareMIBCfm::kOperatorItems);
    below(operators_.menu, l, 0);
    span(operators_.menu, 0, 100);
    l = rowLabel(form, operators_.menu, 0, "value_lab", 71, "Value:");
    SelectRow value = selectRow(form, l, 0, "value_text", "value_select_pb", true, valueSelectCB, this);
    valueText_ = value.text;
    valueSelect_ = value.button;
    XtVaSetValues(valueText_, XmNmaxLength, 64, nullptr);
    // Off until an attribute with a value list is shown or picked.
    XtSetSensitive(valueSelect_, False);
    Widget second = separator(form, valueText_, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    // Comes last because it writes into the fields created above.
    DisplayDnode();
}

void EventAttrCfm::valueButtonFor(const std::string& attribute) { XtSetSensitive(valueSelect_, hasValueList(attribute)); }

void EventAttrCfm::attributeSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<EventAttrCfm*>(client);
    // The function given to onFilled keeps a plain pointer to this dialog, which must still exist
    // when the selection fills the text.
    SelectionDialog* sub = SelectionDialog::open(kAttribute, w, self->attributeText_,
                                                 SelectionDialog::extendedAttributes());
    // The value button follows what its OK puts there (not what is typed).
    if (sub) sub->onFilled([self] { self->valueButtonFor(textOf(self->attributeText_)); });
}

void EventAttrCfm::valueSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<EventAttrCfm*>(client);
    const std::string attribute = textOf(self->attributeText_);
    // Checked before valueItems is called, so the trap catalog is not loaded for a list that is
    // already open.
    if (SelectionDialog::isOpen(kValue.prefix)) return;
    // The attribute is captured by value: an item is reduced by the rule of the list it came from,
    // even if the attribute text has changed meanwhile.
    SelectionDialog::open(
        kValue, w, self->valueText_, valueItems(attribute), "",
        [attribute](const std::string& item) { return codeOf(attribute, item); },
        attribute == "EnterpriseID" ? 400 : 300);
}

void* EventAttrCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not an event attribute node" << std::endl;
        return nullptr;
    }
    std::string attr = dnode_->getAttributeName() ? dnode_->getAttributeName() : "";
    // Takes the bare name, before the index is added, because hasValueList matches whole names.
    valueButtonFor(attr);
    // Word index 0 is not shown; 3 is appended as ".3", the form splitAttribute reads back.
    if (dnode_->getWordIndex() != 0) attr += "." + std::to_string(dnode_->getWordIndex());
    setText(attributeText_, attr);
    operators_.show(dnode_->getCompareOp(), 0);
    setText(valueText_, dnode_->getValue() ? dnode_->getValue() : "");
    showComments(desText_, dnode_, true);
    return nullptr;
}

void EventAttrCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<EventAttrCfm*>(client);
    EventAttrDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not a Event attribute node" << std::endl;
        self->finish(w, false);
        return;
    }
    std::string name;
    // Preset because splitAttribute leaves the index alone when the text has no dot.
    int index = node->getWordIndex();
    splitAttribute(textOf(self->attributeText_), &name, &index);
    node->setAttributeName(name.c_str());
    node->setWordIndex(index);
    storeComments(self->desText_, node, true);
    // An empty field leaves the node's value as it is.
    const std::string value = textOf(self->valueText_);
    if (!value.empty())
        node->setValue(value.c_str());
    else
        RS_TRACE << "XmTextGetString returned empty string" << std::endl;
    const int op = self->operators_.current();
    RS_TRACE << "compare value is: " << op << std::endl;
    node->setCompareOp(op);
    self->finish(w, true);
}

void EventAttrCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<EventAttrCfm*>(client)->finish(w, false);
}
