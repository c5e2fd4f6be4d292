// A long walk through a map in one main window. The view area shows one
// submap at a time; every node it showed before keeps its submap window and
// its container form, marked not shown, with the container out of the
// form's layout so that it costs nothing to later opens. The navigation
// tree's layout after an open sets again only the boxes that moved, and
// every box stays where the layout put it, inside X's 16-bit coordinates.
#include "WindowStage.h"

#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "classes/NavTree.h"
#include "classes/NavTreeMgr.h"
#include "classes/TreeDrawing.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"

using windowstage::WindowStage;

namespace {

// 20 submaps under the home submap, each with 9 of its own: 200 opens.
constexpr int kFirstLevel = 20;
constexpr int kSecondLevel = 9;
// The largest coordinate an X window's position holds.
constexpr int kLargestCoordinate = 32767;

// The widgets whose values were set through Xt while installed: the display's
// change hook hears of every XtSetValues.
class SetValuesCounter {
public:
    explicit SetValuesCounter(Display* display) : hooks_(XtHooksOfDisplay(display)) {
        XtAddCallback(hooks_, XtNchangeHook, heard, this);
    }
    ~SetValuesCounter() { XtRemoveCallback(hooks_, XtNchangeHook, heard, this); }
    SetValuesCounter(const SetValuesCounter&) = delete;
    SetValuesCounter& operator=(const SetValuesCounter&) = delete;
    int of(Widget w) const {
        auto it = set_.find(w);
        return it != set_.end() ? it->second : 0;
    }

private:
    static void heard(Widget, XtPointer self, XtPointer call) {
        auto* change = static_cast<XtChangeHookDataRec*>(call);
        if (strcmp(change->type, XtHsetValues) == 0) ++static_cast<SetValuesCounter*>(self)->set_[change->widget];
    }
    Widget hooks_;
    std::map<Widget, int> set_;
};

class Walk : public WindowStage {
protected:
    struct Level {
        MapSymbol* symbol = nullptr;
        Submap* submap = nullptr;
    };
    std::vector<Level> walked;  // in the order they are opened

    void growMap() {
        for (int i = 0; i < kFirstLevel; ++i) {
            std::string name = "W" + std::to_string(i);
            MapObject* o = m.object(name.c_str());
            Level l{m.icon(m.root, o, name.c_str()), m.childOf(o, name.c_str())};
            ASSERT_TRUE(l.symbol != nullptr && l.submap != nullptr) << name;
            walked.push_back(l);
            for (int k = 0; k < kSecondLevel; ++k) {
                std::string below = name + "-" + std::to_string(k);
                MapObject* ob = m.object(below.c_str());
                Level b{m.icon(l.submap, ob, below.c_str()), m.childOf(ob, below.c_str())};
                ASSERT_TRUE(b.symbol != nullptr && b.submap != nullptr) << below;
                walked.push_back(b);
            }
        }
    }

    NavTree* treeOfHome() const {
        NavTreeMgr* manager = ds != nullptr ? ds->navTreeMgr() : nullptr;
        ViewNode* home = nodeOf(m.root);
        return manager != nullptr && home != nullptr ? manager->treeOf(home) : nullptr;
    }
};

TEST_F(Walk, TwoHundredOpensKeepEveryWindowWithOnlyTheShownContainerInTheLayout) {
    ASSERT_NO_FATAL_FAILURE(growMap());
    ASSERT_NO_FATAL_FAILURE(openHome());
    ViewArea* area = mainArea();
    ASSERT_NE(nullptr, area);
    Widget work = area->applicationWidget();
    ASSERT_NE(nullptr, work);

    for (const Level& l : walked) {
        ASSERT_TRUE(openInView(l.symbol)) << l.submap->name();
        ASSERT_EQ(nodeOf(l.submap), area->currentNode()) << l.submap->name();
    }
    ASSERT_EQ(kFirstLevel * (1 + kSecondLevel), static_cast<int>(walked.size()));

    // Every node walked through keeps its window and its container, not
    // shown and out of the form's layout; the shown one alone is managed.
    Submap* shown = walked.back().submap;
    int hiddenKept = 0;
    for (const Level& l : walked) {
        ViewNode* node = nodeOf(l.submap);
        ASSERT_NE(nullptr, node) << l.submap->name();
        EXPECT_NE(nullptr, node->mainWin()) << l.submap->name() << " lost its window";
        ASSERT_NE(nullptr, node->container()) << l.submap->name() << " lost its container";
        EXPECT_EQ(work, XtParent(node->container())) << l.submap->name();
        if (l.submap == shown) {
            EXPECT_EQ(1, node->displayState());
            EXPECT_TRUE(XtIsManaged(node->container()));
            continue;
        }
        EXPECT_EQ(0, node->displayState()) << l.submap->name();
        EXPECT_FALSE(XtIsManaged(node->container())) << l.submap->name() << " is still in the form's layout";
        ++hiddenKept;
    }
    EXPECT_EQ(static_cast<int>(walked.size()) - 1, hiddenKept);
    auto* form = reinterpret_cast<CompositeWidget>(work);
    Cardinal managed = 0;
    for (Cardinal i = 0; i < form->composite.num_children; ++i) managed += XtIsManaged(form->composite.children[i]);
    EXPECT_EQ(1u, managed) << "containers in the form's layout";

    // A walked node (the shown one's parent, in the ancestors strip) shows
    // again from the window it kept.
    Submap* back = walked[walked.size() - 1 - kSecondLevel].submap;
    Main_win* kept = nodeOf(back)->mainWin();
    Widget keptContainer = nodeOf(back)->container();
    ASSERT_TRUE(selectIn(area->viewStack, nodeOf(back), area));
    EXPECT_TRUE(waitShown(back));
    EXPECT_EQ(kept, nodeOf(back)->mainWin());
    EXPECT_EQ(keptContainer, nodeOf(back)->container());
    EXPECT_TRUE(XtIsManaged(keptContainer));
    EXPECT_FALSE(XtIsManaged(nodeOf(shown)->container()));
}

TEST_F(Walk, TreeLayoutSetsOnlyTheBoxesThatMoveAndKeepsThemInXsRange) {
    ASSERT_NO_FATAL_FAILURE(growMap());
    ASSERT_NO_FATAL_FAILURE(openHome());
    for (const Level& l : walked) ASSERT_TRUE(openInView(l.symbol)) << l.submap->name();
    NavTree* tree = treeOfHome();
    ASSERT_NE(nullptr, tree);
    ASSERT_NE(nullptr, tree->drawing);

    // Every box of the laid-out tree is where the layout put it and inside
    // the coordinates an X window can have.
    int boxes = 0;
    auto checkPlaced = [&] {
        boxes = 0;
        tree->drawing->forEachLaidOut([&](Node* n, int x, int y) {
            auto* node = static_cast<ViewNode*>(n);
            Widget box = node->treeBox();
            if (box == nullptr) return;
            ++boxes;
            Position bx = 0, by = 0;
            XtVaGetValues(box, XmNx, &bx, XmNy, &by, nullptr);
            EXPECT_EQ(x, bx) << node->submap()->name();
            EXPECT_EQ(y, by) << node->submap()->name();
            EXPECT_GE(x, 0) << node->submap()->name();
            EXPECT_LE(x + node->width(), kLargestCoordinate) << node->submap()->name();
        });
    };
    checkPlaced();
    EXPECT_EQ(1 + static_cast<int>(walked.size()), boxes);

    // The tree laid out again as it stands: no box moves, none is set. (One
    // layout first: the shown node's colour changed after its last place.)
    tree->layout();
    std::vector<Widget> all;
    tree->drawing->forEachLaidOut([&](Node* n, int, int) {
        if (Widget box = static_cast<ViewNode*>(n)->treeBox()) all.push_back(box);
    });
    {
        // Nor is the tree unmapped: the server would validate all of it
        // again when it is mapped.
        int unmaps = 0;
        XtEventHandler count = [](Widget, XtPointer n, XEvent* e, Boolean*) {
            if (e->type == UnmapNotify) ++*static_cast<int*>(n);
        };
        XtAddEventHandler(tree->scrolledWindow(), StructureNotifyMask, False, count, &unmaps);
        SetValuesCounter counter(XtDisplay(tree->drawingArea));
        tree->layout();
        Widget mark = tree->scrolledWindow();
        XSync(XtDisplay(mark), False);
        pumpPending();
        XtRemoveEventHandler(mark, StructureNotifyMask, False, count, &unmaps);
        int set = 0;
        for (Widget box : all) set += counter.of(box) > 0;
        EXPECT_EQ(0, set) << "boxes set again by a layout that moved none";
        EXPECT_EQ(0, unmaps) << "the tree unmapped by a layout that moved no box";
    }
    checkPlaced();

    // Back on a submap shown before: its box and the one it leaves change
    // colour; the boxes of the rest of the tree are left alone.
    {
        SetValuesCounter counter(XtDisplay(tree->drawingArea));
        ViewArea* area = mainArea();
        Submap* back = walked[walked.size() - 1 - kSecondLevel].submap;
        ASSERT_TRUE(selectIn(area->viewStack, nodeOf(back), area));
        ASSERT_TRUE(waitShown(back));
        int set = 0;
        for (Widget box : all) set += counter.of(box) > 0;
        EXPECT_LE(set, 4) << "of " << all.size() << " boxes, set again after one open";
    }
    checkPlaced();
}

}  // namespace
