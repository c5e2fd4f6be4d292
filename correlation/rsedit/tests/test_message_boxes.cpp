// The modal boxes' own loops: the slot question's answers, and that every
// box's loop ends however its box goes (answered, closed by the window
// manager, destroyed), so no caller is left waiting on a box that is gone.
#include "document_fixture.h"

#include <X11/Xatom.h>
#include <Xm/ToggleB.h>

#include <functional>

#include "MessageBoxes.h"

namespace {

using rseditdoc::Document;

// Drives a modal box from inside its own event loop. A test calls whenShown to store a hand and
// arm a timer, then calls AskSlot, which blocks until the box goes. The timer fires within that
// loop: poll finds the shell by name among the top level's popups and runs the hand on it, which
// lets AskSlot return. The hand must be set before the blocking call, and one is held at a time.
class Boxes : public Document {
protected:
    // Runs `hand` on the box's shell once it is up, from inside the box's
    // own loop, as the operator's input would arrive.
    void whenShown(const char* shellName, std::function<void(Widget)> hand) {
        hand_ = std::move(hand);
        shellName_ = shellName;
        XtAppAddTimeOut(app(), 30, poll, this);
    }
    static void poll(XtPointer client, XtIntervalId*) {
        auto* self = static_cast<Boxes*>(client);
        for (Widget w : popupsOf(self->topLevel()))
            if (self->shellName_ == XtName(w) && XtIsRealized(w) && !w->core.being_destroyed) {
                Widget form = XtNameToWidget(w, "dialog_form");
                // A realized shell may not have its form managed yet, so the hand waits for both.
                if (form && XtIsManaged(form)) {
                    self->hand_(w);
                    return;
                }
            }
        // An Xt timeout fires once, so poll arms the next one itself until it finds the box; the
        // return above ends the chain.
        XtAppAddTimeOut(self->app(), 30, poll, self);
    }
    static void closeByWindowManager(Widget shell) {
        Display* dpy = XtDisplay(shell);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = XtWindow(shell);
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        // With NoEventMask the server delivers the event to the client that created the window,
        // here the test's own process.
        XSendEvent(dpy, XtWindow(shell), False, NoEventMask, &ev);
        XFlush(dpy);
    }
    static Widget button(Widget shell, int i) {
        Widget row = XtNameToWidget(shell, "*button_form");
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(row, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        // In the slot question's row 0 is OK and 1 is Cancel; an index past the last child gives
        // null.
        return int(n) > i ? kids[i] : nullptr;
    }
    std::function<void(Widget)> hand_;
    std::string shellName_;
};

TEST_F(Boxes, TheSlotQuestionAnswersOneTwoOrNone) {
    struct Case {
        const char* what;
        std::function<void(Widget)> hand;
        int answer;
    };
    const Case cases[] = {
        {"OK untouched", [](Widget s) { XtCallCallbacks(button(s, 0), XmNactivateCallback, nullptr); }, 1},
        {"Slot 2, then OK",
         [](Widget s) {
             // The last True asks for notification, so the toggle's value-changed callbacks run as
             // after a click.
             XmToggleButtonSetState(XtNameToWidget(s, "*selectSlotBox.button_1"), True, True);
             XtCallCallbacks(button(s, 0), XmNactivateCallback, nullptr);
         },
         2},
        {"Slot 2, then Cancel",
         [](Widget s) {
             XmToggleButtonSetState(XtNameToWidget(s, "*selectSlotBox.button_1"), True, True);
             XtCallCallbacks(button(s, 1), XmNactivateCallback, nullptr);
         },
         0},
        {"closed by the window manager", [](Widget s) { closeByWindowManager(s); }, 0},
        {"destroyed under it", [](Widget s) { XtDestroyWidget(s); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        whenShown("slotsDialog", c.hand);
        EXPECT_EQ(c.answer, AskSlot(topLevel()));
    }
}

TEST_F(Boxes, TheSlotQuestionHoldsTheWholeApplicationsInput) {
    // Starts at a value other than the expected style, so an unread style cannot pass; the hand
    // fills it while AskSlot is still blocked.
    unsigned char style = 0;
    whenShown("slotsDialog", [&](Widget s) {
        XtVaGetValues(XtNameToWidget(s, "dialog_form"), XmNdialogStyle, &style, nullptr);
        XtCallCallbacks(button(s, 1), XmNactivateCallback, nullptr);
    });
    EXPECT_EQ(0, AskSlot(topLevel()));
    EXPECT_EQ(XmDIALOG_FULL_APPLICATION_MODAL, style);
}

}  // namespace
