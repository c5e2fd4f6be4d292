// The picture widget: a picture before a bitmap, the bitmap when the picture
// fails, the error dialog (or none with an empty message), reloads on resize
// and the release of a replaced picture under its old name.
#include "XzrTestSupport.h"

#include <X11/StringDefs.h>
#include <Xm/DialogS.h>

#include <algorithm>

using xzrtest::pixelAt;

namespace {

// The picture widget runs against fakes that record its calls, so the tests can check both what it
// draws and which loads and releases it asks for. SetUp clears the call log and installs a cache
// whose pictures are one plain colour; a test then makes the widget, shows it and reads pixels,
// call counts or the error dialog. Counts add up from the last clear, so a test that wants a fresh
// log has to clear it and install the fakes again.
class XzrPicture : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        qzfake::clear();
        xzrtest::shieldCallsToolkit();
        cache.install(display(), xzrtest::namedPixel(display(), "green"));
    }

    // A null message is handed on as a null XmString, the case in which no dialog may appear; the
    // other texts are the same in every test.
    Widget makePicture(const char* file, const char* bitmap, const char* message) {
        XmString msg = message ? XmStringCreateLocalized(const_cast<char*>(message)) : nullptr;
        XmString ok = XmStringCreateLocalized(const_cast<char*>("OK"));
        Widget w = XtVaCreateManagedWidget("picture", xzrPicwidWidgetClass, topLevel(), XtNwidth, 40, XtNheight, 30,
                                           "fileName", file, "bitmapFileName", bitmap, "errorDialogMessage", msg,
                                           "errorDialogOK", ok, "errorDialogTitle", "Picture error", nullptr);
        if (msg) XmStringFree(msg);
        XmStringFree(ok);
        return w;
    }

    // Pixels can only be read from a window that is on screen, hence the wait. A failed assertion
    // leaves this helper alone, and the calling test carries on.
    void show(Widget w) {
        XtRealizeWidget(topLevel());
        ASSERT_TRUE(waitViewable(w));
        pumpPending();
    }

    // The dialog is found among the top level's popups by its name, which equals the title given
    // in makePicture. A shell already marked for destruction can still be in the list, so it is
    // skipped and counts as gone.
    Widget dialogShell() {
        for (Cardinal i = 0; i < topLevel()->core.num_popups; ++i) {
            Widget p = topLevel()->core.popup_list[i];
            if (!p->core.being_destroyed && std::string(XtName(p)) == "Picture error") return p;
        }
        return nullptr;
    }

    size_t callsOf(const char* name) { return qzfake::callsTo(name).size(); }

    xzrtest::FakeCache cache;
};

TEST_F(XzrPicture, APictureIsShownAndItsBitmapNeverRead) {
    Widget w = makePicture("/pictures/router.gif", XZR_TEST_DATA "/halves.xbm", "Cannot load ");
    show(w);
    EXPECT_EQ(1u, callsOf("pictureGetPixmap"));
    EXPECT_EQ(0u, callsOf("pictureReadBitmap"));
    // The two points lie near opposite corners of the 40 by 30 widget, so the picture has to cover
    // the area and not just one part.
    EXPECT_EQ(cache.fill, pixelAt(w, 5, 5));
    EXPECT_EQ(cache.fill, pixelAt(w, 35, 25));
    EXPECT_EQ(nullptr, dialogShell());
}

TEST_F(XzrPicture, ABitmapStandsInForAFailedPictureAndTheDialogSaysSo) {
    Widget w = makePicture("/pictures/missing.gif", XZR_TEST_DATA "/halves.xbm", "Cannot load ");
    show(w);
    EXPECT_EQ(1u, callsOf("pictureReadBitmap"));
    // Set bits in blue, clear bits in white.
    EXPECT_EQ(xzrtest::namedPixel(display(), "blue"), pixelAt(w, 5, 5));
    EXPECT_EQ(xzrtest::namedPixel(display(), "white"), pixelAt(w, 30, 5));

    Widget shell = dialogShell();
    ASSERT_NE(nullptr, shell);
    EXPECT_TRUE(XtIsSubclass(shell, xmDialogShellWidgetClass));
    // Spaces are part of the widget's name; XtNameToWidget splits the path at dots and asterisks
    // only.
    Widget label = XtNameToWidget(shell, "form.label loading Picture");
    ASSERT_NE(nullptr, label);
    XmString text = nullptr;
    XtVaGetValues(label, XmNlabelString, &text, nullptr);
    char* plain = static_cast<char*>(XmStringUnparse(text, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                     XmOUTPUT_ALL));
    // The message and the file name are simply joined, so the blank between them comes from the
    // end of the message.
    EXPECT_STREQ("Cannot load /pictures/missing.gif", plain);
    XtFree(plain);
    // Motif returns a copy of a label's string from XtVaGetValues, so the caller frees it, as it
    // does the text from XmStringUnparse.
    XmStringFree(text);
    ASSERT_NE(nullptr, XtNameToWidget(shell, "form.separator"));
    Widget ok = XtNameToWidget(shell, "form.buttonOK");
    ASSERT_NE(nullptr, ok);
    Dimension dw = 0, dh = 0;
    XtVaGetValues(XtNameToWidget(shell, "form"), XtNwidth, &dw, XtNheight, &dh, nullptr);
    EXPECT_EQ(300, dw);
    EXPECT_EQ(150, dh);
    // The whole tree is compared while the dialog is still up, so this has to come before the OK
    // callbacks run.
    EXPECT_TRUE(treeMatchesGolden(XZR_TEST_DATA "/../golden/picture_error_dialog.txt", shell));

    // Running the button's callbacks directly stands for a click; the dialog must then be
    // destroyed by a single call, not merely hidden.
    callCallbacks(ok, XmNactivateCallback);
    pumpPending();
    EXPECT_EQ(1u, callsOf("wsDestroyWidget"));
    EXPECT_EQ(nullptr, dialogShell());
}

TEST_F(XzrPicture, AnEmptyMessageShowsNoDialogAndLeavesTheWidgetBlank) {
    Widget w = makePicture("/pictures/missing.gif", "", nullptr);
    show(w);
    EXPECT_GE(callsOf("pictureGetPixmap"), 1u);
    EXPECT_EQ(nullptr, dialogShell());
    // The earlier check shows that no dialog is there now; this one shows that none was created
    // and removed in between.
    EXPECT_EQ(0u, callsOf("wsXmCreateDialogShell"));
    EXPECT_NE(cache.fill, pixelAt(w, 5, 5));
}

TEST_F(XzrPicture, ResizingABitmapReadsItAgain) {
    Widget w = makePicture("", XZR_TEST_DATA "/halves.xbm", "Cannot load ");
    show(w);
    ASSERT_EQ(1u, callsOf("pictureReadBitmap"));
    XtResizeWidget(w, 60, 40, 0);
    pumpPending();
    // One free against two reads leaves one bitmap held, so the old one is given back when the
    // size changes.
    EXPECT_EQ(1u, callsOf("pictureFreeBitmap"));
    EXPECT_EQ(2u, callsOf("pictureReadBitmap"));
}

TEST_F(XzrPicture, AReplacedPictureGoesBackUnderItsOldNameFirst) {
    Widget w = makePicture("/pictures/old.gif", "", "Cannot load ");
    show(w);
    // Emptying the log makes entry 0 the first call caused by the new name, so the release is
    // proved to come before the load. The fakes go back in afterwards, in the same order as in
    // SetUp.
    qzfake::clear();
    xzrtest::shieldCallsToolkit();
    cache.install(display(), cache.fill);
    XtVaSetValues(w, "fileName", "/pictures/new.gif", nullptr);
    const auto& log = qzfake::calls();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ("pictureReleasePixmap", log[0].name);
    // Logged string arguments carry their own quotation marks, unlike the plain names kept in
    // cache.released.
    EXPECT_EQ("\"/pictures/old.gif\"", log[0].args[0]);
    EXPECT_EQ("pictureGetPixmap", log[1].name);
    EXPECT_EQ("\"/pictures/new.gif\"", log[1].args[0]);
    String name = nullptr;
    XtVaGetValues(w, "fileName", &name, nullptr);
    EXPECT_STREQ("/pictures/new.gif", name);
    XtDestroyWidget(w);
    pumpPending();
    ASSERT_FALSE(cache.released.empty());
    // The old name may be in the list from the replacement, so the last entry is the one that
    // shows what destroying the widget released.
    EXPECT_EQ("/pictures/new.gif", cache.released.back());
}

}  // namespace
