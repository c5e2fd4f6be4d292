// The windows of opmail: what the main window, the view and compose windows,
// the file dialogs and the capture share. Everything runs in the one X event
// loop; the folder, the dialogs and the pictures are the process's own.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "GifImage.h"
#include "MailFolder.h"

struct AppResources {
    int mainWindowX, mainWindowY, mainWindowWidth, mainWindowHeight;
    int composeWindowX, composeWindowY, composeWindowWidth, composeWindowHeight;
    int viewWindowX, viewWindowY, viewWindowWidth, viewWindowHeight;
    char* defaultPrinter;
    char* printCommandLine;
    char* iconLabelColor;
    char* iconLabel;
    char* iconPicture;
    int iconType;
    int timeOut;         // seconds to wait for missing image packets
    int refreshPeriod;   // milliseconds between two reads of new mail
};

// The least height of the view and compose windows, whose texts scroll.
constexpr int kLeastWindowHeight = 300;

extern AppResources data;
extern XtAppContext appContext;
extern Widget mainShell;
extern Widget messageList;
extern Widget menuBar;
extern MailFolder folder;
extern std::string userName;
extern std::string mailFile;
extern std::string actualMailFile;
extern std::string runDir;   // the run's own 0700 directory for its files
extern bool sendImages;
extern bool Activity;
extern bool File_Open_Error;
extern XtIntervalId timeoutId;
extern int mapConnection;   // 0 when connected to the map program

// The text of catalogue "opmail.cat", set 1.
const char* msg(int number, const char* text);

// Shared routines.
void setBusy(bool on);
void showError(const std::string& detail, const std::string& headline = "");
void showWarning(const std::string& text);
void registerDialog(Widget w);
int popupShell(Widget w, XtGrabKind grab);
int popdownShell(Widget w);
// The two panes of the view and compose windows: a titled text, and the
// titled area that shows a picture.
Widget textPane(Widget paned, const char* name, bool editable);
Widget imagePane(Widget paned, int height);
// The window manager's close button runs close, as the window's own Close.
void closeFromWindowManager(Widget shell, XtCallbackProc close);
bool isReadableFile(const std::string& path);
void checkTmpSpace();
[[noreturn]] void bye(int status);
void activateCB_menu1_p1_b6(Widget, XtPointer, XtPointer);
// A menu bar's cascade and its items, named as the operator's hands look
// them up ("menuBar_File_b", "menuBar_Open_i").
Widget createMenuBar(Widget form);
Widget addMenu(Widget bar, const char* title, char mnemonic, bool help = false);
Widget addMenuItem(Widget pulldown, const char* label, char mnemonic, XtCallbackProc cb, XtPointer data = nullptr);
std::string widgetName(const char* label, const char* suffix);

// The main window and the folder.
Widget createMainWindow(Widget shell);
void setMailFileName();
int LoadMailData(bool incremental);
void buildMessageList();
void refreshMailData(XtPointer, XtIntervalId*);
void refreshNow();
void armRefresh(unsigned long ms);
int selectedPosition();   // 0 when no line is selected
void cancelRecordTimer(MessageRecord& r);
void OkError(Widget, XtPointer, XtPointer);

// File, Delete and Print.
void openLoadDialog(Widget, XtPointer, XtPointer);
void openSaveDialog(Widget, XtPointer, XtPointer);
void openCopyDialog(Widget, XtPointer, XtPointer);
void openMoveDialog(Widget, XtPointer, XtPointer);
void printMessage(Widget, XtPointer, XtPointer);
void deleteMessage(Widget, XtPointer, XtPointer);
// A file selection dialog over parent whose OK runs ok with the path.
Widget fileDialog(Widget parent, void (*ok)(const std::string&));

// View.
void viewMessage(Widget, XtPointer, XtPointer);
void viewClicked(Widget, XtPointer, XtPointer);

// Compose.
void composeNew(Widget, XtPointer, XtPointer);
void composeReply(Widget, XtPointer, XtPointer);
std::string extractAddress(const std::string& from);

// Pictures on the screen: an indexed picture as a pixmap of the screen's
// depth (its colours allocated in the default colormap), and an area of the
// screen read back as an indexed picture.
Pixmap pictureToPixmap(Widget on, const IndexedPicture& pic);
bool readScreenArea(Display* dpy, int x, int y, int width, int height, IndexedPicture* out);

// The tool's windows that are shown (the main window `toolShell` standing
// on its own and its dialogs) kept off the screen for as long as the object
// lives, then shown again.
class OwnWindowsAside {
public:
    explicit OwnWindowsAside(Widget toolShell);
    ~OwnWindowsAside();
    OwnWindowsAside(const OwnWindowsAside&) = delete;
    OwnWindowsAside& operator=(const OwnWindowsAside&) = delete;

private:
    Display* dpy_;
    Window main_ = 0;
    std::vector<Widget> dialogs_;
    std::vector<Window> shown_;
};

// The tool's windows that the screen shows again laid out and drawn at
// once: while the capture holds the pointer the toolkit's loop does not
// run, and what its dialogs uncovered, a raise exposed or the map's desk
// resized of a main window held there would stay blank on the screen and
// in the picture read off it.
void drawExposed(Display* dpy);

// The interactive capture: the picked window or area as a picture, the
// tool's own windows (those of `toolShell`) off the screen meanwhile; false
// when the operator cancelled or nothing could be read.
bool captureImage(Widget toolShell, IndexedPicture* out);

// The security service's permission to run opmail (refusals said on
// standard error).
bool opmailAuthorized();

// The map program's session.
#include "MapConnection.h"
