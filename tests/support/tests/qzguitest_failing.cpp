// Run by the harness's own test, never by ctest: a GUI test that fails on
// purpose, so that the harness's screenshot of a failed test can be checked.
#include "qzguitest.h"

#include <Xm/Label.h>

namespace {

class Failing : public qzgui::GuiTest {};

TEST_F(Failing, LeavesAScreenshot) {
    Widget l = XmCreateLabel(topLevel(), const_cast<char*>("failing"), nullptr, 0);
    XtManageChild(l);
    ASSERT_TRUE(waitViewable(l));
    ADD_FAILURE() << "failing on purpose";
}

}  // namespace
