// The program's 32 application resources and the framework's record read on
// a real display, once; the top-level shell's name, class and title.
#include "qzguitest.h"

#include <X11/Xresource.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <string>

#include "model/Globals.h"
#include "model/Xbase.h"
#include "model/Xwin.h"
#include "qzguitest_fakes.h"
#include "widgets/WidgetShield.h"

namespace {

// The fixture works on the real display of the GUI test base. Each test builds one Xbase with
// make(), which also becomes the global xbase, and then loads the resource records itself or lets
// the top-level shell do so.
class XbaseTest : public qzgui::GuiTest {
protected:
    void SetUp() override {
        // The base class goes first, because the display asked for in the next step is its own.
        qzgui::GuiTest::SetUp();
        disp = display();
    }
    void TearDown() override {
        // The records live as long as the process; the test frees them.
        if (base) {
            // The records are reached through the base, so they go before it. Deleting a null
            // pointer does nothing, so a record that is still null needs no check.
            delete base->resources_;
            delete base->euiResources_;
        }
        delete base;
        // The globals are cleared before the GUI test base ends, so they do not lead to an object
        // or a display that is gone.
        xbase = nullptr;
        disp = nullptr;
        qzgui::GuiTest::TearDown();
    }
    Xbase* make(int argc = 0, char** argv = nullptr) {
        base = new Xbase(XtWidgetToApplicationContext(topLevel()), argc, argv);
        return base;
    }
    Pixel named(const char* colour) {
        XColor exact, screen;
        Colormap map = DefaultColormap(display(), DefaultScreen(display()));
        // The call returns 0 when the colour is unknown or cannot be allocated. Shared cells of
        // one colour in the same colormap have the same pixel, which lets tests compare it with
        // the pixel the resource converter found.
        EXPECT_NE(0, XAllocNamedColor(display(), map, colour, &screen, &exact)) << colour;
        return screen.pixel;
    }
    void putResourceFile(const std::string& lines) {
        std::string path = "/tmp/xbase_test.ad";
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        fputs(lines.c_str(), f);
        // Closing writes out the buffered text; the database reads the file by name right after
        // this.
        fclose(f);
        XrmDatabase db = XtDatabase(display());
        // True lets the file's lines win over entries the display's database already holds. Once
        // they are merged the file is no longer needed and is removed.
        XrmCombineFileDatabase(path.c_str(), &db, True);
        remove(path.c_str());
    }

    Xbase* base = nullptr;
};

TEST_F(XbaseTest, DefaultsOfAllApplicationResources) {
    EXPECT_EQ(nullptr, getResources());
    make();
    EXPECT_EQ(base, xbase);
    EXPECT_STREQ("qzw", base->name);
    EXPECT_STREQ("QZw", base->className);
    EXPECT_EQ(DefaultScreenOfDisplay(display()), base->screen);
    // Building the base reads nothing: the record stays null until loadResources is called with a
    // widget.
    EXPECT_EQ(nullptr, getResources());
    base->loadResources(topLevel());
    XbaseResources* r = getResources();
    ASSERT_NE(nullptr, r);
    // Colours are compared as pixels of the default colormap, because the record holds the
    // converted value and not the name.
    EXPECT_EQ(named("grey66"), r->mapBackground);
    EXPECT_EQ(600, r->mapWidth);
    EXPECT_EQ(500, r->mapHeight);
    EXPECT_EQ(75, r->legendXOffset);
    EXPECT_EQ(75, r->legendYOffset);
    EXPECT_EQ(70, r->addObjectXOffset);
    EXPECT_EQ(70, r->addObjectYOffset);
    EXPECT_EQ(named("black"), r->logoForeground);
    EXPECT_EQ(named("LightGrey"), r->logoBackground);
    EXPECT_STREQ("wyck_logo", r->logoName);
    EXPECT_EQ(nullptr, r->mapName);
    EXPECT_EQ(nullptr, r->initFile);
    EXPECT_STREQ("/usr/QZ/backgrounds", r->imageDirectory);
    EXPECT_FALSE(r->readOnly);
    EXPECT_FALSE(r->uiTest);
    EXPECT_FALSE(r->overrideAcknowledge);
    EXPECT_TRUE(r->displayCopyRightWindow);
    EXPECT_EQ(680, r->attributesWidth);
    EXPECT_EQ(310, r->attributesHeight);
    EXPECT_EQ(30, r->minimumSubmapBorder);
    EXPECT_EQ(120, r->queryTimeout);
    EXPECT_EQ(60, r->closeTimeout);
    EXPECT_EQ(15, r->defaultRadius);
    EXPECT_EQ(15, r->busSymbolRadius);
    EXPECT_EQ(15, r->ringSymbolRadius);
    EXPECT_EQ(15, r->connSymbolRadius);
    EXPECT_EQ(15, r->meshSymbolRadius);
    EXPECT_EQ(10, r->checkZoomAllocation);
    EXPECT_EQ(15, r->starSymbolRadius);
    EXPECT_NE(nullptr, r->menuBarFont);
    EXPECT_NE(nullptr, r->submapPopupMenuFont);
    EXPECT_NE(nullptr, r->symbolPopupMenuFont);
}

// Settings come from a resource file; a Dimension fills only its own field,
// the classes keep their spelling, and the record is read only once.
TEST_F(XbaseTest, ResourceFileSetsValuesReadOnce) {
    // Some lines use the resource's name and some its class, such as MapHeight and CloseTimeout
    // with a capital letter; both forms must reach the field.
    putResourceFile("*mapWidth: 812\n*MapHeight: 33\n*mapName: Campus\n*readOnly: True\n"
                    "*busSymbolRadius: 21\n*CloseTimeout: 61\n*dragCursorShape: 130\n");
    make();
    base->loadResources(topLevel());
    base->loadEuiResources(topLevel());
    XbaseResources* r = getResources();
    EXPECT_EQ(812, r->mapWidth);
    EXPECT_EQ(33, r->mapHeight);
    // The file does not set this one. Its default of 75 shows that the sizes read from the file
    // did not spill into the offset.
    EXPECT_EQ(75, r->legendXOffset);
    EXPECT_STREQ("Campus", r->mapName);
    EXPECT_TRUE(r->readOnly);
    EXPECT_EQ(21, r->busSymbolRadius);
    EXPECT_EQ(61, r->closeTimeout);
    EuiResources* eui = getEuiResources();
    ASSERT_NE(nullptr, eui);
    EXPECT_EQ(130, eui->dragCursorShape);
    EXPECT_EQ(20, eui->applicationBoxHeight);
    EXPECT_EQ(700, eui->shellWidth);

    XrmDatabase db = XtDatabase(display());
    // The database now says 400 for both widths. Loading again must keep the same record with 812
    // from the file and the default 700, since program parts may hold a pointer to it.
    XrmPutLineResource(&db, "*mapWidth: 400");
    XrmPutLineResource(&db, "*shellWidth: 400");
    base->loadResources(topLevel());
    base->loadEuiResources(topLevel());
    EXPECT_EQ(r, getResources());
    EXPECT_EQ(812, r->mapWidth);
    EXPECT_EQ(700, eui->shellWidth);
}

TEST_F(XbaseTest, ShellNamedAfterTheProgramWithItsTitle) {
    // The shell's name is the last part of this path, "qzw_binary"; with no arguments, as in the
    // first test, the base keeps the name "qzw".
    char arg0[] = "/usr/QZ/bin/qzw_binary";
    char* argv[] = {arg0, nullptr};
    make(1, argv);
    std::string created;
    // The handler notes which file and routine asked for the shell, then creates a real one, so
    // that its resources can be read back from the toolkit.
    qzfake::onCall<Widget, const char*, int, const char*, String, String, WidgetClass, Display*, ArgList, Cardinal>(
        "wsAppCreateShell", [&](const void*, const char* file, int, const char* caller, String name, String cls,
                                WidgetClass wc, Display* d, ArgList args, Cardinal n) {
            created = std::string(file) + " " + caller;
            return XtAppCreateShell(name, cls, wc, d, args, n);
        });
    Xwin* win = new Xwin(nullptr);
    EXPECT_EQ("X/nl_Xwin XtAppCreateShell", created);
    EXPECT_STREQ("qzw_binary", XtName(win->shell()));
    // XtVaGetValues writes as many bytes as the resource has, so the variable must have the
    // resource's own type, here an unsigned char.
    unsigned char deleteResponse = 0;
    Pixmap icon = 0;
    XtVaGetValues(win->shell(), XmNdeleteResponse, &deleteResponse, XmNiconPixmap, &icon, nullptr);
    // A close request from the window manager must not destroy the shell by itself; with this
    // setting the toolkit leaves the reaction to the program.
    EXPECT_EQ(XmDO_NOTHING, deleteResponse);
    EXPECT_NE(0u, icon);
    EXPECT_EQ(1, win->argc);
    EXPECT_EQ(argv, win->argv);
    // Nothing in this test called loadResources, so the record was read while the shell was being
    // made.
    EXPECT_NE(nullptr, getResources());
    win->setTitle("Campus map");
    // Both strings remain the shell's property, so the test only reads them and frees nothing.
    String title = nullptr;
    String iconName = nullptr;
    XtVaGetValues(win->shell(), XmNtitle, &title, XmNiconName, &iconName, nullptr);
    EXPECT_STREQ("Campus map", title);
    EXPECT_STREQ("Campus map", iconName);
    // The handler is set before the window is deleted and really destroys the widget, so the shell
    // does not remain on the display for later tests.
    qzfake::onCall<void, const char*, int, const char*, Widget>(
        "wsDestroyWidget", [](const void*, const char*, int, const char*, Widget w) { XtDestroyWidget(w); });
    delete win;
    EXPECT_EQ(1u, qzfake::callsTo("wsDestroyWidget").size());
}

}  // namespace
