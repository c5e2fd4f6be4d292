// The roots strip under the real root-button highlight: the strip counts the
// roots once per refresh, the highlight adds no count of its own, and the
// selected root's icon is the pressed one.
#include "BoxFixture.h"

#include <memory>

#include "classes/DisplayShell.h"
#include "classes/NavTreeMgr.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "qzguitest_fakes.h"
#include "widgets/RootButtons.h"

namespace {

class RootHighlight : public boxtest::StripTest {};

TEST_F(RootHighlight, TheHighlightRefreshesTheStripWithoutCountingAgain) {
    int status = 0;
    auto* manager = new NavTreeMgr(nullptr, 0, nullptr, anchorLeft, anchorTop, WindowGeometry{100, 100, 0},
                                   Background{const_cast<char*>("gray"), 1}, ColourCode{}, true, &status);
    // The manager gets its work widget and its root list before the strip is made, since the strip
    // is built on this manager.
    manager->setWorkWidget(holder()->form);
    manager->roots_ = new ObjectLst;
    shell->navTreeMgr_ = manager;
    shell->rootNodes = new ObjectLst;
    boxtest::Nodes nodes;
    ViewNode* roots[3] = {nodes.add("R1", nullptr), nodes.add("R2", nullptr), nodes.add("R3", nullptr)};
    for (ViewNode* r : roots) {
        manager->roots_->append(new RootEntry{nullptr, r});
        shell->rootNodes->append(r);
    }
    {
        // The inner block destroys the strip before the manager, the root entries and the lists
        // below are freed.
        auto box = std::make_unique<ViewRoot>(manager, 0, "roots", anchorLeft, anchorTop, WindowGeometry{100, 12, 0},
                                              Background{const_cast<char*>("gray"), 1}, ColourCode{}, &status);
        // The count is a global, so it starts from a known 0; a highlight that added its own three
        // would leave 6 after one call.
        numRootNodes = 0;
        refreshRootButtons(box.get(), roots[1], 1);
        EXPECT_EQ(3, numRootNodes);
        refreshRootButtons(box.get(), roots[1], 1);
        EXPECT_EQ(3, numRootNodes) << "counted by the strip's refresh only";
        EXPECT_EQ(box->scrolledWindow, rootButtonForm(box.get()));
        for (ViewNode* r : roots) {
            IconEntry* entry = nullptr;
            ASSERT_EQ(0, box->findNodeEntry(r, &entry));
            EXPECT_TRUE(XtIsManaged(entry->widget));
            int pushed = 0;
            // The push state reads 1 for the selected root, R2, and 2 for the other two.
            XtVaGetValues(entry->widget, "pushButton", &pushed, nullptr);
            EXPECT_EQ(r == roots[1] ? 1 : 2, pushed) << XtName(entry->widget);
        }
        EXPECT_EQ("form", boxtest::leadOf(XtNameToWidget(box->house, "R1"), false));
        EXPECT_EQ("R1", boxtest::leadOf(XtNameToWidget(box->house, "R2"), false));
        EXPECT_EQ("R2", boxtest::leadOf(XtNameToWidget(box->house, "R3"), false));
        box->setVisible(true);
        EXPECT_TRUE(waitViewable(XtNameToWidget(box->house, "R3")));
        screenshot();
    }
    // The entries were allocated here and are deleted one by one before their list. The nodes they
    // name belong to nodes, which frees them when the function ends, after the manager.
    ObjectLstIter it(manager->roots_);
    while (auto* e = static_cast<RootEntry*>(it++)) delete e;
    delete manager->roots_;
    manager->roots_ = nullptr;
    delete shell->rootNodes;
    shell->rootNodes = nullptr;
    // Unhooked before the delete, so the shell that TearDown still uses holds no pointer to a dead
    // manager.
    shell->navTreeMgr_ = nullptr;
    delete manager;
}

}  // namespace
