// Moving a subtree that holds drop sites to another shell: the drop-site
// registry must follow, or destroying the old shell and then the moved
// widgets removes records from freed ones (the sanitizer sees it).
#include "XzrTestSupport.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/DragDrop.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Text.h>

#include <vector>

#include "../../src/xzr/XzrDropSites.h"
#include "widgets/XzrUtil.h"

namespace {

// Each case builds two shells, registers drop sites below a form in the first, moves that form to
// the second with XzrReparentWidget and then compares the sites' records with what was set up
// before. The text case rests on the site the widget registers for itself, while the composite
// case also has nesting, stacking, import targets and rectangles to compare. Both cases end by
// tearing down the old shell, the moved form and the new shell in that order, with pending events
// handled after each step.
class XzrDropSitesGui : public qzgui::GuiTest {};

// The body is empty because no drop is made here; only the address counts, as the value that must
// read back the same after the move.
void ownDrop(Widget, XtPointer, XtPointer) {}

using xzrdropsites::siteChildren;
using xzrdropsites::siteParent;

TEST_F(XzrDropSitesGui, DropSitesFollowASubtreeMovedToAnotherShell) {
    enum class Sites { text, ownComposite };
    struct Case {
        const char* what;
        Sites sites;
    } cases[] = {
        {"a text widget, which registers itself", Sites::text},
        {"a composite site of our own with two sites inside", Sites::ownComposite},
    };
    for (const Case& c : cases) {
        Widget oldShell = XtVaAppCreateShell("old", "Old", topLevelShellWidgetClass, display(), XtNwidth, 300,
                                             XtNheight, 200, nullptr);
        Widget newShell = XtVaAppCreateShell("new", "New", topLevelShellWidgetClass, display(), XtNwidth, 300,
                                             XtNheight, 200, nullptr);
        Widget from = XtVaCreateManagedWidget("from", xmFormWidgetClass, oldShell, nullptr);
        Widget to = XtVaCreateManagedWidget("to", xmFormWidgetClass, newShell, nullptr);
        Widget moving = XtVaCreateManagedWidget("moving", xmFormWidgetClass, from, XmNtopAttachment, XmATTACH_FORM,
                                                XmNleftAttachment, XmATTACH_FORM, XtNwidth, 200, XtNheight, 150,
                                                nullptr);
        // The address of this variable goes into the argument lists, and its value is compared
        // with the first import target once the site has moved.
        Atom target = XInternAtom(display(), "STRING", False);
        // In the composite case index 0 is the outer area, 1 is "first" and 2 is "second"; in the
        // text case there is just index 0.
        std::vector<Widget> sites;  // bottom first
        if (c.sites == Sites::text) {
            sites.push_back(XtVaCreateManagedWidget("text", xmTextWidgetClass, moving, nullptr));
        } else {
            Widget area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, moving, XtNwidth, 180,
                                                  XtNheight, 120, nullptr);
            Arg args[4];
            Cardinal n = 0;
            XtSetArg(args[n], XmNdropSiteType, XmDROP_SITE_COMPOSITE), ++n;
            XtSetArg(args[n], XmNdropProc, ownDrop), ++n;
            XtSetArg(args[n], XmNimportTargets, &target), ++n;
            XtSetArg(args[n], XmNnumImportTargets, 1), ++n;
            // Motif wants a composite site registered before the sites inside it, so this call has
            // to stay ahead of the loop over the labels.
            XmDropSiteRegister(area, args, n);
            sites.push_back(area);
            for (const char* name : {"first", "second"}) {
                Widget label = XtVaCreateManagedWidget(name, xmLabelWidgetClass, area, nullptr);
                // The argument array is reused from its start. The labels give no site type and so
                // get Motif's default, a simple site, and no rectangles either, which the width
                // check further down relies on.
                n = 0;
                XtSetArg(args[n], XmNdropProc, ownDrop), ++n;
                XtSetArg(args[n], XmNimportTargets, &target), ++n;
                XtSetArg(args[n], XmNnumImportTargets, 1), ++n;
                XmDropSiteRegister(label, args, n);
                sites.push_back(label);
            }
            // The stacking order the move must keep: the second label under
            // the first.
            Widget order[2] = {sites[2], sites[1]};
            // This turns the order round from creation order, so a move that just registered the
            // labels again as first, second would fail the later comparison. The assertion below
            // proves the starting order before anything moves.
            XmDropSiteConfigureStackingOrder(sites[2], sites[1], XmBELOW);
            ASSERT_EQ(std::vector<Widget>(order, order + 2), siteChildren(area)) << c.what;
        }
        XtRealizeWidget(oldShell);
        XtRealizeWidget(newShell);
        ASSERT_TRUE(waitViewable(moving)) << c.what;
        ASSERT_TRUE(waitViewable(to)) << c.what;
        // For the text widget this is a procedure Motif installed, which the test can't name, so
        // the value is read before the move and compared afterwards; for the area it is ownDrop.
        XtCallbackProc dropBefore = nullptr;
        Arg get[1];
        XtSetArg(get[0], XmNdropProc, &dropBefore);
        XmDropSiteRetrieve(sites[0], get, 1);

        XzrReparentWidget(moving, to);
        pumpPending();
        EXPECT_EQ(to, XtParent(moving)) << c.what;
        // The loop covers the inner labels as well as the outer site, so a move that carried over
        // the top site alone would fail here.
        for (Widget s : sites) EXPECT_TRUE(XmDropSiteRegistered(s)) << c.what << ": " << XtName(s);
        XtCallbackProc dropAfter = nullptr;
        XtSetArg(get[0], XmNdropProc, &dropAfter);
        XmDropSiteRetrieve(sites[0], get, 1);
        EXPECT_EQ(dropBefore, dropAfter) << c.what << ": the drop procedure is kept";
        if (c.sites == Sites::ownComposite) {
            Widget order[2] = {sites[2], sites[1]};
            EXPECT_EQ(std::vector<Widget>(order, order + 2), siteChildren(sites[0])) << c.what << ": the stacking";
            EXPECT_EQ(sites[0], siteParent(sites[1])) << c.what;
            Atom* targets = nullptr;
            Cardinal numTargets = 0;
            Arg t[2];
            XtSetArg(t[0], XmNimportTargets, &targets);
            XtSetArg(t[1], XmNnumImportTargets, &numTargets);
            XmDropSiteRetrieve(sites[1], t, 2);
            // This is fatal on failure because the next line reads targets[0], which needs at
            // least one entry.
            ASSERT_EQ(1u, numTargets) << c.what;
            EXPECT_EQ(target, targets[0]) << c.what;
            // Without rectangles of its own a site is its widget's area,
            // whatever size the widget takes later.
            XtResizeWidget(sites[1], 123, sites[1]->core.height, sites[1]->core.border_width);
            // The label was made 123 wide after the move, and its one rectangle must say 123 too.
            // A move that stored the rectangle of that moment as a fixed one would still report
            // the old width.
            XRectangle* rects = nullptr;
            Cardinal numRects = 0;
            Arg r[2];
            XtSetArg(r[0], XmNdropRectangles, &rects);
            XtSetArg(r[1], XmNnumDropRectangles, &numRects);
            XmDropSiteRetrieve(sites[1], r, 2);
            ASSERT_EQ(1u, numRects) << c.what;
            EXPECT_EQ(123, rects[0].width) << c.what;
            XtFree(reinterpret_cast<char*>(rects));
        }

        // The old shell's registry goes first; the moved sites must not
        // reach back into it.
        XtDestroyWidget(oldShell);
        pumpPending();
        // The moved form goes while its new shell is still alive, so its sites are taken out on
        // their own and not as part of the shell's destruction.
        XtDestroyWidget(moving);
        pumpPending();
        XtDestroyWidget(newShell);
        pumpPending();
    }
}

}  // namespace
