#include "widgets/ProductInfo.h"

#include <X11/xpm.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CreateArgs.h"
#include "classes/Catalog.h"
#include "widgets/Create.h"
#include "widgets/WidgetShield.h"

Pixmap dvexLogo = 0;
// Filled in by loadLogoPixmaps as a side effect, whereas the logo is its return value. It is 0 if
// the picture could not be made.
Pixmap teamPixmap = 0;
XtIntervalId timerId = 0;
// Null can also be a real owner, since a window made without a name has a null shell. Whether a
// timer is pending is therefore told by timerId alone.
Widget widgetThatOwnsTimer = nullptr;

namespace {

const char kFile[] = "ProductInfo.cpp";
const char kColorsFile[] = "/usr/QZ/tmp/colors";

#ifndef QZ_STATION_VERSION
#define QZ_STATION_VERSION "unknown"
#endif

const char kNotice1[] =
    "QZ network map, release " QZ_STATION_VERSION ".\n"
    "Copyright (c) QZ. All rights reserved.";
const char kNotice2[] =
    "\nThis program is protected by copyright law and international treaties. "
    "Copying or distributing it, or any part of it, without permission is not allowed.";
const char kNotice3[] =
    "Restricted rights: use, duplication or disclosure by a government is subject to the "
    "restrictions of the licence under which the program was supplied.";

// The closing time of the window, shortened by tests through the resource.
struct Settings {
    int closeAfterMs;
};

// XtRImmediate means the default is the number itself: 20000 ms, or 20 seconds, when the resource
// is not set.
XtResource kSettingResources[] = {
    {const_cast<char*>("productInfoCloseTime"), const_cast<char*>("ProductInfoCloseTime"), XtRInt, sizeof(int),
     XtOffsetOf(Settings, closeAfterMs), XtRImmediate, reinterpret_cast<XtPointer>(20000)},
};

// ---- the two pictures, drawn here as XPM data ----------------------------------

// One character per pixel, 16 colours; the first is the widget's background.
const char* const kColours[16] = {
    "  s background c #bebebe", ". c #0b1f4b", "X c #15306e", "o c #1f4291", "O c #2955b4", "+ c #3367d6",
    "@ c #5584e0", "# c #7ba2ea", "$ c #a3c0f2", "% c #d0e0fa", "& c #ffffff", "* c #c0392b",
    "= c #e67e22", "- c #f1c40f", "; c #27ae60", ": c #000000"};
// Must stay in step with kColours: the character at index k is the one that entry k of kColours
// defines.
const char kChars[] = " .XoO+@#$%&*=-;:";

// A framed field with a ringed emblem and banded stripes: the logo; the
// second picture is a grid of coloured cells.
std::vector<std::string> drawPicture(int width, int height, bool second) {
    std::vector<std::string> rows;
    // XPM wants this order: a header with width, height, number of colours and characters per
    // pixel, then the colour lines, then one string per row. A height of 179 gives 1 + 16 + 179 =
    // 196 strings.
    rows.push_back(std::to_string(width) + " " + std::to_string(height) + " 16 1");
    for (const char* c : kColours) rows.emplace_back(c);
    const int cx = height / 2 + 20, cy = height / 2;
    for (int y = 0; y < height; ++y) {
        std::string row(static_cast<size_t>(width), ' ');
        for (int x = 0; x < width; ++x) {
            int k = 0;
            bool border = x < 4 || y < 4 || x >= width - 4 || y >= height - 4;
            if (border) {
                k = 1;
            } else if (second) {
                // Cells of 40 by 40 pixels, coloured along diagonals with indexes 2 to 14. At x =
                // 100, y = 50 the sum is 2 + 1 = 3, so k is 5.
                k = 2 + ((x / 40 + y / 40) % 13);
            } else {
                int dx = x - cx, dy = y - cy;
                int d2 = dx * dx + dy * dy;
                // For the logo's height of 179 this gives a radius of 73 around the centre (109,
                // 89).
                int r = height / 2 - 16;
                if (d2 < r * r) {
                    // d2 is below r * r here, so the quotient runs from 0 to 7 and k from 2 at the
                    // centre to 9 at the rim. The bands have about equal areas, so they get
                    // thinner outwards.
                    k = 2 + (d2 * 8) / (r * r);
                    // A white bar across the middle of the emblem, painted over the rings.
                    if (dx > -r / 3 && dx < r / 3 && dy > -6 && dy < 6) k = 10;
                } else if (x > cx + r + 20 && x < width - 20 && (y / 12) % 2 == 0 && y > 30 && y < height - 30) {
                    // A stripe is 12 rows high with a gap of 12, so one block of 24 rows holds a
                    // single colour. Rows 48 to 59 give 11 + 2 = 13, and rows 96 to 107 start
                    // again at 11.
                    k = 11 + (y / 24) % 4;
                }
            }
            row[static_cast<size_t>(x)] = kChars[k];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The line pointers borrow from data, which must outlive the call. Xpm takes non-const pointers,
// hence the casts.
Pixmap makePixmap(Widget widget, const std::vector<std::string>& data, XpmAttributes* attributes) {
    std::vector<char*> lines;
    for (const std::string& s : data) lines.push_back(const_cast<char*>(s.c_str()));
    Pixmap pixmap = 0;
    int rc = XpmCreatePixmapFromData(XtDisplay(widget), RootWindowOfScreen(XtScreen(widget)), lines.data(), &pixmap,
                                     nullptr, attributes);
    // Xpm reports failures as negative codes. A positive code means a colour was not matched as
    // asked, but the pixmap exists, so it is kept.
    return rc >= 0 ? pixmap : 0;
}

// ---- closing -----------------------------------------------------------------

// The shell a window closes (null: closing ends the program).
void closeWindow(Widget shell, bool byTimeout) {
    // A timeout that has fired is already gone from Xt, so its id is only forgotten, not removed.
    if (byTimeout) {
        if (widgetThatOwnsTimer == shell) {
            timerId = 0;
            widgetThatOwnsTimer = nullptr;
        }
    } else if (timerId && widgetThatOwnsTimer == shell) {
        // Without this the timer would fire later with a shell that has been destroyed. A timer
        // owned by another window is left running.
        XtRemoveTimeOut(timerId);
        timerId = 0;
        widgetThatOwnsTimer = nullptr;
    }
    if (!shell) exit(0);
    wsDestroyWidget(kFile, __LINE__, "XtDestroyWidget", shell);
}

void okPressed(Widget, XtPointer client, XtPointer) { closeWindow(static_cast<Widget>(client), false); }

// Does the closing itself, because the shell is set to XmDO_NOTHING and Motif would otherwise
// leave the window open.
void windowManagerClose(Widget, XtPointer client, XtPointer) { closeWindow(static_cast<Widget>(client), false); }

void timedOut(XtPointer client, XtIntervalId*) { closeWindow(static_cast<Widget>(client), true); }

void keyPressed(Widget w, XtPointer client, XEvent*, Boolean*) {
    // Taken off first, so that a second key press arriving before the widget is gone does not
    // close the window again. Removal matches on both procedure and client data, so client must be
    // the value it was added with.
    XtRemoveEventHandler(w, KeyPressMask, False, keyPressed, client);
    closeWindow(static_cast<Widget>(client), false);
}

}  // namespace

// Makes both pictures, returning the logo and storing the other in teamPixmap. The widget supplies
// the background, depth and colormap, so its background must be set before the call.
Pixmap loadLogoPixmaps(Widget widget, Dimension* width, Dimension* height) {
    Pixel background = 0;
    Cardinal depth = 0;
    Colormap colormap = 0;
    XtVaGetValues(widget, XtNbackground, &background, XtNdepth, &depth, XtNcolormap, &colormap, nullptr);
    // Replaces the colour that the XPM data names "background", so that pixels of index 0 would
    // blend into the widget.
    XpmColorSymbol symbol = {const_cast<char*>("background"), nullptr, background};
    XpmAttributes attributes{};
    attributes.visual = DefaultVisualOfScreen(XtScreen(widget));
    attributes.colormap = colormap;
    attributes.depth = depth;
    attributes.colorsymbols = &symbol;
    attributes.numsymbols = 1;
    attributes.exactColors = False;
    // With exact colours off, a full colormap makes Xpm settle for a colour already there within
    // this wide distance instead of giving up.
    attributes.closeness = 64000;
    attributes.valuemask = XpmVisual | XpmColormap | XpmDepth | XpmColorSymbols | XpmExactColors | XpmCloseness;
    Pixmap logo = makePixmap(widget, drawPicture(479, 179, false), &attributes);
    // Read now, because loading the second picture overwrites these fields.
    unsigned int w = attributes.width, h = attributes.height;
    XpmFreeAttributes(&attributes);
    teamPixmap = makePixmap(widget, drawPicture(479, 215, true), &attributes);
    // The second picture is 479 by 215 against the logo's 479 by 179, so its size covers both. If
    // it fails, the logo's size stands.
    if (teamPixmap) {
        w = attributes.width;
        h = attributes.height;
    }
    XpmFreeAttributes(&attributes);
    // Big enough for either picture.
    if (width) *width = static_cast<Dimension>(w);
    if (height) *height = static_cast<Dimension>(h);
    return logo;
}

// Builds the window's contents inside parentShell and returns the managed form; popping up the
// shell is left to the caller. The logo widget is handed back through label if that is not null.
Widget createProductInfoWindow(Widget parentShell, const char* name, Widget* label) {
    const char* text1 = catalogMessage(1, 39, kNotice1);
    const char* text2 = catalogMessage(1, 40, kNotice2);
    const char* text3 = catalogMessage(1, 41, kNotice3);
    // The name only decides how closing works: null leaves shell null, and closeWindow then calls
    // exit(0) instead of destroying parentShell.
    Widget shell = name ? parentShell : nullptr;
    Screen* screen = XtScreen(parentShell);
    Display* dpy = XtDisplay(parentShell);

    bool haveGray = false;
    XColor gray, exact;
    if (XAllocNamedColor(dpy, DefaultColormapOfScreen(screen), "gray", &gray, &exact)) {
        haveGray = true;
        // Has to happen before the pictures are loaded, since they take their background from this
        // shell.
        XtVaSetValues(parentShell, XtNbackground, gray.pixel, nullptr);
    }
    Dimension w = 0, h = 0;
    dvexLogo = loadLogoPixmaps(parentShell, &w, &h);

    if (shell) {
        // The size leaves room around the larger picture: 479 + 56 = 535 wide and 215 + 200 = 415
        // high. XmDO_NOTHING leaves the window manager's close request to the callback added at
        // the end.
        XtVaSetValues(shell, XmNallowShellResize, True, XmNtitle, catalogMessage(1, 31, "COPYRIGHT INFORMATION"),
                      XmNdeleteResponse, XmDO_NOTHING, XmNwidth, w + 56, XmNheight, h + 200, nullptr);
    }

    if (haveGray) wlib::queueArg(XmNbackground, gray.pixel);
    Widget form = CreateForm(parentShell, "copyrightForm");

    if (haveGray) wlib::queueArg(XmNbackground, gray.pixel);
    wlib::queueArg(XmNlabelType, XmPIXMAP);
    wlib::queueArg(XmNlabelPixmap, dvexLogo ? dvexLogo : XmUNSPECIFIED_PIXMAP);
    wlib::queueArg(XmNwidth, w);
    wlib::queueArg(XmNheight, h);
    wlib::queueArg(XmNalignment, XmALIGNMENT_CENTER);
    wlib::queueArg(XmNtopAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNtopOffset, 20);
    wlib::queueArg(XmNleftAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNleftOffset, 20);
    wlib::queueArg(XmNrightAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNrightOffset, 20);
    // Keeps the label at the size reserved for the larger picture when the pixmap is swapped
    // later.
    wlib::queueArg(XmNrecomputeSize, False);
    Widget logo = CreateLabel(form, "dvexlogo", nullptr, 0);
    // A picture needs none of a label's actions, and its middle-button drag
    // would take the release the hidden handler counts.
    XtUninstallTranslations(logo);
    XtAddEventHandler(logo, ButtonReleaseMask, False, hiddenZRPopupHandler, nullptr);
    XtManageChild(logo);
    XtManageChild(form);
    if (label) *label = logo;

    if (haveGray) wlib::queueArg(XmNbackground, gray.pixel);
    wlib::queueArg(XmNheight, 30);
    wlib::queueArg(XmNleftAttachment, XmATTACH_POSITION);
    // On the form's default base of 100 this centres the button in a tenth of the width.
    wlib::queueArg(XmNleftPosition, 45);
    wlib::queueArg(XmNrightAttachment, XmATTACH_POSITION);
    wlib::queueArg(XmNrightPosition, 55);
    wlib::queueArg(XmNbottomAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNbottomOffset, 10);
    wlib::queueArg(XmNtopOffset, 10);
    wlib::queueArg(XmNshowAsDefault, 1);
    // Created before the text box, because the box's bottom is attached to it.
    Widget ok = CreatePushButton(form, catalogMessage(1, 22, "OK"), "okButton", okPressed, shell, 0);

    Pixel foreground = BlackPixelOfScreen(screen);
    XColor black;
    if (XAllocNamedColor(dpy, DefaultColormapOfScreen(screen), "black", &black, &exact))
        foreground = black.pixel;
    else if (haveGray)
        foreground = gray.pixel;
    // The box takes up the space between logo and button, so both must exist by now.
    wlib::queueArg(XmNtopAttachment, XmATTACH_WIDGET);
    wlib::queueArg(XmNtopWidget, reinterpret_cast<XtArgVal>(logo));
    wlib::queueArg(XmNtopOffset, 20);
    wlib::queueArg(XmNleftAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNleftOffset, 40);
    wlib::queueArg(XmNrightAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNrightOffset, 40);
    wlib::queueArg(XmNbottomAttachment, XmATTACH_WIDGET);
    wlib::queueArg(XmNbottomWidget, reinterpret_cast<XtArgVal>(ok));
    wlib::queueArg(XmNbottomOffset, 10);
    wlib::queueArg(XmNeditable, False);
    wlib::queueArg(XmNheight, 80);
    wlib::queueArg(XmNbackground, WhitePixelOfScreen(screen));
    wlib::queueArg(XmNforeground, foreground);
    // CreateScrolledText adds the multi-line mode itself.
    Widget box = CreateScrolledText(form, "copyrightbox");
    XmTextSetString(box, const_cast<char*>(text1));
    // Each part is inserted at the current end, so the position is asked for afresh every time.
    XmTextInsert(box, XmTextGetLastPosition(box), const_cast<char*>(text2));
    XmTextInsert(box, XmTextGetLastPosition(box), const_cast<char*>("\n\n"));
    XmTextInsert(box, XmTextGetLastPosition(box), const_cast<char*>(text3));
    XtManageChild(box);

    XtAddEventHandler(ok, KeyPressMask, False, keyPressed, shell);

    // While another window's timer is pending, this window gets none and stays until it is closed
    // by hand.
    if (!timerId) {
        Settings settings{20000};
        XtGetApplicationResources(parentShell, &settings, kSettingResources, XtNumber(kSettingResources), nullptr, 0);
        // A setting of zero or less becomes 1 ms; a negative number cast to unsigned long would
        // otherwise be an enormous delay.
        timerId = XtAppAddTimeOut(XtWidgetToApplicationContext(parentShell),
                                  static_cast<unsigned long>(settings.closeAfterMs > 0 ? settings.closeAfterMs : 1),
                                  timedOut, shell);
        widgetThatOwnsTimer = shell;
    }
    XtManageChild(ok);

    if (shell) {
        Atom protocols = XmInternAtom(dpy, const_cast<char*>("WM_PROTOCOLS"), False);
        Atom deleteWindow = XmInternAtom(dpy, const_cast<char*>("WM_DELETE_WINDOW"), False);
        XmAddProtocolCallback(shell, protocols, deleteWindow, windowManagerClose, shell);
    }
    return form;
}

// Swaps the picture once releases of all three buttons have been seen, in any order and not
// necessarily together. The flags are static, so they are shared by all logo widgets and last from
// one window to the next.
void hiddenZRPopupHandler(Widget widget, XtPointer, XEvent* event, Boolean*) {
    static bool seen1 = false, seen2 = false, seen3 = false;
    static bool showSecondNext = true;
    static Pixmap shown = XmUNSPECIFIED_PIXMAP;
    if (!event || event->type != ButtonRelease) return;
    // On a release, X reports the buttons held just before the event, so the mask includes the one
    // being let go. Pressing and releasing buttons 1, 2 and 3 in turn therefore sets all flags at
    // the third release.
    unsigned int state = event->xbutton.state;
    if (state & Button1Mask) seen1 = true;
    if (state & Button2Mask) seen2 = true;
    if (state & Button3Mask) seen3 = true;
    if (!(seen1 && seen2 && seen3)) return;
    if (showSecondNext) {
        if (teamPixmap) shown = teamPixmap;
        showSecondNext = false;
    } else {
        shown = dvexLogo;
        showSecondNext = true;
    }
    XtVaSetValues(widget, XmNlabelPixmap, shown, nullptr);
    // Starts the count afresh, so the next swap again needs all three buttons.
    seen1 = seen2 = seen3 = false;
}

// Allocates the colours listed in a file, and does nothing if the file cannot be opened. The cells
// are not freed here, so they stay taken for this display connection and later requests for the
// same colours can share them.
void reserveColors(Widget widget) {
    FILE* f = fopen(kColorsFile, "r");
    if (!f) return;
    Display* dpy = XtDisplay(widget);
    Colormap colormap = DefaultColormapOfScreen(XtScreen(widget));
    char word[256];
    int failures = 0;
    // Reads words separated by white space, so a colour name containing a space would be split.
    // The width 255 leaves room for the terminator in word.
    while (fscanf(f, "%255s", word) == 1) {
        XColor colour;
        // A word that is not a colour ends the whole reading; colours listed after it are not
        // reserved.
        if (!XParseColor(dpy, colormap, word, &colour)) break;
        if (XAllocColor(dpy, colormap, &colour)) continue;
        ++failures;
        // Reports every failure as it happens, with the running total from the second on: the
        // third prints 3. The text of message 38 serves as the format, so a translation must keep
        // its single %d.
        if (failures == 1)
            fputs(catalogMessage(1, 37,
                                 "\nqzw:  Couldn't allocate a color\nYou may want to close some of the other "
                                 "applications \nrunning and restart the QZ map\n"),
                  stderr);
        else
            fprintf(stderr,
                    catalogMessage(1, 38,
                                   "\nqzw:  Couldn't allocate %d colors\nYou may want to close some of the other "
                                   "applications \nrunning and restart the QZ map\n"),
                    failures);
    }
    fclose(f);
}
