// The window tree: children newest first, removal answers, the climbing
// deletion of emptied parents, and liveness of destroyed windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/ZrInterface.h"

namespace {

// Names of destroyed windows in the order of their destruction, shared by the tests and emptied by
// SetUp before each one.
std::vector<std::string> deleted;

// A window with Relative's bookkeeping that notes its deletion.
struct Win : Relative {
    // The window enters its parent's child list here; a null parent makes it a root.
    Win(ZrInterface* parent, std::string n) : Relative(parent), name(std::move(n)) {
        if (parent) parent->addChild(this);
    }
    // Runs before the destructor of Relative, so a window is noted before the parents that its
    // removal deletes.
    ~Win() override { deleted.push_back(name); }
    std::string name;
};

// A window that survives the loss of its last child.
struct Keeper : Win {
    using Win::Win;
    // Removes the child as usual but hides the answer fwChildListEmpty, which is what makes an
    // emptied parent go.
    int removeChild(ZrInterface* child) override {
        Relative::removeChild(child);
        return fwDone;
    }
};

std::vector<ZrInterface*> walk(Relative* w) {
    std::vector<ZrInterface*> out;
    ObjectLstIter it(w->children());
    while (void* p = it++) out.push_back(static_cast<ZrInterface*>(p));
    return out;
}

struct Tree : ::testing::Test {
    void SetUp() override { deleted.clear(); }
};

TEST_F(Tree, ChildrenAreWalkedNewestFirstAndMayRepeat) {
    Keeper root(nullptr, "root");
    Win* a = new Win(&root, "a");
    Win* b = new Win(&root, "b");
    Win* c = new Win(&root, "c");
    EXPECT_EQ((std::vector<ZrInterface*>{c, b, a}), walk(&root));
    root.addChild(a);
    EXPECT_EQ(4, root.children()->length());
    // The qualified call bypasses Keeper's override. One entry goes, the newest, so the older
    // entry for a keeps its place at the end.
    root.Relative::removeChild(a);
    EXPECT_EQ((std::vector<ZrInterface*>{c, b, a}), walk(&root));
    // Each window takes itself off root's list. Root lives on the stack and must be a Keeper,
    // since emptying it must not delete it.
    delete a;
    delete b;
    delete c;
}

// The answer tells whether children remain, not whether the given one was found: removing a
// stranger from a list of one gives fwDone, removing from an empty list gives fwChildListEmpty.
TEST_F(Tree, RemoveChildAnswersByTheLengthLeft) {
    Keeper parent(nullptr, "p");
    Win x(nullptr, "x"), y(nullptr, "y"), stranger(nullptr, "s");
    struct Case {
        std::vector<ZrInterface*> children;
        ZrInterface* remove;
        int answer;
    } cases[] = {
        {{&x}, &x, fwChildListEmpty},
        {{&x, &y}, &x, fwDone},
        {{}, &x, fwChildListEmpty},
        {{&x}, &stranger, fwDone},
        {{}, &stranger, fwChildListEmpty},
    };
    for (const Case& c : cases) {
        parent.children()->clearList();
        for (ZrInterface* w : c.children) parent.addChild(w);
        EXPECT_EQ(c.answer, parent.Relative::removeChild(c.remove));
    }
    // The windows declared after parent are destroyed before it, so its list must not hold their
    // addresses by then.
    parent.children()->clearList();
}

// Deleting leaf empties low, whose deletion empties mid; top still has sibling and stays.
TEST_F(Tree, DeletingTheLastChildClimbsUntilAParentKeepsItself) {
    Keeper* top = new Keeper(nullptr, "top");
    Win* mid = new Win(top, "mid");
    Win* low = new Win(mid, "low");
    Win* leaf = new Win(low, "leaf");
    Win* sibling = new Win(top, "sibling");
    delete leaf;
    EXPECT_EQ((std::vector<std::string>{"leaf", "low", "mid"}), deleted);
    EXPECT_FALSE(ZrInterface::isLive(mid));
    EXPECT_TRUE(ZrInterface::isLive(top));
    EXPECT_EQ((std::vector<ZrInterface*>{sibling}), walk(top));
    // This empties top, which as a Keeper survives, so the delete that follows is its only one.
    delete sibling;
    delete top;
}

TEST_F(Tree, AWindowWithoutParentTouchesNoOtherWindow) {
    Win* alone = new Win(nullptr, "alone");
    Win other(nullptr, "other");
    delete alone;
    EXPECT_EQ((std::vector<std::string>{"alone"}), deleted);
    EXPECT_TRUE(ZrInterface::isLive(&other));
}

TEST_F(Tree, LivenessFollowsConstructionAndDestruction) {
    Win* w = new Win(nullptr, "w");
    EXPECT_TRUE(ZrInterface::isLive(w));
    EXPECT_EQ(kWindowGuard, w->guard1);
    EXPECT_EQ(kWindowGuard, w->guard2);
    ZrInterface* gone = w;
    delete w;
    // Asked after destruction: answered without reading the freed window.
    EXPECT_FALSE(ZrInterface::isLive(gone));
    EXPECT_FALSE(ZrInterface::isLive(nullptr));
}

// Bare overrides nothing, so these are the answers a window gives for operations it does not
// implement.
TEST_F(Tree, TheBaseSlotsDoNothing) {
    struct Bare : ZrInterface {} bare;
    WindowPosition p{1, 2, 0};
    EXPECT_EQ(0, bare.drag(&p));
    EXPECT_EQ(0, bare.addChild(&bare));
    EXPECT_EQ(nullptr, bare.parent());
    EXPECT_EQ(nullptr, bare.widget());
    EXPECT_EQ(0, bare.kind());
    EXPECT_FALSE(bare.isHidden());
}

}  // namespace
