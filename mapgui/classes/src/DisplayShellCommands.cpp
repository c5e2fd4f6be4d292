// The display shell's window commands on submaps and the closing of shells
// and control desks: which view area takes over the nodes of a window that
// goes, when a new main window is needed, and when only the exit is left.
#include <vector>

#include "appmgr/AppManager.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/Shell.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "model/Exit.h"
#include "model/Submap.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

namespace {

template <class T>
std::vector<T*> elementsOf(ObjectLst* list) {
    std::vector<T*> out;
    for (void* p : DisplayShell::elementsOf(list)) out.push_back(static_cast<T*>(p));
    return out;
}

std::vector<ZrInterface*> windowsOf(ObjectLst* list) { return elementsOf<ZrInterface>(list); }
std::vector<ViewNode*> rootsOf(ObjectLst* list) { return elementsOf<ViewNode>(list); }

// A node's children in sibling order, copied: deleting a child unlinks it.
std::vector<ViewNode*> childrenOf(ViewNode* node) {
    std::vector<ViewNode*> out;
    for (Node* c = node->firstChild(); c != nullptr; c = c->rightSibling()) out.push_back(static_cast<ViewNode*>(c));
    return out;
}

ViewNode* rootOf(ViewNode* node) {
    Node* n = node;
    while (n->parent() != nullptr) n = n->parent();
    return static_cast<ViewNode*>(n);
}

ViewArea* viewAreaOf(ViewNode* node) { return static_cast<ViewArea*>(node->view()); }

MainWindow* mainWindowOf(ViewArea* area) {
    return area != nullptr ? static_cast<MainWindow*>(area->parent()) : nullptr;
}

Shell* shellOf(MainWindow* window) { return window != nullptr ? static_cast<Shell*>(window->parent()) : nullptr; }

// A desk leaves its main window for a window of its own where its work
// area is on the screen.
void detachDesk(ControlDesk* desk, int flag) {
    WindowPosition where;
    Widget work = desk->workWidget();
    if (work != nullptr) {
        Position x = 0, y = 0;
        XtTranslateCoords(work, 0, 0, &x, &y);
        where.x = x;
        where.y = y;
    }
    where.flag = flag;
    desk->detach(&where);
}

void deleteShell(Shell* shell) {
    if (shell == nullptr) return;
    shell->releaseTools();
    delete shell;
}

}  // namespace

std::vector<void*> DisplayShell::elementsOf(ObjectLst* list) {
    std::vector<void*> out;
    if (list == nullptr) return out;
    ObjectLstIter it(*list);
    for (void* p; (p = it++) != nullptr;) out.push_back(p);
    return out;
}

bool DisplayShell::navTreeWanted() const { return resources != nullptr && resources->navTreePresent; }

void DisplayShell::hideNavTree() {
    if (navTreeWanted() && navTreeMgr_ != nullptr) navTreeMgr_->setVisible(false);
}

void DisplayShell::showNavTree() {
    // The manager may have gone with a shell the command deleted.
    if (navTreeWanted() && navTreeMgr_ != nullptr && ZrInterface::isLive(navTreeMgr_)) navTreeMgr_->setVisible(true);
}

void DisplayShell::moveMainPointersTo(ViewArea* target) {
    mainViewArea = target;
    mainWindow_ = mainWindowOf(target);
    mainShell_ = shellOf(mainWindow_);
    savedWindow_ = mainWindow_ != nullptr ? mainWindow_->findControlDesk() : nullptr;
    if (appmgr != nullptr) appmgr->setMainWindow(mainWindow_);
}

void DisplayShell::submapWindowCommand(Submap* submap, char command) {
    ViewNode* node = submap != nullptr ? submap->viewNode() : nullptr;
    if (node == nullptr || node->beingDestroyed) return;
    ViewArea* view = viewAreaOf(node);
    Main_win* window = node->mainWin();
    Shell* shell = node->displayState() == 1 ? shellOf(mainWindowOf(view)) : nullptr;

    switch (command) {
    case submapWithdraw: {
        ViewNode* root = rootOf(node);
        ViewArea* target = findOtherShownView(node);
        if (target == nullptr && !creatingMainWindow) {
            Shell* oldShell = mainShell_;
            ViewArea* oldArea = mainViewArea;
            int error = 0;
            if (closingMap_ || openingSnapshot_) {
                // The map goes as a whole: an empty main window waits for the next one.
                creatingMainWindow = true;
                error = createMainWindow(nullptr, &mainShell_, &mainViewArea, nullptr);
            } else {
                ViewNode* other = findOtherRootNode(node);
                if (other == nullptr) {
                    confirmExit(nullptr, 0, window);
                    return;
                }
                creatingMainWindow = true;
                error = createMainWindow(other->submap(), &mainShell_, &mainViewArea, nullptr);
                creatingMainWindow = false;
            }
            // Without the new window nothing may take the last one's place.
            if (error != 0) {
                creatingMainWindow = false;
                mainShell_ = oldShell;
                mainViewArea = oldArea;
                return;
            }
            previousSavedWindow = savedWindow_;
            savedWindow_ = nullptr;
            target = mainViewArea;
        }
        hideNavTree();
        removeNodeTree(node, target, root, submapWithdraw);
        showNavTree();
        break;
    }
    case submapCloseWindow: {
        // A node that is not shown has no window to close.
        if (view == nullptr) return;
        ViewArea* target = findOtherViewArea(view);
        if (target == nullptr) {
            confirmExit(nullptr, 0, window);
            return;
        }
        MainWindow* main = mainWindowOf(view);
        if (ControlDesk* desk = main != nullptr ? main->findControlDesk() : nullptr) detachDesk(desk, 0);
        if (window != nullptr) window->destroyMenuBar();
        moveNodesToView(view, target);
        if (shell != nullptr && shell == mainShell_) moveMainPointersTo(target);
        node->setDisplayState(0);
        // The submap stays in the tree, but its window is closed: the
        // applications hear of it as of any closed submap window.
        if (!closingWholeMap()) submap->notifySubmapClosed();
        deleteShell(shell);
        break;
    }
    case submapCloseDescendants: {
        ViewNode* root = rootOf(node);
        ViewArea* target = findOtherShownView(node);
        if (target != nullptr) {
            hideNavTree();
            removeNodeTree(node, target, root, submapCloseDescendants);
            showNavTree();
        } else if (window != nullptr) {
            confirmExit(nullptr, 0, window);
        } else {
            ViewArea* area = findOtherViewArea(nullptr);
            ViewNode* shown = area != nullptr ? area->currentNode() : nullptr;
            confirmExit(nullptr, 0, shown != nullptr ? shown->mainWin() : nullptr);
        }
        break;
    }
    case submapCloseUnnecessary:
        hideNavTree();
        closeUnnecessaryNodes(node);
        showNavTree();
        break;
    default:
        break;
    }
}

void DisplayShell::removeNodeTree(ViewNode* node, ViewArea* target, ViewNode* root, char command) {
    for (ViewNode* child : childrenOf(node)) removeNodeTree(child, target, root, command);

    Shell* shell = nullptr;
    ViewArea* view = viewAreaOf(node);
    if (node->displayState() == 1 && view != nullptr) {
        MainWindow* main = mainWindowOf(view);
        ControlDesk* desk = main != nullptr ? main->findControlDesk() : nullptr;
        if (desk != nullptr && (findOtherViewArea(view) != nullptr || closingMap_))
            detachDesk(desk, desk == previousSavedWindow && command == submapWithdraw ? 1 : 0);
        shell = shellOf(main);
        if (command == submapCloseDescendants && node->mainWin() != nullptr) node->mainWin()->destroyMenuBar();
        // The node itself stays where it is while the others move.
        node->setView(nullptr);
        moveNodesToView(view, target);
        node->setView(view);
    }
    if (shell != nullptr && shell == mainShell_ && target != nullptr) moveMainPointersTo(target);
    Submap* submap = node->submap();
    if (submap != nullptr && submap->window() != nullptr) submap->window()->close();
    delete node;
    deleteShell(shell);
}

void closeUnnecessaryNodes(ViewNode* node) {
    if (node == nullptr || node->beingDestroyed) return;
    for (ViewNode* child : childrenOf(node)) closeUnnecessaryNodes(child);
    if (node->firstChild() != nullptr || node->displayState() == 1) return;
    Submap* submap = node->submap();
    if (submap != nullptr && submap->window() != nullptr) submap->window()->close();
    delete node;
}

ViewArea* DisplayShell::findShownView(ViewNode* root, ViewNode* node) {
    if (root == nullptr || root == node) return nullptr;
    if (root->displayState() == 1 && root->view() != nullptr) return viewAreaOf(root);
    for (ViewNode* child : childrenOf(root)) {
        if (ViewArea* found = findShownView(child, node)) return found;
    }
    return nullptr;
}

ViewArea* DisplayShell::findOtherShownView(ViewNode* node) {
    for (ViewNode* root : rootsOf(rootNodes)) {
        if (root == node) continue;
        if (ViewArea* found = findShownView(root, node)) return found;
    }
    return nullptr;
}

ViewArea* DisplayShell::findOtherViewArea(ViewArea* viewArea) {
    for (ZrInterface* shell : windowsOf(children())) {
        if (shell->kind() != kindShell) continue;
        for (ZrInterface* child : windowsOf(static_cast<Shell*>(shell)->children())) {
            if (child->kind() != kindMainWindow) continue;
            ViewArea* area = static_cast<MainWindow*>(child)->findViewArea();
            if (area != nullptr && area != viewArea) return area;
        }
    }
    return nullptr;
}

ViewNode* DisplayShell::findOtherRootNode(ViewNode* node) {
    for (ViewNode* root : rootsOf(rootNodes)) {
        if (root != node) return root;
    }
    return nullptr;
}

Shell* DisplayShell::findShellByWindow(Window window) {
    if (window == 0) return nullptr;
    for (ZrInterface* child : windowsOf(children())) {
        if (child->kind() != kindShell) continue;
        auto* shell = static_cast<Shell*>(child);
        if (shell->shellWindow() == window) return shell;
    }
    return nullptr;
}

MainWindow* DisplayShell::findMainWindowByWindow(Window window) {
    Shell* shell = findShellByWindow(window);
    if (shell == nullptr) return nullptr;
    for (ZrInterface* child : windowsOf(shell->children())) {
        if (child->kind() == kindMainWindow) return static_cast<MainWindow*>(child);
    }
    return nullptr;
}

void DisplayShell::moveNodesToView(ViewArea* from, ViewArea* to) {
    for (ViewNode* root : rootsOf(rootNodes)) ViewNode::replaceView(root, from, to);
}

int DisplayShell::addRootNode(ViewNode* node) {
    if (rootNodes == nullptr) rootNodes = new ObjectLst();
    if (rootNodes->isIn(node)) return fwAlreadyHeld;
    rootNodes->append(node);
    if (navTreeWanted() && navTreeMgr_ != nullptr) navTreeMgr_->addRoot(node);
    return fwDone;
}

int DisplayShell::removeRootNode(ViewNode* node) {
    if (rootNodes == nullptr || !rootNodes->isIn(node)) return fwNotFound;
    rootNodes->remove(node);
    if (navTreeWanted() && navTreeMgr_ != nullptr) navTreeMgr_->removeRoot(node);
    return fwDone;
}

void DisplayShell::closeShell(ZrInterface* window) {
    // A close message can arrive for a shell that a command has deleted.
    if (window == nullptr || !ZrInterface::isLive(window) || window->kind() != kindShell) return;
    auto* shell = static_cast<Shell*>(window);
    for (ZrInterface* child : windowsOf(shell->children())) {
        if (child->kind() != kindMainWindow) continue;
        auto* main = static_cast<MainWindow*>(child);
        ViewArea* area = main->findViewArea();
        if (area == nullptr) {
            if (ControlDesk* desk = main->findControlDesk()) {
                closeControlDesk(desk);
                return;
            }
            continue;
        }
        ViewArea* target = nullptr;
        if (ViewNode* node = area->currentNode()) {
            target = findOtherViewArea(area);
            if (target == nullptr) {
                confirmExit(nullptr, 0, node->mainWin());
                return;
            }
            if (ControlDesk* desk = main->findControlDesk()) detachDesk(desk, 0);
            if (node->mainWin() != nullptr) node->mainWin()->destroyMenuBar();
            moveNodesToView(area, target);
            node->setDisplayState(0);
        }
        if (shell == mainShell_) {
            if (target == nullptr) {
                // Nothing shown yet anywhere: the start-up asks for the exit.
                exitRequested = true;
                return;
            }
            moveMainPointersTo(target);
        }
    }
    deleteShell(shell);
}

void DisplayShell::closeControlDesk(ControlDesk* desk) {
    if (desk == nullptr || !ZrInterface::isLive(desk)) return;
    if (desk->hasCachedApplications())
        desk->confirmClose();
    else
        destroyControlDesk(desk);
}

void DisplayShell::destroyControlDesk(ControlDesk* desk) {
    if (desk == nullptr || !ZrInterface::isLive(desk)) return;
    auto* main = static_cast<MainWindow*>(desk->parent());
    desk->setClosing(true);
    desk->destroyCloseDialog();
    if (main != nullptr) {
        closeApplShellsOf(main);
        if (main->findViewArea() != nullptr) main->showControlDeskPane(false);
    }
    if (desk == savedWindow_) {
        savedWindow_ = nullptr;
        previousSavedWindow = nullptr;
    }
    delete desk;
}

void DisplayShell::cancelCloseControlDesk(ControlDesk* desk) {
    if (desk != nullptr && ZrInterface::isLive(desk)) desk->destroyCloseDialog();
}

namespace {

DisplayShell* shellOfClient(const ClientType* client) {
    if (client != nullptr && client->shell != nullptr) return static_cast<DisplayShell*>(client->shell);
    return _displayShellPtr;
}

}  // namespace

void closeSubmap_CB(Widget, XtPointer clientData, XtPointer) {
    auto* window = static_cast<Main_win*>(clientData);
    if (window == nullptr || _displayShellPtr == nullptr) return;
    if (Submap* submap = window->submap()) _displayShellPtr->submapWindowCommand(submap, submapCloseWindow);
}

void closeCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    auto* client = static_cast<ClientType*>(clientData);
    DisplayShell* shell = shellOfClient(client);
    if (client != nullptr && shell != nullptr) shell->closeShell(client->window);
}

void closeCDCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    auto* client = static_cast<ClientType*>(clientData);
    DisplayShell* shell = shellOfClient(client);
    if (client == nullptr || shell == nullptr || !ZrInterface::isLive(client->window)) return;
    if (client->window->kind() == kindControlDesk) shell->closeControlDesk(static_cast<ControlDesk*>(client->window));
}

void applyCloseCDFunction(Widget, XtPointer clientData, XtPointer) {
    if (_displayShellPtr != nullptr) _displayShellPtr->destroyControlDesk(static_cast<ControlDesk*>(clientData));
}

void cancelCloseCDFunction(Widget, XtPointer clientData, XtPointer) {
    if (_displayShellPtr != nullptr) _displayShellPtr->cancelCloseControlDesk(static_cast<ControlDesk*>(clientData));
}
