// The operator's hands on the map program's X server: the pointer and the
// keyboard driven through XTest, aimed at the program's widgets by their
// names as the widget probe reads them back. Everything here is what a
// person at the station does: click a button, type into a field, pull down
// a menu and choose an entry, drag a palette type onto a submap, answer a
// message box. Nothing reaches the program but its X input and the probe's
// reads of its widget tree.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "station/widget_probe.h"

namespace qzwstation {

struct Point {
    int x = -1, y = -1;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

Point centreOf(const RemoteWidget& w);

bool isButtonClass(const std::string& widgetClass);

// Returns once a click given by any hand (XTest, xdotool) has been passed
// on to the program by the window manager, so the next input cannot overtake
// it; at once on a server without one.
void waitClickPassedOn(Display* dpy);

// The program's name for a menu-bar entry's cascade button and for an item of
// a pulldown pane, made from their labels the way the program makes them
// ("Edit" -> "menuBar_Edit_b", "Add Object..." -> "menuBar_Add_Object__i").
std::string menuEntryName(const std::string& label);
std::string menuItemName(const std::string& label);

// What a person sees of a drawing: the centres (root coordinates) of the
// patches of that colour (an X colour name) of at least that many pixels, in
// rows from the top, each row from the left; a patch inside another's bounds
// is part of that one (a symbol's picture may cut its colour into a ring and
// what the ring holds).
std::vector<Point> colourPatches(Display* dpy, const RemoteWidget& drawing, const std::string& colour,
                                 int minPixels = 100);

// A widget as it was read, with the shell that holds it.
struct FoundWidget {
    RemoteShell shell;
    RemoteWidget widget;
};

class OperatorInput {
public:
    explicit OperatorInput(const std::string& display);
    ~OperatorInput();
    OperatorInput(const OperatorInput&) = delete;
    OperatorInput& operator=(const OperatorInput&) = delete;

    bool ok() const { return dpy_ != nullptr && probe_.ok(); }
    Display* display() const { return dpy_; }
    WidgetProbe& probe() { return probe_; }

    // Shells of these titles are left out of every read (a window that goes
    // by itself, such as the product information).
    void ignoreShell(const std::string& title) { ignored_.push_back(title); }
    // Shells of these titles are also looked for inside the other programs'
    // windows, where a program that embeds another's window holds them (a
    // map application's window in the map program's control desk), and
    // read as shells of their own; they come after the top-level ones.
    void readHeld(const std::string& title) { held_.push_back(title); }

    // The viewable shells with their trees, read now.
    std::vector<RemoteShell> shells();

    // The first shell of that title (empty: any) holding a widget of that name
    // under those ancestors, read again until it shows or the time is up.
    bool find(const std::string& shellTitle, const std::vector<std::string>& ancestors, const std::string& name,
              FoundWidget* out, int timeoutMs = 20000);

    // Every widget of that name under those ancestors on the screen, in the
    // toolkit's order, of the first shell of that title (empty: any) that
    // has one; none when none shows in time.
    std::vector<FoundWidget> findAll(const std::string& shellTitle, const std::vector<std::string>& ancestors,
                                     const std::string& name, int timeoutMs = 20000);

    // The pointer and buttons; `modifiers` are keysyms held down meanwhile
    // (XK_Control_L, XK_Shift_L).
    void moveTo(Point at);
    void click(Point at, unsigned button = 1, int times = 1, const std::vector<unsigned long>& modifiers = {});
    // Press at `from`, move to `to` in that many steps, release there.
    void drag(Point from, Point to, unsigned button, const std::vector<unsigned long>& modifiers, int steps = 12);
    // The pointer goes where no window of the program is.
    void rest();

    // One key, shifted when the keysym needs it on this keyboard.
    void key(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
    // Every character of the text as its key (printable ASCII and newline).
    bool type(const std::string& text);

    // The widget of that name in the window of that title (waited for as
    // find waits) brought whole into sight as an operator does where the
    // window scrolls it: its scroll bar paged towards it until it shows.
    // False when it never does.
    bool reveal(const std::string& shellTitle, const std::string& name, FoundWidget* out);
    // The same for the nth widget of that name (from 0, in the window's
    // order), as of a list's rows.
    bool revealNth(const std::string& shellTitle, const std::string& name, int nth, FoundWidget* out);
    // Raises the shell and clicks the centre of its widget of that name.
    bool clickWidget(const std::string& shellTitle, const std::vector<std::string>& ancestors,
                     const std::string& name, int timeoutMs = 20000);
    void clickWidget(const FoundWidget& w, unsigned button = 1);
    // Clicks into a text field, selects all of it and types the text over it.
    bool typeInto(const std::string& shellTitle, const std::vector<std::string>& ancestors, const std::string& name,
                  const std::string& text, int timeoutMs = 20000);
    bool typeInto(const FoundWidget& w, const std::string& text);
    // What a text widget shows, read as an operator copies it: a sweep of
    // the pointer over it selects it, and the primary selection is converted
    // to a string. An empty text selects nothing and reads as "".
    bool readText(const FoundWidget& w, std::string* out, int timeoutMs = 10000);

    // The programs have taken in the input sent so far and done what it
    // made them do (a callback run, a window mapped, a redraw): the server
    // has handled it, then the program answers a read of its widget tree,
    // which it does only after the events queued before the read's message;
    // then the window manager has handled what it was asked meanwhile.
    // window: a window of the program on the screen (0: every program with
    // a viewable shell); false when it did not answer in time.
    bool caughtUp(Window window = 0, int timeoutMs = 20000);
    // The window manager has handled every request and event queued for it
    // before this call (a window to map, frame, focus or restack).
    bool managerCaughtUp(int timeoutMs = 20000);
    // The toolkit's double-click interval is over on the server's clock
    // since the last click, so that the next one is a click of its own.
    void pastDoubleClick();
    // A click that the toolkit may still take as the first of a double click
    // has acted: the program has taken it, the interval has gone by on the
    // server's clock since, and the program has caught up again (its timer
    // for the click due by then).
    bool clickSettled(Window window);

    // ---- menus of a submap's main window (the shell titled with the submap)
    bool mainWindow(const std::string& title, RemoteShell* out);
    static std::vector<RemoteWidget> menuBarEntries(const RemoteShell& main);
    // The buttons of the panes posted now, each pane's from the top; the
    // deepest last.
    static std::vector<std::vector<RemoteWidget>> postedPanes(const RemoteShell& main);
    // Posts the entry (by its place, 0 the leftmost, or by its cascade
    // button's name): the buttons of the pane it opened, none when none did.
    std::vector<RemoteWidget> openMenu(const std::string& title, size_t entry);
    std::vector<RemoteWidget> openMenu(const std::string& title, const std::string& button);
    std::vector<RemoteWidget> post(const RemoteShell& main, const RemoteWidget& entry);
    // A posted pane the caller accepts once two reads find it in one place.
    std::vector<RemoteWidget> settledPane(const std::string& title,
                                          const std::function<bool(const std::vector<RemoteWidget>&)>& wanted);
    // Chooses through the menu bar: the entry's cascade button, then the
    // names of the items down to the one chosen (cascades opened on the way).
    bool chooseMenu(const std::string& title, const std::vector<std::string>& path);
    void choose(const RemoteWidget& button) { click(centreOf(button)); }
    // Chooses the item of that name ("objMenu_Describe_Object__i") of the
    // object menu that button 3 pops up on a symbol of the submap window.
    bool chooseObjectMenu(const std::string& title, Point symbol, const std::string& item);
    void closeMenus();

    // ---- the add-object palette ("Add Object : Palette") and a submap's drawing
    // The place of the icon at that index (from 0, ten a row) of one of the
    // palette's two grids ("classes", "subClasses").
    static Point paletteSlot(const RemoteWidget& grid, int index);
    // Picks the symbol class of that place in the classes' grid.
    bool pickPaletteClass(int index);
    // Drags the type of that place in the types' grid onto the drawing of
    // the submap window of that title, `at` from its top left corner (Ctrl
    // and button 2, as the palette wants it).
    bool dragPaletteType(int index, const std::string& submapTitle, Point at);
    // Whether the shell (in its frame, under a window manager) is the
    // window on top at that point of the screen.
    bool onTopAt(const RemoteShell& shell, Point at);
    // Moves the shell of that title (its frame, under a window manager) to
    // the screen's right edge, as the operator drags a window out of the
    // way: there it covers no submap's drawing.
    bool moveAside(const std::string& title);
    // The drawing area of the submap window of that title.
    bool submapDrawing(const std::string& submapTitle, FoundWidget* out);

    std::vector<Point> patches(const RemoteWidget& drawing, const std::string& colour, int minPixels = 100) {
        return colourPatches(dpy_, drawing, colour, minPixels);
    }

    // ---- message boxes: "ERROR", "WARNING", "QUESTION", the end of their title
    Window messageBox(const std::string& kind);
    // Return on the box (its default button), the pointer on it; true once it
    // has gone.
    bool answerBox(Window box, const std::string& kind, int timeoutMs = 20000);
    // Waits for a box of that kind and answers it; false when none came.
    bool answerBoxWhenShown(const std::string& kind, int timeoutMs = 20000);
    // The same with OK, the box's left button, whatever its default (a
    // question whose default is Cancel): the arrow to the left, Return.
    bool answerOkWhenShown(const std::string& kind, int timeoutMs = 30000);

private:
    Display* dpy_ = nullptr;
    Window own_ = 0;   // holds the primary selection between reads, receives the conversions
    unsigned long lastClick_ = 0;   // the server's time of the last click
    unsigned long serverTime();
    // The program of that window has taken in its input (no wait for the
    // window manager).
    bool programCaughtUp(Window window, int timeoutMs);
    WidgetProbe probe_;
    std::vector<std::string> ignored_;
    std::vector<std::string> held_;
};

}  // namespace qzwstation
