/*
 * Builds an application's main window and manages what happens in it: a paned window with a view
 * pane above a control desk pane, an optional message area with a logo at the bottom, and an
 * optional menu bar. The constructor registers with the parent first and then creates the widgets;
 * the menu bar is attached later by installMenuBar. Dropped objects go to a child or are attached
 * here, with at most one child of each pane kind. Showing the control desk pane grows the shell as
 * far as the screen allows, and hiding it gives the height back. The message lines remember their
 * text so that progress reports can restore it.
 */
#include "classes/MainWindow.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "model/Helpers.h"
#include "model/Xbase.h"
#include "widgets/ProductInfo.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

// These three are shared by all main windows. The first window built creates the probe shell, and
// the first control desk pane to be shown measures and destroys it.
bool MainWindow::firstMainWindow = true;
Widget MainWindow::probeShell = nullptr;
// Zero means that no limit has been measured, and the shell's growth is then not cut by it.
int MainWindow::screenHeightLimit = 0;

namespace {

constexpr const char* kSource = "./nl_MainWindow";
constexpr int kLogoWidth = 72;
constexpr int kLogoHeight = 30;
// Eight pixels wider than the bitmap; the logo button takes the same eight off again for the frame
// around it.
constexpr int kLogoFrameWidth = 80;

// The logo: a double frame around three rising bars and a wave beneath them,
// drawn once into an XBM-ordered bitmap (least significant bit leftmost).
const char* logoBits() {
    // Each row takes 72 / 8 = 9 bytes, 270 bytes for the 30 rows. The array is static because the
    // drawing is done once and the pointer is handed out on every call.
    static char bits[(kLogoWidth + 7) / 8 * kLogoHeight] = {};
    static bool drawn = false;
    if (drawn) return bits;
    constexpr int stride = (kLogoWidth + 7) / 8;
    // Points outside the bitmap are ignored. The point x = 10, y = 1 lands in byte 1 * 9 + 1 = 10,
    // bit 2.
    auto set = [](int x, int y) {
        if (x >= 0 && x < kLogoWidth && y >= 0 && y < kLogoHeight)
            bits[y * stride + x / 8] = static_cast<char>(bits[y * stride + x / 8] | (1 << (x % 8)));
    };
    for (int x = 0; x < kLogoWidth; ++x) set(x, 0), set(x, kLogoHeight - 1), set(x, 2), set(x, kLogoHeight - 3);
    for (int y = 0; y < kLogoHeight; ++y) set(0, y), set(kLogoWidth - 1, y), set(2, y), set(kLogoWidth - 3, y);
    const int barHeights[3] = {6, 11, 16};
    // The bars share the bottom row 21 and differ in height. The first covers x 8 to 13 and y 16
    // to 21, the third x 26 to 31 and y 6 to 21.
    for (int b = 0; b < 3; ++b)
        for (int x = 8 + b * 9; x < 14 + b * 9; ++x)
            for (int y = 22 - barHeights[b]; y < 22; ++y) set(x, y);
    static const int wave[8] = {0, 1, 2, 2, 1, 0, -1, -1};
    // Dividing by 3 holds each height for up to three columns. At x = 38 the index is 12 % 8 = 4,
    // the wave value 1 and y 15, which sets rows 15, 16, 21 and 22: two strokes, each two pixels
    // thick.
    for (int x = 38; x < 66; ++x) {
        int y = 14 + wave[(x / 3) % 8];
        set(x, y), set(x, y + 1), set(x, y + 6), set(x, y + 7);
    }
    drawn = true;
    return bits;
}

// A missing widget counts as height 0, so callers can add up heights without testing for it.
Dimension heightOf(Widget w) {
    Dimension h = 0;
    if (w) XtVaGetValues(w, XmNheight, &h, nullptr);
    return h;
}

// Pixel sizes handed to Xt: never 0 (Xt refuses to realize such a widget)
// and never past a Dimension.
Dimension pixels(int value) { return static_cast<Dimension>(std::clamp(value, 1, 65535)); }

// How high the shell's window may be for its frame to end on the screen:
// the screen below the window's top, less what the window manager's frame
// adds under it. -1 when the window is not on the screen (not realized, or
// no frame to measure yet).
int roomOnScreen(Widget shell) {
    if (!shell || !XtIsRealized(shell)) return -1;
    Display* dpy = XtDisplay(shell);
    const Window root = RootWindowOfScreen(XtScreen(shell));
    XWindowAttributes client{};
    if (!XGetWindowAttributes(dpy, XtWindow(shell), &client) || client.map_state != IsViewable) return -1;
    int top = 0, left = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, XtWindow(shell), root, 0, 0, &left, &top, &child)) return -1;
    // The frame is the shell's ancestor that is a child of the root.
    Window w = XtWindow(shell), frame = w;
    // Climbs from the shell's window until the next parent is the root. Window managers may nest
    // several windows around a client, so one step up is not enough.
    for (;;) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &r, &parent, &children, &n)) return -1;
        // Xlib allocates the child list for the caller, who must free it on each round although
        // only the parent is wanted.
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        frame = w = parent;
    }
    int under = 0;
    // When the shell's window is itself a child of the root there is no frame around it, and
    // nothing is added below.
    if (frame != XtWindow(shell)) {
        XWindowAttributes f{};
        int fx = 0, fy = 0;
        if (!XGetWindowAttributes(dpy, frame, &f) || !XTranslateCoordinates(dpy, frame, root, 0, 0, &fx, &fy, &child))
            return -1;
        // With a borderless frame at y 100 and 430 high, and a client at y 125 and 400 high, the
        // frame ends at 530 and the client at 525, so 5 pixels lie under it. On a screen 1000 high
        // the room is 1000 - 125 - 5 = 870.
        under = std::max(0, fy + f.height + 2 * f.border_width - (top + client.height));
    }
    return HeightOfScreen(XtScreen(shell)) - top - under;
}

// The top-level shell: the widget without parent above w.
Widget topShellOf(Widget w) {
    while (w && XtParent(w)) w = XtParent(w);
    return w;
}

// Smallest pane height, derived from the scrolled box height: 20 gives 2 * 20 + 13 = 53. When the
// desk's strip is counted and configured, its height comes on top, so a strip of 30 gives 83.
int paneMinimumFor(const EuiResources* res, bool withDeskBox) {
    int minimum = 2 * static_cast<int>(res->scrolledBoxBoxHeight) + 13;
    if (withDeskBox && res->controlDeskHasBox) minimum += res->controlDeskBoxHeight;
    return minimum;
}

// A creation argument list built up one resource at a time.
class Args {
public:
    // Returns the object itself so that calls can be chained. The value is stored as it is, so
    // whatever a pointer refers to must live until the widget has been created.
    Args& set(const char* name, XtArgVal value) {
        // The array takes 20 resources and anything beyond that is not stored. The longest list
        // built here has 14.
        if (count_ < kMax) XtSetArg(args_[count_], const_cast<char*>(name), value), ++count_;
        return *this;
    }
    // All four edges on the form, offsets 0 but the bottom one.
    Args& onForm(int bottomOffset = 0) {
        return set(XmNtopAttachment, XmATTACH_FORM).set(XmNtopOffset, 0)
            .set(XmNleftAttachment, XmATTACH_FORM).set(XmNleftOffset, 0)
            .set(XmNrightAttachment, XmATTACH_FORM).set(XmNrightOffset, 0)
            .set(XmNbottomAttachment, XmATTACH_FORM).set(XmNbottomOffset, bottomOffset);
    }
    // The sunken frames of the message area.
    Args& sunken(Pixel background) {
        return set(XmNshadowType, XmSHADOW_IN).set(XmNmarginWidth, 2).set(XmNmarginHeight, 2)
            .set(XmNbackground, static_cast<XtArgVal>(background));
    }
    // Sizes pass through pixels, so a difference that comes out at zero or below still gives a
    // widget one pixel high or wide.
    Args& size(int width, int height) { return set(XmNwidth, pixels(width)).set(XmNheight, pixels(height)); }
    ArgList list() { return args_; }
    Cardinal count() const { return count_; }

private:
    static constexpr Cardinal kMax = 20;
    Arg args_[kMax];
    Cardinal count_ = 0;
};

// The line is the caller's __LINE__, handed on with the source name, so that the wrapper is told
// where the widget was asked for and not the line in here.
Widget create(const char* name, WidgetClass cls, Widget parent, Args& args, bool managed, int line) {
    if (managed)
        return wsCreateManagedWidget(kSource, line, "XtCreateManagedWidget", const_cast<char*>(name), cls, parent,
                                     args.list(), args.count());
    return wsCreateWidget(kSource, line, "XtCreateWidget", const_cast<char*>(name), cls, parent, args.list(),
                          args.count());
}

bool dropKindIsView(int kind) {
    return kind == kindViewArea || kind == kindViewStack || kind == kindViewChildren || kind == kindViewRoot;
}

}  // namespace

// On failure status holds the reason and widget_ stays null, because every refusal comes before
// the first widget is created. On success the window is registered as its parent's child and its
// widgets are managed.
MainWindow::MainWindow(ZrInterface* parent, MainWindowOptions opts, Cursor cursor, const char* name,
                       int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background background,
                       ColourCode colourCode, int* status)
    : Reparent(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode) {
    kind_ = kindMainWindow;
    widget_ = nullptr;
    workWidget_ = nullptr;
    // A window with neither pane is refused before the parent hears of it.
    if (!opts.hasViewArea && !opts.hasControlDesk) {
        *status = fwNoPane;
        return;
    }
    // Without a parent there is no work widget to build in.
    *status = parent ? parent->addChild(this) : fwInvalid;
    if (*status != fwDone) return;
    options = opts;
    EuiResources* res = getEuiResources();
    // The background name is converted as a colour further down, so a background of another kind,
    // such as a picture, is replaced by the configured colour. setBackground keeps its own copy,
    // which is why the temporary string can be deleted right after it.
    if (this->background.kind != 1) {
        char* colour = copyString(res->mainWindowColor ? res->mainWindowColor : "gray");
        Background replacement{colour, 1};
        setBackground(&replacement);
        deleteString(colour);
    }
    Widget parentWidget = parent->workWidget();
    // Needs options to be set already, since they decide which pane gets an extent.
    computePaneExtents(parentWidget);
    // Without a message area the height is 0 and the paned window reaches down to the form's
    // bottom.
    const int msgH = options.hasMessage ? res->mainWindowMessageHeight : 0;
    const char* bg = this->background.name;

    Dimension pw = 0, ph = 0;
    XtVaGetValues(parentWidget, XmNwidth, &pw, XmNheight, &ph, nullptr);
    const Pixel formBackground = XzrConvertColor(parentWidget, bg);
    Args outer;
    outer.onForm().set(XmNbackground, formBackground).size(pw, ph);
    // The tree is form, Motif main window, inner form, paned window and then the two pane forms.
    // All of these start unmanaged and are managed from the inside out at the end, so the layout
    // is worked out with the content present.
    widget_ = create("baseMainWindow", xmFormWidgetClass, parentWidget, outer, false, __LINE__);
    mainWindowPaned = create("mainWindowPaned", xmMainWindowWidgetClass, widget_, outer, false, __LINE__);
    Args work;
    work.set(XmNbackground, formBackground).size(pw, ph);
    Widget inner = create("baseMainWindow", xmFormWidgetClass, mainWindowPaned, work, false, __LINE__);
    Args paned;
    paned.onForm(msgH).set(XmNbackground, formBackground).set(XmNnavigationType, XmNONE).set(XmNtraversalOn, False);
    paned.size(pw, ph - msgH);
    panedWindow = create("panedWindow", xmPanedWindowWidgetClass, inner, paned, false, __LINE__);

    const Pixel paneBackground = XzrConvertColor(panedWindow, bg);
    struct Pane {
        const char* name;
        const WindowExtent& extent;
        bool withDeskBox;
        Widget* widget;
    } panes[] = {{"formVA", viewAreaExtent, false, &viewAreaPane},
                 {"formCD", controlDeskExtent, true, &controlDeskPane}};
    // Both pane forms are created even when only one part is wanted, so a control desk added later
    // finds its pane ready. The view pane is made first and comes out on top.
    for (const Pane& p : panes) {
        Args a;
        // An empty extent leaves the size to the paned window.
        if (p.extent.width > 0) a.set(XmNwidth, pixels(p.extent.width));
        if (p.extent.height > 0) a.set(XmNheight, pixels(p.extent.height));
        a.set(XmNbackground, paneBackground).set(XmNpaneMinimum, paneMinimumFor(res, p.withDeskBox));
        *p.widget = create(p.name, xmFormWidgetClass, panedWindow, a, false, __LINE__);
    }
    // The work widget is the desk's pane even while that pane is unmanaged; the message and sizing
    // code starts from it to find the shell.
    workWidget_ = controlDeskPane;

    if (options.hasMessage) createMessageArea(inner, msgH);
    if (options.hasMenu) {
        Args a;
        const char* colour = res->mainWindowMenuColor ? res->mainWindowMenuColor : "gray";
        a.set(XmNbackground, XzrConvertColor(panedWindow, colour));
        menuBar_ = wsXmCreateMenuBar(kSource, __LINE__, "XmCreateMenuBar", mainWindowPaned,
                                     const_cast<char*>("menuBar"), a.list(), a.count());
    }
    // The menu bar waits for the first submap (installMenuBar).
    XmMainWindowSetAreas(mainWindowPaned, nullptr, nullptr, nullptr, nullptr, inner);
    menuBarInstalled = false;

    // The message area was made managed; the pane of a missing part stays
    // unmanaged.
    if (options.hasControlDesk) XtManageChild(controlDeskPane);
    if (options.hasViewArea) XtManageChild(viewAreaPane);
    XtManageChild(panedWindow);
    XtManageChild(inner);
    // The Motif main window adopts a menu bar child as soon as it is made;
    // it stays unmanaged, out of the layout, until installMenuBar.
    XtManageChild(mainWindowPaned);
    XtManageChild(widget_);

    if (firstMainWindow) {
        Display* dpy = XtDisplay(parentWidget);
        Args a;
        // The probe starts as an icon and asks for the full height of the screen. The height its
        // window really has when it is measured later becomes the limit for growing.
        a.set(XmNiconic, True).size(50, DisplayHeight(dpy, DefaultScreen(dpy)));
        probeShell = wsAppCreateShell(kSource, __LINE__, "XtAppCreateShell", const_cast<char*>("dummyShell"),
                                      const_cast<char*>("dummyClass"), applicationShellWidgetClass, dpy, a.list(),
                                      a.count());
        XtRealizeWidget(probeShell);
        // The probe is no client a session should restart, so the command property goes, and the
        // window is withdrawn from the window manager's care.
        XDeleteProperty(dpy, XtWindow(probeShell), XA_WM_COMMAND);
        XWithdrawWindow(dpy, XtWindow(probeShell), DefaultScreen(dpy));
        XFlush(dpy);
        firstMainWindow = false;
    }
}

// A missing part keeps an empty extent, and the constructor then sets no size for its pane. With
// both parts present each gets half the height; the shift drops an odd pixel, so 601 gives 300 for
// each.
void MainWindow::computePaneExtents(Widget parentWidget) {
    viewAreaExtent = WindowExtent{};
    controlDeskExtent = WindowExtent{};
    WindowExtent extent{};
    getExtent(&extent, parentWidget);
    if (options.hasViewArea) viewAreaExtent = extent;
    if (options.hasControlDesk) controlDeskExtent = extent;
    if (options.hasViewArea && options.hasControlDesk) {
        viewAreaExtent.height >>= 1;
        controlDeskExtent.height >>= 1;
    }
}

void MainWindow::createMessageArea(Widget form, int msgH) {
    EuiResources* res = getEuiResources();
    Display* dpy = XtDisplay(form);
    const int screen = DefaultScreen(dpy);
    Pixel foreground = 0, background = 0;
    int depth = 0;
    XtVaGetValues(form, XmNforeground, &foreground, XmNbackground, &background, XmNdepth, &depth, nullptr);
    XColor red, exact;
    // The logo is red on white when red can be allocated, otherwise it takes the form's own
    // colours. The pixel is remembered together with a flag because the destructor has to free it,
    // and only if it was allocated.
    if (XAllocNamedColor(dpy, DefaultColormap(dpy, screen), "red", &red, &exact)) {
        foreground = red.pixel;
        background = WhitePixel(dpy, screen);
        logoColour = red.pixel;
        logoColourAllocated = true;
    }
    // The pixmap must have the form's depth to be usable as the button's background. It stays in
    // use as long as the button exists.
    logoPixmap = XCreatePixmapFromBitmapData(dpy, RootWindow(dpy, screen), const_cast<char*>(logoBits()),
                                             kLogoWidth, kLogoHeight, foreground, background,
                                             static_cast<unsigned>(depth));
    const Pixmap logo = logoPixmap ? logoPixmap : XmUNSPECIFIED_PIXMAP;
    auto colour = [&](const char* name) { return XzrConvertColor(form, name ? name : "gray"); };

    Args frame;
    // Opposite attachments with negative offsets measure from the bottom and right edges. In a
    // form 600 high, a message height of 40 puts the frame's top at 560, and its left edge lies 80
    // pixels from the right border.
    frame.set(XmNtopAttachment, XmATTACH_OPPOSITE_FORM).set(XmNtopOffset, -msgH);
    frame.set(XmNleftAttachment, XmATTACH_OPPOSITE_FORM).set(XmNleftOffset, -kLogoFrameWidth);
    frame.set(XmNrightAttachment, XmATTACH_FORM).set(XmNrightOffset, 0);
    frame.set(XmNbottomAttachment, XmATTACH_FORM).set(XmNbottomOffset, 0);
    frame.sunken(colour(res->mainWindowFrameColor)).size(kLogoFrameWidth, msgH);
    logoFrame = create("frameQuarel", xmFrameWidgetClass, form, frame, true, __LINE__);
    Args button;
    button.set(XmNlabelType, XmPIXMAP).set(XmNbackgroundPixmap, logo).set(XmNarmPixmap, logo);
    // Keeps the button from resizing itself to its label.
    button.set(XmNrecomputeSize, False).size(kLogoFrameWidth - 8, msgH - 8);
    logoButton = create("quarelWidget", xmPushButtonWidgetClass, logoFrame, button, true, __LINE__);

    Dimension formWidth = 0;
    XtVaGetValues(form, XmNwidth, &formWidth, nullptr);
    Args lines;
    lines.set(XmNtopAttachment, XmATTACH_OPPOSITE_FORM).set(XmNtopOffset, -msgH);
    lines.set(XmNleftAttachment, XmATTACH_FORM);
    // The lines end where the logo frame begins, so that frame has to be created first.
    lines.set(XmNrightAttachment, XmATTACH_WIDGET).set(XmNrightWidget, reinterpret_cast<XtArgVal>(logoFrame));
    lines.set(XmNbottomAttachment, XmATTACH_FORM).set(XmNbottomOffset, 0);
    lines.set(XmNbackground, colour("gray")).size(formWidth - kLogoFrameWidth, msgH);
    messageForm = create("messageForm", xmFormWidgetClass, form, lines, true, __LINE__);
    Dimension mw = 0, mh = 0;
    XtVaGetValues(messageForm, XmNwidth, &mw, XmNheight, &mh, nullptr);

    struct Line {
        const char* frameName;
        const char* labelName;
        int blanks;
        const char* colourName;
        XmFontList font;
        bool left;
        Widget* frame;
        Widget* label;
    } texts[2] = {
        {"frameStatus1", "status1", 37, res->mainWindowStatus1Color, res->statusLine1Font, true, &messageFrame1,
         &messageLabel1_},
        {"frameStatus2", "status2", 36, res->mainWindowStatus2Color, res->statusLine2Font, false, &messageFrame2,
         &messageLabel2_},
    };
    for (Line& line : texts) {
        // The left line ends, the right one starts, in the middle.
        Args a;
        a.set(XmNtopAttachment, XmATTACH_FORM).set(XmNtopOffset, 0);
        if (line.left) {
            a.set(XmNleftAttachment, XmATTACH_FORM).set(XmNleftOffset, 0);
            a.set(XmNrightAttachment, XmATTACH_POSITION).set(XmNrightPosition, 50);
        } else {
            a.set(XmNleftAttachment, XmATTACH_POSITION).set(XmNleftPosition, 50);
            a.set(XmNrightAttachment, XmATTACH_FORM).set(XmNrightOffset, 0);
        }
        a.set(XmNbottomAttachment, XmATTACH_FORM).set(XmNbottomOffset, 0);
        a.sunken(colour(res->mainWindowFrameColor)).size(mw / 2, mh);
        *line.frame = create(line.frameName, xmFrameWidgetClass, messageForm, a, true, __LINE__);
        Dimension fw = 0, fh = 0;
        XtVaGetValues(*line.frame, XmNwidth, &fw, XmNheight, &fh, nullptr);
        // The labels start with a run of blanks instead of an empty string. The label widget keeps
        // its own copy, so the string is freed once the widget exists.
        XmString blanks = XzrCreateString(std::string(static_cast<size_t>(line.blanks), ' ').c_str());
        Args l;
        l.set(XmNlabelString, reinterpret_cast<XtArgVal>(blanks)).set(XmNbackground, colour(line.colourName));
        if (line.font) l.set(XmNfontList, reinterpret_cast<XtArgVal>(line.font));
        l.set(XmNrecomputeSize, False).size(fw - 8, fh - 8);
        *line.label = create(line.labelName, xmLabelWidgetClass, *line.frame, l, true, __LINE__);
        XmStringFree(blanks);
    }
    XtAddCallback(logoButton, XmNactivateCallback, logoCallbackFunction, this);
}

// Deletes the window's own view area and control desk first, while the panes they sit in still
// exist, then the widget tree, and last the X resources the logo used.
MainWindow::~MainWindow() {
    // From here on removeChild reports success whatever the base class returns, so children
    // leaving during the teardown see no error.
    destroying = true;
    // The panes' windows leave the child list in their destructors; a copy
    // keeps the walk independent of that.
    std::vector<ZrInterface*> owned;
    if (children_) {
        ObjectLstIter it(children_);
        while (auto* child = static_cast<ZrInterface*>(it++)) {
            const int k = child->kind();
            if (k == kindViewArea || k == kindControlDesk) owned.push_back(child);
        }
    }
    for (ZrInterface* child : owned) {
        // Deleting one child may already have taken another off the list, so each is looked up
        // again before it is touched.
        if (!children_->isIn(child)) continue;
        delete child;
        children_->remove(child);
    }
    if (widget_) {
        // Fetched while the widget is still valid; the display is needed after the destruction for
        // the sync and for freeing the pixmap.
        Display* dpy = XtDisplay(widget_);
        if (!XzrIsBeingDestroyed(widget_)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", widget_);
        XSync(dpy, False);
        // The logo pixmap and its colour belong to this window alone.
        if (logoPixmap) XFreePixmap(dpy, logoPixmap);
        if (logoColourAllocated) {
            XFreeColors(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &logoColour, 1, 0);
        }
        widget_ = nullptr;
    }
    if (_displayShellPtr) _displayShellPtr->replaceProcessMainWindow(this, nullptr);
}

int MainWindow::drag(WindowPosition*) { return fwDone; }

// Decides by the kind of the dropped object. A control desk, a tool or an application shell is
// attached to this window, an application cache goes to the desk, and view kinds go to the child
// under the pointer. Other kinds are not accepted.
int MainWindow::acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) {
    if (!source) return fwDropNotAccepted;
    const int k = source->kind();
    if (k == kindControlDesk) {
        // A window holds one control desk, so a second one is refused before it is attached.
        if (findControlDesk()) return fwRefused;
        WindowGeometry g{};
        source->getDefaultGeometry(&g);
        return source->attach(this, g);
    }
    if (k == kindTool || k == kindApplCache || k == kindApplShell) {
        ControlDesk* desk = findControlDesk();
        if (!desk) {
            // Tools and applications need a desk. If there is none it is created first, and a
            // failure there ends the drop with its own code. The desk is then looked up again,
            // because the call returns only a status.
            if (!_displayShellPtr) return fwRefused;
            const int rc = _displayShellPtr->createControlDesk(this, nullptr);
            if (rc != fwDone) return rc;
            desk = findControlDesk();
        }
        if (desk && !desk->hasApplications()) desk->setMenuSensitive(false);
        if (k == kindTool) {
            WindowGeometry g{};
            source->getDefaultGeometry(&g);
            return source->attach(this, g);
        }
        if (k == kindApplShell) return source->attach(this, WindowGeometry{100, 100, 100});
        if (!desk) return fwRefused;
        return desk->acceptDrop(where, dropWindow, source);
    }
    if (!dropKindIsView(k)) return fwDropNotAccepted;
    // Without a position or children there is no target, and the drop ends quietly as done.
    if (!where || !children_) return fwDone;
    ObjectLstIter it(children_);
    while (auto* child = static_cast<ZrInterface*>(it++)) {
        Widget cw = child->widget();
        if (!cw) continue;
        WindowExtent e{};
        child->getExtent(&e, cw);
        // The child's rectangle on the screen: its widget's origin in root
        // coordinates and its extent.
        Position rx = 0, ry = 0;
        XtTranslateCoords(cw, 0, 0, &rx, &ry);
        // The comparison is strict, so the edges do not count: a child at x 100 with width 200 is
        // hit from 101 to 299. The first child that contains the point takes the drop.
        if (rx < where->x && where->x < rx + e.width && ry < where->y && where->y < ry + e.height)
            return child->acceptDrop(where, dropWindow, source);
    }
    return fwDone;
}

// Only a view area and a control desk can be children, one of each. That lets the find methods
// stop at the first match and cast it by its kind.
int MainWindow::addChild(ZrInterface* child) {
    if (!child) return fwInvalid;
    const int k = child->kind();
    if (k != kindViewArea && k != kindControlDesk) return fwInvalid;
    if (findChildOfKind(k)) return fwAlreadyHeld;
    return Relative::addChild(child);
}

int MainWindow::kind() { return kindMainWindow; }

void MainWindow::setVisible(bool visible) {
    if (parent_) parent_->setVisible(visible);
}

void MainWindow::raise() {
    if (parent_) parent_->raise();
}

int MainWindow::removeChild(ZrInterface* child) {
    if (!children_ || !children_->isIn(child)) return fwNotInList;
    const int rc = Relative::removeChild(child);
    return destroying ? fwDone : rc;
}

ZrInterface* MainWindow::findChildOfKind(int k) {
    if (!children_) return nullptr;
    ObjectLstIter it(children_);
    while (auto* child = static_cast<ZrInterface*>(it++))
        if (child->kind() == k) return child;
    return nullptr;
}

ViewArea* MainWindow::findViewArea() { return static_cast<ViewArea*>(findChildOfKind(kindViewArea)); }

ControlDesk* MainWindow::findControlDesk() { return static_cast<ControlDesk*>(findChildOfKind(kindControlDesk)); }

// Follows the chain from window to view area to current node, and a missing link gives null. It is
// static, so the caller may pass a null window.
Main_win* MainWindow::activeMainWin(MainWindow* mainWindow) {
    if (!mainWindow) return nullptr;
    ViewArea* area = mainWindow->findViewArea();
    if (!area) return nullptr;
    ViewNode* node = area->currentNode();
    return node ? node->mainWin() : nullptr;
}

// The pane is returned whether or not it is managed; null comes back for other kinds, or while the
// pane has not been created.
Widget MainWindow::paneForKind(int k) {
    if (k == kindViewArea) return viewAreaPane;
    if (k == kindControlDesk) return controlDeskPane;
    return nullptr;
}

namespace {

void setMessage(Widget label, const char* text) {
    if (!label || !text) return;
    XmString s = XzrCreateString(text);
    // Empty text leaves the label as it stands, so an empty message does not clear the line.
    if (XmStringEmpty(s)) {
        XmStringFree(s);
        return;
    }
    XtVaSetValues(label, XmNlabelString, s, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
}

}  // namespace

void MainWindow::setLeftMessage(const char* text) {
    // Remembers only text that setMessage would show, so the stored message stays in step with the
    // label when null or empty text comes in.
    if (text != nullptr && *text != '\0') leftMessage_ = text;
    setMessage(messageLabel1_, text);
}

// Calls may be nested, and only the outermost saves the message. With "Ready" on the line, begin A
// and begin B save "Ready" once; the first endProgress only lowers the depth from 2 to 1, and the
// second restores "Ready".
void MainWindow::beginProgress(const char* text) {
    if (progressDepth_++ == 0) messageBeforeProgress_ = leftMessage_;
    setLeftMessage(text);
    Widget shell = topShellOf(workWidget_);
    if (!shell || !XtIsRealized(shell)) return;
    // Created once at first use and then shared by all main windows.
    static Cursor watch = 0;
    if (watch == 0) watch = XCreateFontCursor(XtDisplay(shell), XC_watch);
    XDefineCursor(XtDisplay(shell), XtWindow(shell), watch);
    // The operation holds the event loop: the line is drawn now or never.
    XmUpdateDisplay(shell);
    XFlush(XtDisplay(shell));
}

void MainWindow::endProgress() {
    // A surplus call is ignored, so the depth cannot fall below zero.
    if (progressDepth_ == 0 || --progressDepth_ > 0) return;
    setLeftMessage(messageBeforeProgress_.c_str());
    Widget shell = topShellOf(workWidget_);
    if (!shell || !XtIsRealized(shell)) return;
    XUndefineCursor(XtDisplay(shell), XtWindow(shell));
    XFlush(XtDisplay(shell));
}

void MainWindow::setRightMessage(const char* text) {
    if (text != nullptr && *text != '\0') rightMessage_ = text;
    setMessage(messageLabel2_, text);
}

void MainWindow::showMessagesOf(const MainWindow& other) {
    // While the other window reports progress, its line holds a passing text; the message saved
    // before that is taken over instead.
    setLeftMessage((other.progressDepth_ > 0 ? other.messageBeforeProgress_ : other.leftMessage_).c_str());
    setRightMessage(other.rightMessage_.c_str());
}

void MainWindow::installMenuBar() {
    // The work is done once. A call before the main window widget exists does not set the flag, so
    // a later call can still install the bar.
    if (menuBarInstalled || !mainWindowPaned) return;
    if (menuBar_) {
        XtVaSetValues(mainWindowPaned, XmNmenuBar, menuBar_, nullptr);
        XtManageChild(menuBar_);
    }
    menuBarInstalled = true;
    // One pixel up and back makes the shell lay out again with the bar.
    Widget shell = topShellOf(workWidget_);
    if (!shell || !XtIsRealized(shell)) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes)) return;
    XtVaSetValues(shell, XmNheight, pixels(attributes.height + 1), nullptr);
    XtVaSetValues(shell, XmNheight, pixels(attributes.height), nullptr);
}

// Shows or hides the desk's pane and adjusts the shell's height to match. Nothing happens when the
// pane is already in the wanted state, so repeated calls cannot grow or shrink the window twice.
void MainWindow::showControlDeskPane(bool show) {
    if (!controlDeskPane || !panedWindow) return;
    if ((XtIsManaged(controlDeskPane) != 0) == show) return;
    Widget shell = topShellOf(workWidget_);
    const Dimension H = heightOf(shell);
    Dimension S = 0, M = 0;
    XtVaGetValues(panedWindow, XmNspacing, &S, XmNmarginHeight, &M, nullptr);
    // Holds the paned window's own layout back while the shell changes its height. Each way out
    // below switches it on again.
    XtVaSetValues(panedWindow, XmNrefigureMode, False, nullptr);
    if (!show) {
        int height = static_cast<int>(H) - S - M - heightOf(controlDeskPane);
        // The window the pane grew is given back its own height, unless
        // the operator has sized it since.
        if (heightBeforeDesk_ > 0 && H == grownForDesk_) height = heightBeforeDesk_;
        heightBeforeDesk_ = grownForDesk_ = 0;
        XtVaSetValues(shell, XmNheight, pixels(height), nullptr);
        XtVaSetValues(panedWindow, XmNrefigureMode, True, nullptr);
        XtUnmanageChild(controlDeskPane);
        return;
    }
    // Done once per process: the probe's height is kept for all windows and the shell is
    // destroyed. If the probe cannot be measured, the limit stays 0 and does not apply.
    if (probeShell) {
        XWindowAttributes attributes;
        if (XtIsRealized(probeShell) && XGetWindowAttributes(XtDisplay(probeShell), XtWindow(probeShell), &attributes))
            screenHeightLimit = attributes.height;
        wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", probeShell);
        probeShell = nullptr;
    }
    // Adds the view pane's height again for the desk. A shell of 500 with spacing 8 and a view
    // pane of 400 asks for 908, and a limit of 864 cuts that to 864.
    int height = static_cast<int>(S) + H + heightOf(viewAreaPane);
    if (screenHeightLimit > 0 && height > screenHeightLimit) height = screenHeightLimit;
    // A window lower on the screen grows only as far as the screen goes,
    // its frame with it: never past the screen's bottom.
    const int room = roomOnScreen(shell);
    // With room for 700 the height becomes 700. With room for only 450 it stays at the present
    // 500, because showing a pane must not shrink the window.
    if (room > 0 && height > room) height = std::max(room, static_cast<int>(H));
    heightBeforeDesk_ = H;
    XtVaSetValues(shell, XmNheight, pixels(height), nullptr);
    XtVaSetValues(panedWindow, XmNrefigureMode, True, nullptr);
    // Reads back the height the shell really got, which may differ from the one asked for; hiding
    // compares against this value.
    grownForDesk_ = heightOf(shell);
    if (heightOf(shell) == H) {
        // The shell cannot grow: the pane is squeezed in until the paned
        // window's next structure change.
        XtVaSetValues(controlDeskPane, XmNpaneMinimum, 1, nullptr);
        Display* dpy = XtDisplay(panedWindow);
        XFlush(dpy);
        XSync(dpy, False);
        // The handler stays for one event only: resizeCheck removes itself and raises the pane's
        // minimum again.
        XtAddEventHandler(panedWindow, StructureNotifyMask, False, resizeCheck, this);
    }
    XtManageChild(controlDeskPane);
}

// Shares the paned window's height equally between the two panes, and does nothing unless both a
// control desk and a view area exist.
void MainWindow::balancePanes() {
    if (!panedWindow) return;
    Dimension S = 0;
    XtVaGetValues(panedWindow, XmNspacing, &S, nullptr);
    if (!findControlDesk() || !findViewArea()) return;
    XtVaSetValues(panedWindow, XmNrefigureMode, False, nullptr);
    // A height of 608 with spacing 8 gives (608 - 8) / 2 = 300 for each pane, and the desk then
    // starts at 8 + 300 + 2 = 310. The clamp keeps a window lower than its spacing from giving a
    // negative half.
    const int half = std::max(0, static_cast<int>(heightOf(panedWindow)) - S) >> 1;
    XtUnmanageChild(viewAreaPane);
    XtVaSetValues(viewAreaPane, XmNheight, pixels(half), nullptr);
    XtManageChild(viewAreaPane);
    XtVaSetValues(controlDeskPane, XmNy, static_cast<Position>(S + half + 2), XmNheight, pixels(half), nullptr);
    XtManageChild(controlDeskPane);
    // Layout was held back during the changes, so the paned window arranges both panes in one go.
    XtVaSetValues(panedWindow, XmNrefigureMode, True, nullptr);
}

void resizeCheck(Widget w, XtPointer clientData, XEvent*, Boolean*) {
    auto* mainWindow = static_cast<MainWindow*>(clientData);
    // Removed before anything else, with the same mask and client data as at registration, since
    // Xt finds a handler by them.
    XtRemoveEventHandler(w, StructureNotifyMask, False, resizeCheck, clientData);
    // The main window may have been deleted between registering the handler and this event, so the
    // pointer is checked before it is used.
    if (!ZrInterface::isLive(mainWindow)) return;
    Widget pane = mainWindow->paneForKind(kindControlDesk);
    EuiResources* res = getEuiResources();
    if (pane && res) XtVaSetValues(pane, XmNpaneMinimum, paneMinimumFor(res, false), nullptr);
}

void logoCallbackFunction(Widget w, XtPointer, XtPointer) {
    // Each press makes a new dialog shell as a child of the logo button, and the product
    // information window is built inside it before it is realized.
    Widget dialog = wsXmCreateDialogShell(kSource, __LINE__, "XmCreateDialogShell", w,
                                          const_cast<char*>("quarelLogoDialog"), nullptr, 0);
    createProductInfoWindow(dialog, "quarelLogoDialog", nullptr);
    XtRealizeWidget(dialog);
}
