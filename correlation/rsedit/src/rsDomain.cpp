// The rule-set document.
#include "rsDomain.h"

#include <Xm/PushB.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "Arc.h"
#include "Graph.h"
#include "MessageBoxes.h"
#include "NodeKinds.h"
#include "RuleNodes.h"
#include "RulesetFiles.h"
#include "actiondnode.h"
#include "corrdef.h"
#include "corrdnode.h"
#include "esemsg.h"
#include "eventattrdnode.h"
#include "rsEditWin.h"
#include "rsGuiNode.h"
#include "rsTrace.h"
#include "rulesetdnode.h"
#include "trapdnodes.h"

// Node names take the number before it is raised and arc names after, so with both counters at 0
// the first names made are "Node 0" and "Arc 1". An arc with a slot uses up a number too, though
// its name does not show it.
int rsDomain::nodeCounter = 0;
int rsDomain::arcCounter = 0;
// Empty until a window sets it. It must be tested before each call, as calling an empty
// std::function throws.
std::function<void(const std::string&)> rsDomain::onSaveNote;

// Reads no file: a null name becomes an empty one, and the rule set is loaded only by
// makeTreeObjects(). myThisPtr holds the object's own address, which the methods assert.
rsDomain::rsDomain(const char* fileName, Widget graph)
    : myThisPtr(this), dbName_(fileName ? fileName : ""), graphWidget_(graph) {}

// Gives back the references SetGuidn() took, then frees the rule set. After a CleanUp() the list
// is empty, so no node is released twice. The working copy and the rsGuiNode objects are not dealt
// with here; CleanUp() must have run for those.
rsDomain::~rsDomain() {
    assert(this == myThisPtr);
    myThisPtr = nullptr;
    for (guiVisitedNode& v : visitedNodes_) ZR_UNREF(v.dnode, "rsDomain::~rsDomain()");
    visitedNodes_.clear();
    visitedIndex_.clear();
    delete corrDef_;
}

// The strict comparison leaves a byte for the terminating null. With a buffer of 100, a path of 93
// characters passes (99 < 100) and one of 94 does not.
bool rsDomain::nameFits(const std::string& path) {
    // The store's buffer holds the name with six characters more.
    return path.size() + 6 < size_t(CorrelationDef::kPathBuffer);
}

int rsDomain::makeTemp() {
    assert(this == myThisPtr);
    std::string text;
    // Set whenever the file cannot be read, whether or not it exists; the working copy then starts
    // empty. makeTreeObjects() tells the two cases apart with rsfiles::exists().
    sourceMissing_ = !rsfiles::readFile(dbName_, &text);
    int rc = rsfiles::makeWorkingCopy(dbName_, sourceMissing_ ? std::string() : text, &workingCopy_);
    RS_TRACE << "RC=" << rc << " Database = " << dbName_ << " Working copy = " << workingCopy_ << std::endl;
    return 1;
}

int rsDomain::makeBackup() {
    assert(this == myThisPtr);
    int rc = rsfiles::backup(dbName_);
    RS_TRACE << "Making backup copy, RC=" << rc << " backup file = " << dbName_ << ".BAK" << std::endl;
    return 1;
}

// Builds the document for dbName_: working copy, backup, load from the working copy, then one
// widget per rule node. A document that already shows a rule set must go through CleanUp() first,
// or the index would still hold the old nodes and the old working copy's name would be overwritten
// before its file was unlinked.
void rsDomain::makeTreeObjects() {
    assert(this == myThisPtr);
    makeTemp();
    delete corrDef_;
    corrDef_ = new CorrelationDef;
    modified_ = 0;
    partialLoad_ = false;
    if (rsfiles::exists(dbName_)) {
        makeBackup();
        if (::access(dbName_.c_str(), W_OK) != 0)
            ShowWarning(graphWidget_,
                        formatMessage(144, "You do not have authority to update '%s'", dbName_.c_str()).c_str());
    }
    // Starts as a failure, so that a working copy that was not made or could not be read counts as
    // a failed load.
    int rc = -1;
    std::string text;
    if (!workingCopy_.empty() && !sourceMissing_ && rsfiles::readFile(workingCopy_, &text)) {
        std::istringstream in(text);
        rc = corrDef_->load(in);
    }
    RS_TRACE << " load rc=" << rc << std::endl;
    // A name with no file behind it is a new rule set, which has nothing to
    // miss: it opens as a bare root without a word, as File New does.
    const bool fresh = sourceMissing_ && !workingCopy_.empty() && !rsfiles::exists(dbName_);
    if (rc != 0 && dbName_ != kUntitled && !fresh) {
        ShowWarning(graphWidget_, formatMessage(219, "Unable to properly load  '%s'\n Some nodes missing.",
                                                dbName_.c_str())
                                      .c_str());
        AOT_ERROR << "Unable to load " << dbName_ << std::endl;
        // What was there and could not be read whole must not be replaced
        // by the part that was, unasked.
        partialLoad_ = !sourceMissing_;
    }
    // There is no root after a load that was skipped or that yielded none. A bare one is added and
    // stored at once, so that the working copy matches the rule set in memory.
    RuleSet* root = corrDef_->getRuleSet();
    if (root == nullptr) {
        RS_TRACE << "Initializing a newly-created ruleset." << std::endl;
        root = new RuleSet();
        corrDef_->addDnode(root);
        checkPoint();
    }
    if (AotDebug.isSet(kEditorTrace)) Dnode::printTree(root, 1);
    MakeNodes(nullptr, root);
    XtManageChild(graphWidget_);
    // Cleared again because connectNodes() sets it for each line drawn; without this a rule set
    // just opened would count as changed.
    modified_ = 0;
}

// Draws one line and marks the document changed, so a caller that only displays must reset the
// flag itself. Slot 2 gives a visible label such as "Input 2"; slot 0 gives a name such as "Arc 7"
// whose label is not mapped.
Widget rsDomain::connectNodes(Widget from, Widget to, Widget graph, int slot) {
    assert(this == myThisPtr);
    modified_ = 1;
    ++arcCounter;
    char name[64];
    if (slot > 0) {
        // The message text may come out longer than the buffer; snprintf cuts it at 63 characters.
        std::snprintf(name, sizeof name, "%s", formatMessage(145, "Input %d", slot, nullptr).c_str());
    } else {
        std::snprintf(name, sizeof name, "Arc %d", arcCounter);
    }
    XmString label = XmStringCreateLocalized(name);
    Arg args[5];
    int n = 0;
    // The arc's resource names are the graph widget's own literals.
    XtSetArg(args[n], const_cast<char*>(XmNarcDirection), 1), ++n;
    // The count is raised outside XtSetArg because the macro evaluates its first argument twice.
    // The args array has room for just these five.
    XtSetArg(args[n], const_cast<char*>(XmNto), to), ++n;
    XtSetArg(args[n], const_cast<char*>(XmNfrom), from), ++n;
    XtSetArg(args[n], const_cast<char*>(XmNlabel), label), ++n;
    XtSetArg(args[n], const_cast<char*>(XmNmapLabel), slot > 0 ? True : False), ++n;
    Widget arc = XmCreateArc(graph, name, args, Cardinal(n));
    XmStringFree(label);
    XtManageChild(arc);
    return arc;
}

// Shows a node and, depth first, all below it. The index is asked before a widget is made and
// filled before the children are visited, so a node with several parents is drawn once with a line
// from each, and a cycle ends at the node already shown.
void rsDomain::MakeNodes(rsGuiNode* parent, Dnode* node) {
    assert(this == myThisPtr);
    if (node == nullptr) return;
    RS_TRACE << "Node= " << node->typeName() << std::endl;
    if (rsGuiNode* existing = GetGuidn(node)) {
        int slot = node->slotNum();
        if (parent) {
            Widget arc = connectNodes(parent->GetWidget(), existing->GetWidget(), graphWidget_, slot);
            new rsGuiLine(arc, parent, existing, slot);
        }
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "Node %d", nodeCounter++);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, graphWidget_, nullptr);
    auto* g = new rsGuiNode(node, w);
    if (parent) {
        // Must be read before node is replaced by its base below, since the line is labelled with
        // the slot by which this parent reached it.
        int slot = node->slotNum();
        Widget arc = connectNodes(parent->GetWidget(), w, graphWidget_, slot);
        new rsGuiLine(arc, parent, g, slot);
    }
    int slots = node->numSlots();
    g->SetSlotCount(slots);
    // A node with several slots is one widget but several Dnodes. The widget holds the base, and
    // every slot is indexed to it: with three slots, a second parent that reaches slot 3 finds the
    // widget and only adds a line.
    if (slots >= 2) {
        node = node->baseSlotDnode();
        g->SetDnode(node);
        for (int i = 1; i <= slots; ++i) SetGuidn(node->getBySlot(i), g);
    } else {
        SetGuidn(node, g);
    }
    // Listed before the recursion, so that no iterator over this node is open while the deeper
    // calls run.
    std::vector<Dnode*> kids;
    for (DnodeIterator it = node->children(); it(); ++it) kids.push_back(it());
    for (Dnode* child : kids) MakeNodes(g, child);
}

rsGuiNode* rsDomain::GetGuidn(Dnode* node) const {
    auto it = visitedIndex_.find(node);
    return it == visitedIndex_.end() ? nullptr : it->second;
}

// The first entry for a node stands: a second is logged and takes no reference. Null, as for a
// slot without a node, is ignored.
void rsDomain::SetGuidn(Dnode* node, rsGuiNode* guiNode) {
    if (node == nullptr) return;
    if (rsGuiNode* had = GetGuidn(node)) {
        AOT_ERROR << "Duplicate insert of " << static_cast<void*>(node) << " to " << static_cast<void*>(had)
                  << std::endl;
        return;
    }
    visitedNodes_.push_back({node, guiNode});
    visitedIndex_[node] = guiNode;
    // One reference for each list entry, given back by CleanUp() or the destructor, keeps the node
    // alive while it is a key of the index.
    ZR_REF(node, "rsDomain::SetGuidn()");
}

// Takes down the display and the working copy but leaves corrDef_, which makeTreeObjects() or the
// destructor frees. It may be called again: the lists are then empty and there is no file name to
// unlink.
void rsDomain::CleanUp() {
    assert(this == myThisPtr);
    for (guiVisitedNode& v : visitedNodes_) ZR_UNREF(v.dnode, "rsDomain::CleanUp()");
    visitedNodes_.clear();
    visitedIndex_.clear();
    int count = 0;
    WidgetList nodes = XmGraphGetNodes(graphWidget_, &count);
    std::vector<Widget> widgets(nodes, nodes + count);
    std::vector<rsGuiLine*> lines;
    for (Widget w : widgets) {
        XtPointer data = nullptr;
        XtVaGetValues(w, XmNuserData, &data, nullptr);
        RS_TRACE << "Deleting node " << XtName(w) << std::endl;
        if (auto* g = static_cast<rsGuiNode*>(data)) {
            // Taken from the outgoing side only: a line also has a node at its other end, and
            // collecting it from both would delete it twice.
            for (rsGuiLine* l : g->OutgoingLines()) lines.push_back(l);
            // Cleared first, since the widget outlives its rsGuiNode until the graph is emptied
            // below.
            XtVaSetValues(w, XmNuserData, nullptr, nullptr);
            delete g;
        }
    }
    // The lines went with their nodes' lists; the objects are freed here.
    for (rsGuiLine* l : lines) delete l;
    if (count > 0) {
        XmGraphDestroyAllNodes(graphWidget_);
        XmGraphDestroyAllArcs(graphWidget_);
    }
    int rc = workingCopy_.empty() ? 0 : ::unlink(workingCopy_.c_str());
    RS_TRACE << "CleanUp() RC=" << rc << std::endl;
    // With the name gone, checkPoint() returns ENOENT until makeTemp() sets a new one.
    workingCopy_.clear();
}

// Writes the rule set to the working copy, never to dbName_. It is stored in memory first, so a
// failed store leaves the working copy as it was. saveFailureText() relies on the codes: ENOENT
// for no working copy, EINVAL for a failed store.
int rsDomain::checkPoint() {
    assert(this == myThisPtr);
    if (AotDebug.isSet(kEditorTrace)) {
        RS_TRACE << "rsDomain::checkPointing" << std::endl;
        Dnode::printTree(corrDef_->getRuleSet(), 1);
    }
    if (workingCopy_.empty()) return ENOENT;
    std::ostringstream out;
    if (corrDef_->store(out) != 0) return EINVAL;
    return rsfiles::rewrite(workingCopy_, out.str());
}

// Adds the children of the file's root, not the root itself, under target, or under this
// document's root when target is null. The document becomes changed through the lines MakeNodes()
// draws, so a file whose root has no children changes nothing.
void rsDomain::fileInsert(rsGuiNode* target, const char* fileName) {
    assert(this == myThisPtr);
    RS_TRACE << " DB NAME current = " << dbName_ << ", inserting = " << (fileName ? fileName : "") << std::endl;
    std::string text;
    if (!fileName || !rsfiles::readFile(fileName, &text)) return;
    auto* other = new CorrelationDef;
    std::istringstream in(text);
    other->load(in);
    RuleSet* root = other->getRuleSet();
    if (root == nullptr) {
        delete other;
        return;
    }
    if (target == nullptr) target = GetGuidn(corrDef_->getRuleSet());
    if (target == nullptr || target->GetDnode() == nullptr) {
        delete other;
        return;
    }
    // Listed before the first Append_dnode(), so that the walk over the root is finished when its
    // children get another parent.
    std::vector<Dnode*> kids;
    for (DnodeIterator it = root->children(); it(); ++it) kids.push_back(it());
    for (Dnode* child : kids) {
        target->GetDnode()->Append_dnode(child);
        MakeNodes(target, child);
    }
    XmGraphLayout(graphWidget_);
    delete other;
}

// Drops the present rule set without asking; the caller must have dealt with unsaved changes.
void rsDomain::fileOpen(const char* fileName) {
    assert(this == myThisPtr);
    RS_TRACE << " DB NAME current = " << dbName_ << " opening = " << (fileName ? fileName : "") << std::endl;
    CleanUp();
    dbName_ = fileName ? fileName : "";
    makeTreeObjects();
    XmGraphLayout(graphWidget_);
}

// The untitled file is unlinked before loading, as one left there would be read in as the new rule
// set. The layout is left to the caller.
void rsDomain::fileNew() {
    assert(this == myThisPtr);
    CleanUp();
    modified_ = 0;
    ::unlink(kUntitled);
    dbName_ = kUntitled;
    makeTreeObjects();
}

// Walks from the root with a list of nodes still to visit, then picks the widgets whose node was
// not met.
std::vector<Widget> rsDomain::unjoinedNodes() const {
    std::set<Dnode*> reached;
    std::vector<Dnode*> todo;
    if (corrDef_ && corrDef_->getRuleSet()) todo.push_back(corrDef_->getRuleSet());
    while (!todo.empty()) {
        Dnode* n = todo.back();
        todo.pop_back();
        // A node met again is dropped here, which ends cycles and makes it harmless that children
        // are pushed twice below.
        if (!reached.insert(n).second) continue;
        // The base counts as reached as well, because the widget of a node with several slots
        // holds the base while a parent may lead to another slot.
        reached.insert(n->baseSlotDnode());
        for (DnodeIterator it = n->baseSlotDnode()->children(); it(); ++it) todo.push_back(it());
        for (DnodeIterator it = n->children(); it(); ++it) todo.push_back(it());
    }
    std::vector<Widget> out;
    int count = 0;
    WidgetList nodes = XmGraphGetNodes(graphWidget_, &count);
    for (int i = 0; i < count; ++i) {
        XtPointer data = nullptr;
        XtVaGetValues(nodes[i], XmNuserData, &data, nullptr);
        auto* g = static_cast<rsGuiNode*>(data);
        if (g && g->GetDnode() && !reached.count(g->GetDnode())) out.push_back(nodes[i]);
    }
    return out;
}

// Asks its questions before anything is written, then goes from memory to the working copy, back
// into text, and from there over dbName_. The first step that fails skips the rest.
bool rsDomain::fileSave() {
    assert(this == myThisPtr);
    if (partialLoad_ &&
        !AskQuestion(graphWidget_, formatMessage(0, "'%s' was not read whole; saving writes only the nodes shown. "
                                                    "Save anyway?",
                                                 dbName_.c_str())
                                       .c_str()))
        return false;
    std::vector<Widget> loose = unjoinedNodes();
    if (!loose.empty()) {
        std::string names;
        for (Widget w : loose) {
            XtPointer data = nullptr;
            XtVaGetValues(w, XmNuserData, &data, nullptr);
            auto* g = static_cast<rsGuiNode*>(data);
            names += std::string("\n  ") + XtName(w) + " (" + NodeKindDescription(g->Kind()) + ")";
        }
        std::string q = "These nodes are not joined to the root and are not saved:" + names + "\nSave anyway?";
        if (!AskQuestion(graphWidget_, q.c_str())) return false;
    }
    // Kept in step with the work, since the same errno means different things at different stages.
    SaveStage stage = SaveStage::Store;
    int rc = checkPoint();
    std::string what = "copy " + workingCopy_ + " to " + dbName_;
    std::string text;
    if (rc == 0) {
        stage = SaveStage::Read;
        // A read can fail with errno at 0; EIO then keeps rc from passing for success.
        if (!rsfiles::readFile(workingCopy_, &text)) rc = errno ? errno : EIO;
    }
    if (rc == 0) {
        stage = SaveStage::Replace;
        rc = rsfiles::replace(dbName_, text);
    }
    if (rc != 0) {
        // The changes are still only in memory, so closing the window must ask about them.
        modified_ = 1;
        savedNote_.clear();
        if (onSaveNote) onSaveNote(savedNote_);
        ShowWarning(graphWidget_, saveFailureText(dbName_, stage, rc).c_str());
        AOT_ERROR << "Non Zero RC=" << rc << " from " << what << std::endl;
        return false;
    }
    modified_ = 0;
    partialLoad_ = false;
    // Holds eight characters and the null, as in "14:05:09". If the local time cannot be had it
    // stays empty, and the note ends after the file name.
    char when[16] = "";
    const time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local)) ::strftime(when, sizeof when, "%H:%M:%S", &local);
    savedNote_ = formatMessage(0, "Saved %s", dbName_.c_str()) + (*when ? std::string(" at ") + when : "") + ".";
    if (onSaveNote) onSaveNote(savedNote_);
    return true;
}

// The order of the tests matters. EINVAL is a failed store at Store but not a plain file at
// Replace; ENOENT is a lost working copy before Replace and a missing directory at it.
std::string rsDomain::saveFailureText(const std::string& path, SaveStage stage, int rc) {
    std::string why;
    if (stage == SaveStage::Store && rc == EINVAL) {
        why = "some of its nodes or lines could not be written";
    } else if (stage != SaveStage::Replace && rc == ENOENT) {
        why = "the editor's working copy of it could not be made or has gone";
    } else if (rc == EACCES || rc == EPERM || rc == EROFS) {
        why = "you may not write the file or its directory";
    } else if (rc == ENOSPC || rc == EDQUOT) {
        why = "the disk is full";
    } else if (stage == SaveStage::Replace && rc == EINVAL) {
        why = "it is not a plain file";
    } else if (stage == SaveStage::Replace && (rc == ENOENT || rc == ENOTDIR)) {
        why = "its directory does not exist";
    } else {
        why = std::strerror(rc);
        // The reason stands after a colon in the middle of a sentence, so "No space" would become
        // "no space". The cast is needed because tolower is undefined for negative char values.
        if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
    }
    return formatMessage(0, "The rule set was not saved: %s.", why.c_str()) + "\n" +
           formatMessage(0, "%s keeps what it held before; your changes are still here.", path.c_str());
}

// The name is changed first because makeBackup() and fileSave() both work on dbName_; a save that
// fails or is declined puts the old name back. The working copy stays the one made at open.
bool rsDomain::fileSaveas(const char* fileName) {
    assert(this == myThisPtr);
    std::string previous = dbName_;
    dbName_ = fileName ? fileName : "";
    // A file replaced by Save As keeps what it held in its backup.
    if (rsfiles::exists(dbName_)) makeBackup();
    // Put aside so that fileSave() does not ask about a partial load, and restored on failure so
    // that a later Save still does.
    bool wasPartial = partialLoad_;
    partialLoad_ = false;
    if (!fileSave()) {
        dbName_ = previous;
        partialLoad_ = wasPartial;
        return false;
    }
    return true;
}

void rsDomain::fileDelete(const char* fileName) {
    assert(this == myThisPtr);
    RS_TRACE << " DB NAME current = " << dbName_ << " DELETE = " << (fileName ? fileName : "") << std::endl;
    if (fileName && ::unlink(fileName) != 0) {
        // Taken at once, as the calls that follow may change errno.
        int rc = errno;
        std::string msg = formatMessage(146, "Return code %d from attempting to delete file %s", rc, fileName);
        ShowWarning(graphWidget_, msg.c_str());
        AOT_ERROR << msg << std::endl;
    }
}

// The selection is fetched anew on each pass, because unselecting an item changes it; the first
// item is taken until none is left.
void rsDomain::unselectAll() {
    assert(this == myThisPtr);
    for (;;) {
        int n = 0;
        WidgetList arcs = XmGraphGetSelectedArcs(graphWidget_, &n);
        if (n == 0 || arcs == nullptr) break;
        XmGraphUnselectArc(graphWidget_, arcs[0]);
    }
    for (;;) {
        int n = 0;
        WidgetList nodes = XmGraphGetSelectedNodes(graphWidget_, &n);
        if (n == 0 || nodes == nullptr) break;
        XmGraphUnselectNode(graphWidget_, nodes[0]);
    }
}

// Widget callback: client must be the rsDomain itself, as the cast cannot check it.
void rsDomain::editUnselCmd(Widget, XtPointer client, XtPointer) {
    auto* thisPtr = static_cast<rsDomain*>(client);
    assert(thisPtr == thisPtr->myThisPtr);
    thisPtr->unselectAll();
}

// Puts a new rule node behind a widget that already exists. The node is neither joined to a parent
// nor entered with SetGuidn(), so until a line ties it to the root unjoinedNodes() lists it and
// fileSave() asks about it.
void rsDomain::aoNewDnode(Widget nodeWidget, int kind, rsDomain* domPtr) {
    assert(domPtr == domPtr->myThisPtr);
    auto* g = new rsGuiNode(nullptr, nodeWidget);
    Dnode* node = newRuleNode(kind);
    if (node == nullptr) {
        AOT_ERROR << "Unrecognized Node type: " << kind << std::endl;
        return;
    }
    g->SetDnode(node);
    g->Edit(toplevel);
    // Set whatever came of the editing, since the node itself is already a change.
    domPtr->modified_ = 1;
    XmGraphCenterOnNode(domPtr->graphWidget_, nodeWidget);
}
