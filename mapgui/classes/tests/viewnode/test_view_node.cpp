// Tree links, the view node's data from the model, its icon parameters, the
// tree changes that follow the submaps, and destruction.
#include <gtest/gtest.h>

#include <vector>

#include "NodeStage.h"
#include "classes/NavTree.h"
#include "classes/ViewArea.h"

using namespace nodetest;

namespace {

// ---- tree links --------------------------------------------------------------------------

struct PlainNode : Node {
    // The sizes 30, 20 and 2 come back from width(), height() and frameThickness() below. Passing
    // the parent to Node is all it takes to join the parent's children; no test adds a child by
    // hand.
    explicit PlainNode(Node* parent) : Node(parent, 30, 20, 2) {}
    ~PlainNode() = default;
    // Empty overrides of the two display functions, so that a node can be created for testing
    // links with no widget at all.
    void place(Widget, int, int, unsigned char) override {}
    void hide() override {}
};

// Follows the sibling pointers from the first child. The walk gives up once it holds 11 nodes, so
// a chain that was wrongly closed into a loop shows up as a failed comparison and not as a test
// that hangs.
std::vector<Node*> chain(Node* parent) {
    std::vector<Node*> out;
    for (Node* n = parent->firstChild(); n != nullptr; n = n->rightSibling()) {
        out.push_back(n);
        if (out.size() > 10) break;
    }
    return out;
}
// Reads the same children from the parent's object list, which is kept beside the sibling
// pointers. Comparing the result with chain() checks that both records hold the same nodes in the
// same order.
std::vector<Node*> listed(Node* parent) {
    std::vector<Node*> out;
    ObjectLstIter it(parent->children());
    // The iterator hands out void pointers and ends with null. The cast back to Node* is right
    // only for entries that were stored as Node*.
    for (void* p = it++; p != nullptr; p = it++) out.push_back(static_cast<Node*>(p));
    return out;
}
// The backward links agree with the forward chain.
bool linkedBothWays(Node* parent) {
    // Starts at null because the first child must have no left sibling. A chain that loops back
    // ends the walk with false as well: a node reached twice has two different predecessors, and
    // its one left link cannot match both.
    Node* previous = nullptr;
    for (Node* n = parent->firstChild(); n != nullptr; n = n->rightSibling()) {
        if (n->leftSibling() != previous) return false;
        previous = n;
    }
    return true;
}

TEST(NodeLinks, ChildrenJoinAtTheEndOfChainAndList) {
    // The parent is declared first, so it is destroyed last, after its children. The order of the
    // declarators is also the order in which the children join.
    PlainNode p(nullptr), a(&p), b(&p), c(&p);
    EXPECT_EQ(chain(&p), (std::vector<Node*>{&a, &b, &c}));
    EXPECT_EQ(listed(&p), chain(&p));
    EXPECT_TRUE(linkedBothWays(&p));
    EXPECT_EQ(a.parent(), &p);
    EXPECT_EQ(p.hasChildren(), 1);
    EXPECT_EQ(c.isLeaf(), 1);
    EXPECT_EQ(a.hasLeftSibling(), 0);
    EXPECT_EQ(b.hasLeftSibling(), 1);
    EXPECT_EQ(c.hasRightSibling(), 0);
    EXPECT_EQ(p.leftSibling(), nullptr);
    EXPECT_EQ(p.rightSibling(), nullptr);
    EXPECT_EQ(a.width(), 30);
    EXPECT_EQ(a.height(), 20);
    EXPECT_EQ(a.frameThickness(), 2);
}

TEST(NodeLinks, RemovingAChildMendsTheChainWhereverItIs) {
    // Indexes into the three children: the one to remove and those that must remain, in order.
    struct Case {
        int removed;
        std::vector<int> left;
    };
    // First, middle and last child. For {1, {0, 2}} the right link of n0 has to skip to n2 and the
    // left link of n2 has to go back to n0; at the ends one neighbour is missing and the
    // first-child link may have to change.
    const Case cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
    for (const Case& c : cases) {
        // A new tree for each case, since a removal leaves the removed node with its old links.
        PlainNode p(nullptr), n0(&p), n1(&p), n2(&p);
        Node* all[] = {&n0, &n1, &n2};
        Node* gone = all[c.removed];
        // Read before the removal, so that the checks at the end of the loop can tell whether
        // removeChild touched the node's own links.
        Node* oldLeft = gone->leftSibling();
        Node* oldRight = gone->rightSibling();
        p.removeChild(gone);
        std::vector<Node*> expected;
        for (int i : c.left) expected.push_back(all[i]);
        EXPECT_EQ(chain(&p), expected) << "removed " << c.removed;
        EXPECT_EQ(listed(&p), expected) << "removed " << c.removed;
        EXPECT_TRUE(linkedBothWays(&p)) << "removed " << c.removed;
        // The removed node's own links are left for the caller.
        EXPECT_EQ(gone->leftSibling(), oldLeft);
        EXPECT_EQ(gone->rightSibling(), oldRight);
    }
}

TEST(NodeLinks, RemovingANodeThatIsNoChildLeavesTheChainAlone) {
    PlainNode p(nullptr), a(&p), b(&p), other(nullptr), stranger(&other);
    // The node does have a parent, just not this one. Both trees are checked because the removal
    // must neither disturb the children of p nor take the node out of the list of its real parent.
    p.removeChild(&stranger);
    EXPECT_EQ(chain(&p), (std::vector<Node*>{&a, &b}));
    EXPECT_EQ(listed(&p), chain(&p));
    EXPECT_EQ(chain(&other), (std::vector<Node*>{&stranger}));
}

TEST(NodeLinks, SetParentMovesTheNodeToTheEndOfItsNewParent) {
    PlainNode p(nullptr), q(nullptr), a(&p), b(&p), x(&q);
    // One call both detaches and attaches: a leaves p, where b becomes the first child, and goes
    // behind x, not in front of it.
    a.setParent(&q);
    EXPECT_EQ(chain(&p), (std::vector<Node*>{&b}));
    EXPECT_EQ(chain(&q), (std::vector<Node*>{&x, &a}));
    EXPECT_TRUE(linkedBothWays(&q));
    EXPECT_EQ(a.parent(), &q);
    // A null parent means detaching without joining another chain.
    a.setParent(nullptr);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(chain(&q), (std::vector<Node*>{&x}));
    EXPECT_EQ(listed(&q), chain(&q));
}

// ---- construction ------------------------------------------------------------------------

using ViewNodeModel = NodeStage;

TEST_F(ViewNodeModel, ANodeTakesItsSubmapsNameBackgroundAndTheConfiguredSizeAndPlacement) {
    // The resources and the background file have to be set before the nodes are made, as the
    // constructor takes its values from them.
    resources.viewNodeWidth = 70;
    resources.viewNodeHeight = 50;
    resources.shellX = 120;
    // A position this large must arrive in the placement unchanged; the node does not limit it.
    resources.shellY = 9999;
    // The record's string is heap memory, so the old one is freed and the new one comes from
    // strdup, which keeps it releasable with free.
    free(subB->record()->backgroundFile);
    subB->record()->backgroundFile = strdup("world.gif");
    ViewNode* r = node(root);
    ViewNode* b = node(subB);
    EXPECT_EQ(root->viewNode(), r);
    EXPECT_EQ(subB->viewNode(), b);
    EXPECT_EQ(r->width(), 70);
    EXPECT_EQ(r->height(), 50);
    EXPECT_EQ(r->frameThickness(), 1);
    EXPECT_EQ(r->parent(), nullptr);
    EXPECT_EQ(r->placement()->x, 120);
    EXPECT_EQ(r->placement()->y, 9999);
    EXPECT_EQ(r->placement()->flag, 1);
    ASSERT_NE(r->iconDescription()->name, nullptr);
    EXPECT_STREQ(r->iconDescription()->name, root->name());
    EXPECT_NE(r->iconDescription()->name, root->name());  // its own copy
    // Without a background file the type and colour are both 1. The node of subB, which has a
    // file, gets 0 for both and the file's name.
    EXPECT_EQ(r->iconDescription()->iconType, 1);
    EXPECT_EQ(r->iconDescription()->iconColor, 1);
    EXPECT_EQ(r->iconDescription()->fileName, nullptr);
    EXPECT_EQ(b->iconDescription()->iconType, 0);
    EXPECT_EQ(b->iconDescription()->iconColor, 0);
    ASSERT_NE(b->iconDescription()->fileName, nullptr);
    EXPECT_STREQ(b->iconDescription()->fileName, "world.gif");
    EXPECT_EQ(r->displayState(), 0);
    EXPECT_EQ(r->container(), nullptr);
    EXPECT_EQ(r->treeBox(), nullptr);
    EXPECT_EQ(r->shape, nodeShapeNoSymbol);
}

TEST_F(ViewNodeModel, TheFirstStatusFollowsTheParentSymbolsStatusSource) {
    // Object status critical, compound status marginal, symbol status unknown:
    // each source picks another one.
    struct Case {
        int source;
        int expected;
    };
    const Case cases[] = {{sourceObject, statusCritical}, {sourceCompound, statusMarginal},
                          {sourceSymbol, statusUnknown}};
    for (const Case& c : cases) {
        // The source number goes into the names, so the three cases in this one map get objects
        // and submaps of their own.
        MapObject* o = object(("host" + std::to_string(c.source)).c_str());
        MapSymbol* s = icon(root, o, "h", c.source, statusUnknown);
        Submap* child = childOf(o, ("sub" + std::to_string(c.source)).c_str());
        ASSERT_TRUE(s && child);
        // The three statuses are written straight into the records, and before the node is made,
        // because its first status is fixed at construction. With sourceCompound, for example,
        // only the compound status gives the expected statusMarginal.
        o->record_->status = statusCritical;
        o->record_->compoundStatus = statusMarginal;
        s->record_->status = statusUnknown;
        s->record_->statusSource = c.source;
        ViewNode* n = node(child);
        EXPECT_EQ(n->status, c.expected) << "source " << c.source;
    }
}

TEST_F(ViewNodeModel, WithoutParentObjectOrParentSymbolTheStatusComesFromSubmapOrObject) {
    ViewNode* r = node(root);
    // The root submap has no parent object to ask, so the submap's own compound status is used.
    EXPECT_EQ(r->status, root->compoundStatus());
    // An object without a symbol on the parent submap keeps the object's status.
    MapObject* o = object("far");
    MapSymbol* s = icon(subB, o, "far", sourceSymbol, statusUnknown);
    ASSERT_NE(s, nullptr);
    Submap* child = childOf(o, "farchild");
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->parentSubmap(), subB);
    o->record_->status = statusMarginal;
    // With the symbol claiming to be on subA, no symbol of the object is found on the parent
    // submap subB. The symbol's status is unknown and the object's is marginal, so the result
    // tells which of them was read. The real submap is put back right after the node is made.
    s->submap_ = subA;  // the symbol seen elsewhere for the node's making
    ViewNode* n = node(child);
    s->submap_ = subB;
    EXPECT_EQ(n->status, statusMarginal);
}

TEST_F(ViewNodeModel, DeletingTheNodeDetachesItFromSubmapRootsAndParent) {
    ViewNode* r = node(root);
    // Made with new, because the test itself deletes it.
    auto* a = new ViewNode(nullptr, subA);
    a->setParent(r);
    ViewScrolledBox* s1 = strip(false);
    ViewScrolledBox* s2 = strip(true);
    a->addSymbolWidget(s1, nullptr);
    a->addSymbolWidget(s2, nullptr);
    // Empties the call log, so that what is counted below comes from the delete and not from the
    // setup.
    qzfake::clear();
    delete a;
    EXPECT_EQ(subA->viewNode(), nullptr);
    EXPECT_EQ(r->firstChild(), nullptr);
    EXPECT_EQ(r->children()->length(), 0);
    std::vector<qzfake::Call> removed = qzfake::callsTo("ViewScrolledBox::removeViewNode");
    ASSERT_EQ(removed.size(), 2u);
    // Both windows that hold a symbol widget are told, in the order in which they were added.
    EXPECT_EQ(removed[0].self, s1);
    EXPECT_EQ(removed[1].self, s2);
    ASSERT_EQ(countOf("DisplayShell::removeRootNode"), 1);
    // No manager: nothing of the tree is asked.
    EXPECT_EQ(countOf("NavTreeMgr::forgetNode"), 0);
}

TEST_F(ViewNodeModel, WithTheTreeTheDeletedNodesTreeForgetsItAndIsLaidOutThroughTheOldParent) {
    shell->navTreeMgr_ = fakeManager();
    ViewNode* r = node(root);
    auto* a = new ViewNode(nullptr, subA);
    a->setParent(r);
    qzfake::clear();
    delete a;
    ASSERT_EQ(countOf("NavTreeMgr::forgetNode"), 1);
    std::vector<qzfake::Call> laid = qzfake::callsTo("NavTreeMgr::layoutTreeOf");
    ASSERT_EQ(laid.size(), 1u);
    // The layout is asked for through r: the deleted node can no longer lead to the tree it was
    // in, but its old parent still can.
    EXPECT_EQ(laid[0].args[0], qzfake::text(r));
    // Without the tree, no manager call at all.
    resources.navTreePresent = False;
    // The manager is still set here, so the absence of calls comes from the resource alone.
    auto* b = new ViewNode(nullptr, subB);
    b->setParent(r);
    qzfake::clear();
    delete b;
    EXPECT_EQ(countOf("NavTreeMgr::forgetNode"), 0);
    EXPECT_EQ(countOf("NavTreeMgr::layoutTreeOf"), 0);
    shell->navTreeMgr_ = nullptr;
}

TEST_F(ViewNodeModel, SymbolWidgetRecordsAreRemovedByTheirWindowOnly) {
    ViewNode* a = node(subA);
    ViewScrolledBox* s1 = strip(false);
    ViewScrolledBox* s2 = strip(false);
    a->addSymbolWidget(s1, nullptr);
    a->addSymbolWidget(s2, nullptr);
    // 0 reports a removed record. The second call finds no record for that window any more and
    // returns 5, leaving the record of the other window in place.
    EXPECT_EQ(a->removeSymbolWidget(s2), 0);
    EXPECT_EQ(a->removeSymbolWidget(s2), 5);
    ASSERT_EQ(a->symbolWidgets()->length(), 1);
    EXPECT_EQ(static_cast<SymbolWidget*>(a->symbolWidgets()->getFirst())->window, s1);
}

// ---- icon parameters ---------------------------------------------------------------------

// The map's root keeps its name beside a second root (an application's
// submap of no parent object); a snapshot's root reads as the snapshot's.
TEST_F(ViewNodeModel, TheRootSubmapIsRootMapAndASnapshotsRootIsSnapshot) {
    ViewNode* r = node(root);
    // The number of roots varies from 0 to 3 to show that it has no influence on the label; the
    // snapshot bit in the map's state decides it. With two roots the label is RootMap without the
    // bit and Snapshot with it.
    const struct {
        int roots;
        bool snapshot;
        const char* label;
    } cases[] = {{0, false, "RootMap"}, {1, false, "RootMap"}, {2, false, "RootMap"},
                 {3, false, "RootMap"}, {1, true, "Snapshot"},  {2, true, "Snapshot"}};
    for (const auto& c : cases) {
        numRootNodes = c.roots;
        if (c.snapshot)
            map->record()->state |= mapSnapshot;
        else
            map->record()->state &= ~static_cast<unsigned>(mapSnapshot);
        // The picture, both numbers and the symbol start with values other than the expected ones,
        // so the zeros and the null below prove that the call wrote them.
        int shape = 0, picture = 7, a = 9, b = 9, status = 0;
        char* label = nullptr;
        MapSymbol* symbol = symA;
        r->iconParameters(&shape, &picture, &a, &b, &status, &label, &symbol);
        EXPECT_EQ(shape, nodeShapeRootMap);
        EXPECT_EQ(picture, 0);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(status, r->status);
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label, c.label) << c.roots << " roots" << (c.snapshot ? ", a snapshot" : "");
        EXPECT_EQ(symbol, nullptr);
        EXPECT_EQ(r->isRootMap, 1);
        EXPECT_EQ(r->shape, nodeShapeRootMap);
    }
    // The last case leaves the snapshot bit set, so it is cleared here.
    map->record()->state &= ~static_cast<unsigned>(mapSnapshot);
}

TEST_F(ViewNodeModel, IconParametersComeFromTheParentSymbolOrASpecialShape) {
    ViewNode* r = node(root);
    // A connection between A and B standing for an object with a submap.
    MapObject* link = object("link");
    MapSymbol* conn = created([&] {
        return map->createConnSymbol(nullptr, link, symA, symB, static_cast<SymbolType*>(nullptr), "wire", 0u,
                                     statusNormal, sourceObject, nullptr);
    });
    ASSERT_NE(conn, nullptr);
    Submap* linkSub = childOf(link, "linksub");
    ASSERT_NE(linkSub, nullptr);
    // These three hang under the node of the root submap, where the symbols that stand for them
    // can be looked up. The node of subA1 has no parent node and therefore no symbol to take
    // anything from.
    ViewNode* a = node(subA, r);
    ViewNode* b = node(subB, r);
    ViewNode* l = node(linkSub, r);
    ViewNode* orphan = node(subA1);  // no parent node yet
    // One row sets the symbol's type and the submap's policy, then names the shape, label and
    // symbol that must come out.
    struct Case {
        const char* what;
        ViewNode* n;
        SymbolType* type;     // set on the parent symbol
        MapSymbol* symbol;
        bool metaConnection;
        int shape;
        const char* label;
        MapSymbol* outSymbol;
    };
    SymbolType* router = routerType();
    // Without a type the label falls back to the submap's name and no symbol is returned; with
    // one, both come from the symbol. The node of the connection shows this: "linksub" untyped,
    // "wire" typed. The meta-connection policy overrides the shape in either case, but not the
    // label.
    const Case cases[] = {
        {"untyped parent symbol", b, nullptr, symB, false, nodeShapeNoSymbol, "B", nullptr},
        {"typed parent symbol", a, router, symA, false, router->symbolClass()->shape(), "A-label", symA},
        {"no parent node", orphan, nullptr, nullptr, false, nodeShapeNoSymbol, "A1", nullptr},
        // A meta-connection keeps its shape without a registered parent symbol too.
        {"meta-connection, untyped", l, nullptr, conn, true, nodeShapeMetaConnection, "linksub", nullptr},
        {"connection symbol", l, router, conn, false, nodeShapeConnection, "wire", nullptr},
        {"meta-connection", l, router, conn, true, nodeShapeMetaConnection, "wire", nullptr},
    };
    for (const Case& c : cases) {
        if (c.symbol != nullptr) c.symbol->symbolType_ = c.type;
        c.n->submap()->record()->policy = c.metaConnection ? policyMetaConn : policyShared;
        int shape = 99, picture = 99, za = 9, zb = 9, status = -1;
        char* label = nullptr;
        // A non-null address that is not a symbol and is not followed here; it makes a null result
        // distinguishable from an output that was not written.
        MapSymbol* symbol = reinterpret_cast<MapSymbol*>(&za);
        c.n->iconParameters(&shape, &picture, &za, &zb, &status, &label, &symbol);
        EXPECT_EQ(shape, c.shape) << c.what;
        EXPECT_EQ(c.n->shape, c.shape) << c.what;
        EXPECT_EQ(picture, 0) << c.what;
        ASSERT_NE(label, nullptr) << c.what;
        EXPECT_STREQ(label, c.label) << c.what;
        EXPECT_EQ(symbol, c.outSymbol) << c.what;
        EXPECT_EQ(status, c.n->status) << c.what;
        EXPECT_EQ(c.n->isRootMap, 0) << c.what;
        // The flag follows the symbol's type, not the mere presence of a symbol: the untyped cases
        // have one and still expect 0.
        EXPECT_EQ(c.n->iconFromSymbol, c.type != nullptr ? 1 : 0) << c.what;
        // Untyped again before the next row, since three rows share the connection symbol.
        if (c.symbol != nullptr) c.symbol->symbolType_ = nullptr;
    }
    linkSub->record()->policy = policyShared;
}

// ---- tree changes ------------------------------------------------------------------------

TEST_F(ViewNodeModel, LinkingUnderANewParentTakesStatusLabelAndShapeOfTheSymbolThere) {
    ViewNode* r = node(root);
    ViewNode* a = node(subA);
    // Type and status are set after the node was made but before it is linked, so a match below
    // shows that linkUnder reads the symbol afresh.
    symA->symbolType_ = routerType();
    symA->record_->status = statusCritical;
    a->linkUnder(r);
    EXPECT_EQ(a->parent(), r);
    EXPECT_EQ(r->firstChild(), a);
    EXPECT_EQ(a->status, statusCritical);
    EXPECT_EQ(a->shape, routerType()->symbolClass()->shape());
    symA->symbolType_ = nullptr;
}

TEST_F(ViewNodeModel, LinkingUnderTheNodeWhereAConnectionStandsForItGivesAConnectionShape) {
    ViewNode* r = node(root);
    MapObject* link = object("link");
    MapSymbol* conn = created([&] {
        return map->createConnSymbol(nullptr, link, symA, symB, static_cast<SymbolType*>(nullptr), "wire", 0u,
                                     statusNormal, sourceObject, nullptr);
    });
    ASSERT_NE(conn, nullptr);
    Submap* linkSub = childOf(link, "linksub");
    ASSERT_NE(linkSub, nullptr);
    for (bool meta : {false, true}) {
        linkSub->record()->policy = meta ? policyMetaConn : policyShared;
        ViewNode* l = node(linkSub);
        l->linkUnder(r);
        // The connection was created with a null symbol type, and linking still gives a connection
        // shape; the submap's policy chooses between the two.
        EXPECT_EQ(l->shape, meta ? nodeShapeMetaConnection : nodeShapeConnection) << meta;
        EXPECT_EQ(l->picture, 0);
        // Takes the node out from under r, so the second pass starts from the same tree.
        l->setParent(nullptr);
    }
    linkSub->record()->policy = policyShared;
}

TEST_F(ViewNodeModel, BusyAndTheHoldingWindowGoThroughTheView) {
    int status = 0;
    auto* area = keep(new ViewArea(nullptr, nullptr, LinkedWindowOptions{}, 0, "view", 0, 0, WindowGeometry{},
                                   Background{}, ColourCode{}, &status));
    MainWindow* holder = fakeMainWindow();
    area->parent_ = holder;
    ViewNode* a = node(subA);
    // Without a view there is no window to name, and setBusy must do nothing rather than fail.
    EXPECT_EQ(a->windowWidget(), nullptr);
    a->setBusy(true, 0);
    EXPECT_EQ(countOf("ViewArea::setBusy"), 0);
    a->setView(area);
    EXPECT_EQ(a->windowWidget(), holder);
    a->setBusy(true, 5);
    std::vector<qzfake::Call> busy = qzfake::callsTo("ViewArea::setBusy");
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].self, area);
    EXPECT_EQ(busy[0].args[0], "true");
    // The links from node to view and from view to window are undone while all of them still
    // exist.
    a->setView(nullptr);
    area->parent_ = nullptr;
}

TEST_F(ViewNodeModel, LinkingIntoAnotherTreeClearsBothTreesAndLaysOutBoth) {
    shell->navTreeMgr_ = fakeManager();
    ViewNode* r = node(root);
    ViewNode* a = node(subA, r);
    ViewNode* b = node(subB);  // a root of its own for this test
    NavTree* rootTree = fakeTree();
    NavTree* bTree = fakeTree();
    qzfake::clear();
    // Stands in for the manager's lookup by climbing to the topmost node. The answer changes with
    // the links: for a it is rootTree before the move and bTree after it.
    qzfake::onCall<NavTree*, ViewNode*>("NavTreeMgr::treeOf", [&](const void*, ViewNode* n) -> NavTree* {
        ViewNode* top = n;
        while (top != nullptr && top->parent() != nullptr) top = static_cast<ViewNode*>(top->parent());
        return top == r ? rootTree : top == b ? bTree : nullptr;
    });
    a->linkUnder(b);
    EXPECT_EQ(a->parent(), b);
    std::vector<qzfake::Call> cleared = qzfake::callsTo("NavTreeMgr::clearTreeOf");
    ASSERT_EQ(cleared.size(), 2u);
    // The new parent's tree is cleared first, then the tree of the moved node.
    EXPECT_EQ(cleared[0].args[0], qzfake::text(b));
    EXPECT_EQ(cleared[1].args[0], qzfake::text(a));
    std::vector<qzfake::Call> laid = qzfake::callsTo("NavTreeMgr::layoutTreeOf");
    ASSERT_EQ(laid.size(), 1u);
    // After the move a belongs to the tree of b, so a layout through a covers the new tree. The
    // old one can no longer be found from a, which is why linkUnder has to have hold of it by
    // other means and lays it out directly.
    EXPECT_EQ(laid[0].args[0], qzfake::text(a));
    std::vector<qzfake::Call> oldTree = qzfake::callsTo("NavTree::layout");
    ASSERT_EQ(oldTree.size(), 1u);
    EXPECT_EQ(oldTree[0].self, rootTree);

    // Linking under the parent it has does nothing, not even a layout.
    qzfake::clear();
    a->linkUnder(b);
    EXPECT_TRUE(qzfake::calls().empty()) << qzfake::log();
    shell->navTreeMgr_ = nullptr;
}

TEST_F(ViewNodeModel, ShowSubmapMovesTheNodeUnderTheNewParentsNode) {
    ViewNode* r = node(root);
    ViewNode* a = node(subA, r);
    ViewNode* a1 = node(subA1, a);
    ViewScrolledBox* s = strip(false);
    Widget managedIcon = stripIcon(a1, s);
    ASSERT_TRUE(XtIsManaged(managedIcon));
    qzfake::clear();
    // Its own submap, and null on a root: nothing.
    a1->showSubmap(subA1);
    r->showSubmap(nullptr);
    EXPECT_TRUE(qzfake::calls().empty()) << qzfake::log();

    a1->showSubmap(root);
    EXPECT_EQ(a1->parent(), r);
    // The node moves from below a to beside it and, as with setParent, goes to the end.
    EXPECT_EQ(chain(r), (std::vector<Node*>{a, a1}));
    std::vector<qzfake::Call> told = qzfake::callsTo("ViewScrolledBox::viewChanged");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].self, s);
    // The second argument is the new parent node. When the node becomes a root further down, the
    // same argument is null.
    EXPECT_EQ(told[0].args[1], qzfake::text(r));

    // To null: the node becomes a root of the display shell.
    qzfake::clear();
    a1->showSubmap(nullptr);
    EXPECT_EQ(a1->parent(), nullptr);
    std::vector<qzfake::Call> added = qzfake::callsTo("DisplayShell::addRootNode");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].args[0], qzfake::text(a1));
    told = qzfake::callsTo("ViewScrolledBox::viewChanged");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].args[1], "null");
}

TEST_F(ViewNodeModel, ShowSubmapUnderAParentWithoutNodeOrViewKeepsTheNodeAsARoot) {
    ViewNode* r = node(root);
    ViewNode* a1 = node(subA1, r);
    qzfake::clear();
    a1->showSubmap(subA);  // subA has no node, a1 no view to build it
    // The old link to r is given up even though no new parent is found; the node ends as a
    // registered root and does not stay where it was.
    EXPECT_EQ(a1->parent(), nullptr);
    EXPECT_EQ(r->firstChild(), nullptr);
    std::vector<qzfake::Call> added = qzfake::callsTo("DisplayShell::addRootNode");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].args[0], qzfake::text(a1));
}

TEST_F(ViewNodeModel, ShowSubmapBuildsTheMissingAncestorsThroughTheView) {
    ViewNode* a1 = node(subA1);
    int status = 0;
    auto* area = new ViewArea(nullptr, nullptr, LinkedWindowOptions{}, 0, "view", 0, 0, WindowGeometry{},
                              Background{}, ColourCode{}, &status);
    a1->setView(area);
    ViewNode* made = nullptr;
    // Stands in for the view's building of ancestors and makes just the missing node of subA. For
    // the link below to succeed, showSubmap has to look up the submap's node again after this
    // call.
    qzfake::onCall<void, ViewNode*>("ViewArea::linkAncestors", [&](const void*, ViewNode* n) {
        made = new ViewNode(nullptr, subA);
        EXPECT_EQ(n, a1);
    });
    a1->showSubmap(subA);
    ASSERT_NE(made, nullptr);
    // This node was made by the stub and not by node(), so it is added to the fixture's nodes by
    // hand.
    nodes.insert(nodes.begin(), made);
    EXPECT_EQ(a1->parent(), made);
    // The node lets go of the view before the view is deleted, so it keeps no pointer to freed
    // memory.
    a1->setView(nullptr);
    delete area;
}

}  // namespace
