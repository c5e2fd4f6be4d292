/*
 * Builds a small world of faked windows around a real DisplayShell object, so that tests can move
 * view nodes and windows about and look at the calls made. script() gives the fakes just enough
 * behaviour to keep parents, child lists and the node tree consistent, and it has to run before
 * any window is made. The make functions and open() then build windows and submaps on top of it.
 * State is shared through two static registries and the global _displayShellPtr, so only one
 * WindowWorld can exist at a time. The destructor finds the fakes through the recorded constructor
 * calls and takes everything down in a fixed order.
 */
#include "WindowWorld.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgr/AppManager.h"
#include "qzguitest_fakes.h"

namespace drag_test {

namespace {

// Filled by open() and emptied by the scripted ViewNode destructor, so a node can be asked about
// by address after it is gone.
std::set<const ViewNode*>& liveNodes() {
    static std::set<const ViewNode*> nodes;
    return nodes;
}

// The fakes keep no X window, so makeShell notes here what Shell::shellWindow should answer.
std::map<const void*, Window>& shellWindows() {
    static std::map<const void*, Window> windows;
    return windows;
}

// A cast from a void pointer adjusts nothing. Using Relative for a recorded Shell or MainWindow
// therefore needs the Relative base to start at the object's own address.
template <class T>
T* self(const void* p) {
    return static_cast<T*>(const_cast<void*>(p));
}

// The real windows delete the children they own; the fakes do it here.
void deleteChildren(Relative* window) {
    // The children are copied first, because deleting one may change the list that the iterator
    // walks.
    std::vector<ZrInterface*> children;
    if (window->children() != nullptr) {
        ObjectLstIter it(*window->children());
        for (void* p; (p = it++) != nullptr;) children.push_back(static_cast<ZrInterface*>(p));
    }
    for (ZrInterface* child : children) {
        // Deleting an earlier child may have taken this one along, so liveness is asked before the
        // pointer is used.
        if (!ZrInterface::isLive(child)) continue;
        auto* r = dynamic_cast<Relative*>(child);
        // With the parent cleared, the child's destructor cannot reach back through parent_ into
        // the window being destroyed.
        if (r != nullptr) r->parent_ = nullptr;
        delete child;
    }
}

// Gives the first live child of that kind in list order, or null when there is no list or no
// match. Liveness is tested before kind(), which needs a real object.
template <class T>
ZrInterface* childOfKind(T* window, int kind) {
    if (window->children() == nullptr) return nullptr;
    ObjectLstIter it(*window->children());
    for (void* p; (p = it++) != nullptr;) {
        auto* c = static_cast<ZrInterface*>(p);
        if (ZrInterface::isLive(c) && c->kind() == kind) return c;
    }
    return nullptr;
}

// Sets both directions of the link. The child is not taken out of a former parent's list, and the
// parent must already have a child list.
void linkChild(Relative* parent, Relative* child) {
    child->parent_ = parent;
    parent->children()->insert(child);
}

// Closes the gap among the siblings: taking B out of A, B, C leaves A and C pointing at each
// other. The node's own links stay as they were, and a node without a parent is left alone.
void unlinkNode(ViewNode* node) {
    Node* parent = node->parent();
    if (parent == nullptr) return;
    Node* left = node->leftSibling();
    Node* right = node->rightSibling();
    if (left != nullptr)
        left->rightSibling_ = right;
    else if (parent->firstChild_ == node)
        parent->firstChild_ = right;
    if (right != nullptr) right->leftSibling_ = left;
}

// Adds the child as the last sibling. Its old links are overwritten without being undone, so it
// must not still hang in another tree.
void appendNode(ViewNode* parent, ViewNode* child) {
    child->parent_ = parent;
    child->rightSibling_ = nullptr;
    if (parent->firstChild_ == nullptr) {
        parent->firstChild_ = child;
        child->leftSibling_ = nullptr;
        return;
    }
    Node* last = parent->firstChild_;
    while (last->rightSibling_ != nullptr) last = last->rightSibling_;
    last->rightSibling_ = child;
    child->leftSibling_ = last;
}

// Walks the whole subtree and changes only nodes whose view is exactly oldView; a null oldView
// matches the nodes that have no view.
void replaceIn(ViewNode* root, ZrInterface* oldView, ZrInterface* newView) {
    for (Node* c = root->firstChild(); c != nullptr; c = c->rightSibling())
        replaceIn(static_cast<ViewNode*>(c), oldView, newView);
    if (root->view() == oldView) root->setView(newView);
}

// The destructor looks these names up among the recorded calls. A fake window class missing here
// is deleted only if its parent takes it along.
const char* const kConstructors[] = {"Shell::Shell",          "MainWindow::MainWindow", "ViewArea::ViewArea",
                                     "ControlDesk::ControlDesk", "ApplShell::ApplShell",  "NavTreeMgr::NavTreeMgr",
                                     "ToolPalette::ToolPalette"};

void script() {
    using qzfake::onCall;
    onCall<int>("Shell::kind", [](const void*) { return static_cast<int>(kindShell); });
    onCall<int>("MainWindow::kind", [](const void*) { return static_cast<int>(kindMainWindow); });
    onCall<int>("ViewArea::kind", [](const void*) { return static_cast<int>(kindViewArea); });
    onCall<int>("ControlDesk::kind", [](const void*) { return static_cast<int>(kindControlDesk); });
    onCall<int>("ApplShell::kind", [](const void*) { return static_cast<int>(kindApplShell); });
    onCall<int>("NavTreeMgr::kind", [](const void*) { return static_cast<int>(kindNavTreeMgr); });
    // A shell that makeShell did not register answers 0, meaning no window.
    onCall<Window>("Shell::shellWindow", [](const void* s) {
        auto it = shellWindows().find(s);
        return it != shellWindows().end() ? it->second : Window(0);
    });
    onCall<ViewArea*>("MainWindow::findViewArea", [](const void* s) {
        return static_cast<ViewArea*>(childOfKind(self<MainWindow>(s), kindViewArea));
    });
    onCall<ControlDesk*>("MainWindow::findControlDesk", [](const void* s) {
        return static_cast<ControlDesk*>(childOfKind(self<MainWindow>(s), kindControlDesk));
    });
    // Children leave their parent's list as with Relative's removeChild.
    for (const char* name : {"Shell::removeChild", "MainWindow::removeChild", "ViewArea::removeChild",
                             "ControlDesk::removeChild"}) {
        // Answers 0 whether or not the child was in the list.
        onCall<int, ZrInterface*>(name, [](const void* s, ZrInterface* child) {
            self<Relative>(s)->children()->remove(child);
            return 0;
        });
    }
    onCall<void>("Shell::~Shell", [](const void* s) { deleteChildren(self<Shell>(s)); });
    onCall<void>("MainWindow::~MainWindow", [](const void* s) { deleteChildren(self<MainWindow>(s)); });
    onCall<void>("ViewArea::~ViewArea", [](const void* s) { deleteChildren(self<ViewArea>(s)); });
    onCall<void>("ControlDesk::~ControlDesk", [](const void* s) { deleteChildren(self<ControlDesk>(s)); });

    // The control desk's constructor takes its place in the main window, as
    // the real one does through addChild.
    onCall<void, ZrInterface*, LinkedWindowOptions, Cursor, const char*, int, int, WindowGeometry, Background,
           ColourCode, int*>("ControlDesk::ControlDesk",
                             [](const void* s, ZrInterface* parent, LinkedWindowOptions, Cursor, const char*, int, int,
                                WindowGeometry, Background, ColourCode, int*) {
                                 auto* desk = self<ControlDesk>(s);
                                 desk->kind_ = kindControlDesk;
                                 // A null parent, or one that is not a Relative, leaves the desk
                                 // unlinked.
                                 if (auto* p = dynamic_cast<Relative*>(parent)) linkChild(p, desk);
                             });
    onCall<void, ZrInterface*, int, Window>("ApplShell::ApplShell",
                                            [](const void* s, ZrInterface* parent, int pid, Window window) {
                                                auto* a = self<ApplShell>(s);
                                                a->kind_ = kindApplShell;
                                                a->pid_ = pid;
                                                a->window_ = window;
                                                a->parent_ = parent;
                                                // Comes last, so that the parent receives an entry
                                                // whose kind, pid and window are already set.
                                                if (parent != nullptr) parent->addChild(a);
                                            });
    // An application shell leaves the registry while it is still one.
    onCall<void>("ApplShell::~ApplShell", [](const void* s) {
        auto* a = self<ApplShell>(s);
        if (a->parent_ != nullptr && _displayShellPtr != nullptr) _displayShellPtr->removeApplEntry(a);
        // Whatever runs later in the destruction then finds no parent to sign off from.
        a->parent_ = nullptr;
    });
    onCall<void, MainWindow*>("ApplShell::setHome",
                              [](const void* s, MainWindow* home) { self<ApplShell>(s)->home_ = home; });

    onCall<void, int>("ViewNode::setDisplayState",
                      [](const void* s, int state) { self<ViewNode>(s)->displayState_ = state; });
    onCall<void, ViewNode*, ZrInterface*, ZrInterface*>(
        "ViewNode::replaceView",
        [](const void*, ViewNode* root, ZrInterface* oldView, ZrInterface* newView) {
            replaceIn(root, oldView, newView);
        });
    // What the real node's destructor does to the tree, the roots and the submap.
    onCall<void>("ViewNode::~ViewNode", [](const void* s) {
        auto* node = self<ViewNode>(s);
        // Set first, so code reached through the calls below can tell that the node is going.
        node->beingDestroyed = 1;
        if (_displayShellPtr != nullptr) _displayShellPtr->removeRootNode(node);
        // The submap is used here, so it has to outlive its node; the world's destructor keeps to
        // that order.
        if (node->submap() != nullptr) node->submap()->setViewNode(nullptr);
        unlinkNode(node);
        liveNodes().erase(node);
    });
}

}  // namespace

WindowWorld::WindowWorld() {
    qzfake::clear();
    liveNodes().clear();
    shellWindows().clear();
    // The handlers must be in place before the display shell or any window is constructed.
    script();
    int error = 0;
    shell_ = new DisplayShell(&error);
    _displayShellPtr = shell_;
    resources_.shellX = 9999;
    resources_.shellY = 9999;
    resources_.replaceView = True;
    // Integrated tools keep a new main window's percent size: no layout on
    // the fake main window's missing widgets.
    resources_.toolPaletteIntegrated = True;
    resources_.navTreeIntegrated = True;
    // The shell only points at resources_, which belongs to the world and so must outlive the
    // shell.
    shell_->resources = &resources_;
    shell_->rootWindow = 0x100;
    // As after start-up: no main window is waiting for a first submap.
    shell_->creatingMainWindow = false;
    // A list that the constructor already made is kept; only missing ones are added.
    if (shell_->rootNodes == nullptr) shell_->rootNodes = new ObjectLst();
    if (shell_->applEntries == nullptr) shell_->applEntries = new ObjectLst();
    if (shell_->processes == nullptr) shell_->processes = new ObjectLst();
}

WindowWorld::~WindowWorld() {
    // Everything the fakes built that is still there, shells first: they
    // take their children with them.
    std::vector<const void*> made;
    for (const char* name : kConstructors)
        for (const qzfake::Call& c : qzfake::callsTo(name)) made.push_back(c.self);
    // The first pass deletes shells, the second the other windows. An address can occur twice in
    // the list when memory was reused, which the liveness test covers.
    for (int pass = 0; pass < 2; ++pass) {
        for (const void* p : made) {
            auto* w = static_cast<ZrInterface*>(self<Relative>(p));
            if (!ZrInterface::isLive(w)) continue;
            if (pass == 0 && w->kind() != kindShell) continue;
            if (auto* r = dynamic_cast<Relative*>(w)) {
                // A window with a live parent other than the display shell is left for that parent
                // to delete.
                if (r->parent_ != nullptr && r->parent_ != shell_ && ZrInterface::isLive(r->parent_)) continue;
            }
            delete w;
        }
    }
    // Catches what no parent took, for instance a window with parent_ set that is not in the
    // parent's child list.
    for (const void* p : made) {
        auto* w = static_cast<ZrInterface*>(self<Relative>(p));
        if (ZrInterface::isLive(w)) delete w;
    }
    // A copy is needed because each node's destructor erases it from the registry.
    std::vector<const ViewNode*> nodes(liveNodes().begin(), liveNodes().end());
    for (const ViewNode* n : nodes) {
        auto* node = const_cast<ViewNode*>(n);
        // The nodes die in no tree order. Cutting the links first keeps unlinkNode from touching a
        // neighbour that is already deleted.
        node->parent_ = node->firstChild_ = node->leftSibling_ = node->rightSibling_ = nullptr;
    }
    delete shell_;
    // From here on the node destructor's handler skips removeRootNode, as the shell is gone.
    _displayShellPtr = nullptr;
    for (const ViewNode* n : nodes) delete const_cast<ViewNode*>(n);
    for (Opened& o : opened_) {
        delete o.window;
        delete o.mainWin;
        // The name came from strdup and needs free, while the record came from new. Tests may
        // delete nodes, but must leave the submap, its record and both windows to this loop.
        std::free(o.submap->record_->name);
        delete o.submap->record_;
        o.submap->record_ = nullptr;
        delete o.submap;
    }
    appmgr = nullptr;
    // Last, because the destructors above still rely on the scripted handlers.
    qzfake::clear();
}

// Links the shell under the display shell by hand, without going through its addChild.
Shell* WindowWorld::makeShell(Window window) {
    auto* shell = new Shell(nullptr);
    shell->kind_ = kindShell;
    shellWindows()[shell] = window;
    shell->parent_ = shell_;
    shell_->children()->insert(shell);
    return shell;
}

// Builds shell, main window and view area as a chain of parents. The main window and view area get
// a null parent and are linked afterwards, since their constructors have no handler to do it. The
// display shell's own main window pointers stay untouched.
MainSet WindowWorld::makeMainSet(Window window, bool withDesk) {
    MainSet set;
    set.shell = makeShell(window);
    int status = 0;
    set.main = new MainWindow(nullptr, MainWindowOptions{}, 0, nullptr, 0, 0, WindowGeometry{}, Background{},
                              ColourCode{}, &status);
    set.main->kind_ = kindMainWindow;
    linkChild(set.shell, set.main);
    set.area = new ViewArea(nullptr, nullptr, LinkedWindowOptions{}, 0, nullptr, 0, 0, WindowGeometry{}, Background{},
                            ColourCode{}, &status);
    set.area->kind_ = kindViewArea;
    linkChild(set.main, set.area);
    if (withDesk) set.desk = addDesk(set.main);
    return set;
}

// Also makes the set the program's main one. A second call moves the pointers to the new set, and
// the earlier set stays open.
MainSet WindowWorld::makeMainShell(Window window, bool withDesk) {
    MainSet set = makeMainSet(window, withDesk);
    shell_->mainShell_ = set.shell;
    shell_->mainWindow_ = set.main;
    shell_->mainViewArea = set.area;
    return set;
}

ControlDesk* WindowWorld::addDesk(MainWindow* main) {
    int status = 0;
    // The scripted constructor links the desk into the main window.
    return new ControlDesk(main, LinkedWindowOptions{}, 0, nullptr, 0, 0, WindowGeometry{}, Background{},
                           ColourCode{}, &status);
}

// Makes a submap and its node, placed last under the parent or, without one, among the display
// shell's roots. The world keeps a copy of the result and frees it at the end.
Opened WindowWorld::open(const char* name, ViewNode* parent, bool withWindow) {
    Opened o;
    o.submap = new Submap(nullptr, static_cast<submapinfo*>(nullptr));
    o.submap->record_ = new submapinfo{};
    o.submap->record_->name = strdup(name);
    o.node = new ViewNode(nullptr, o.submap);
    // Set by hand because the faked constructor does not keep the submap.
    o.node->submap_ = o.submap;
    liveNodes().insert(o.node);
    o.submap->setViewNode(o.node);
    if (withWindow) {
        o.window = new SubmapWin(o.submap, name, 0, 0, 0, 0, 0, 0, nullptr);
        o.submap->window_ = o.window;
        o.mainWin = new Main_win(name, 0, 0, 0, 0, o.node);
        o.node->setMainWin(o.mainWin);
    }
    if (parent != nullptr) {
        appendNode(parent, o.node);
        o.submap->parentSubmap_ = parent->submap();
    } else {
        shell_->addRootNode(o.node);
    }
    opened_.push_back(o);
    return o;
}

// Links node and area in both directions. Writing displayState_ directly records no
// setDisplayState call, so counts of it are not disturbed. A node shown in the area before keeps
// its view and state.
void WindowWorld::show(const Opened& o, ViewArea* area) {
    o.node->setView(area);
    o.node->displayState_ = 1;
    area->currentNode_ = o.node;
}

int WindowWorld::count(const std::string& name) { return static_cast<int>(qzfake::callsTo(name).size()); }

// Compares addresses only, so calls on a deleted object whose address was reused count too.
int WindowWorld::countOn(const std::string& name, const void* s) {
    int n = 0;
    for (const qzfake::Call& c : qzfake::callsTo(name))
        if (c.self == s) ++n;
    return n;
}

// Gives one entry per call, in the order of the calls. With index 1, a call that had a single
// argument yields an empty string, so positions still match the calls. The index must not be
// negative.
std::vector<std::string> WindowWorld::argsOf(const std::string& name, int index) {
    std::vector<std::string> out;
    for (const qzfake::Call& c : qzfake::callsTo(name))
        out.push_back(index < static_cast<int>(c.args.size()) ? c.args[static_cast<size_t>(index)] : "");
    return out;
}

std::string WindowWorld::text(const void* p) { return qzfake::text(p); }

// Only compares the address, so a deleted node may be asked about. Nodes not made by open() answer
// false.
bool WindowWorld::nodeAlive(const ViewNode* node) { return liveNodes().count(node) != 0; }

// A copy in list order, which stays valid when roots are added or removed later.
std::vector<ViewNode*> WindowWorld::roots() {
    std::vector<ViewNode*> out;
    ObjectLstIter it(*shell_->rootNodes);
    for (void* p; (p = it++) != nullptr;) out.push_back(static_cast<ViewNode*>(p));
    return out;
}

}  // namespace drag_test
