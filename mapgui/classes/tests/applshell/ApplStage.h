// The stage of the application-shell tests: the program's display opened as
// its main opens it, the real display shell with its main shell and main
// window, the test application as the peer, and the desk a recording fake
// with the widgets a real desk has (its call log tells what the shell asked
// of it). Where the embedding channel is still its fake, the stage plays its
// part: the queue under the program's process id, the two variables and the
// two notices handed to the display shell's handlers.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <vector>

#include "ApplPeer.h"

class ApplShell;
class ControlDesk;
class DisplayShell;
class MainWindow;

namespace applstage {

class ApplStage : public qzgui::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A peer on this test's display with these options; waits for its
    // "ready" line.
    ApplPeer* startPeer(const std::vector<std::string>& args);
    // The application shell that wraps the peer's window, once there (null
    // when it never came).
    ApplShell* waitShell(ApplPeer* peer, int timeoutMs = 10000);
    // Pumps until the peer logs a line starting with prefix.
    bool waitLine(ApplPeer* peer, const std::string& prefix, int timeoutMs = 10000);
    // The peer's log lines starting with prefix.
    static int linesStarting(ApplPeer* peer, const std::string& prefix);

    // The desk of a main window, made as the display shell makes one.
    ControlDesk* deskOf(MainWindow* window) const;
    ControlDesk* makeDesk(MainWindow* window);
    // A second main window in a shell of its own.
    MainWindow* secondMainWindow();

    // Calls to a desk operation with this application (and on this desk).
    static int deskCalls(const std::string& operation, const ControlDesk* desk, const ApplShell* appl);
    // A queue message laid out as applications send it, straight into the
    // queue (count word as given, entries as bytes).
    struct RawEntry {
        int kind;
        std::string name;   // copied without a terminator when 32 bytes long
        std::string value;  // a string value, or empty with number
        int number = 0;
    };
    bool sendRaw(long type, int countWord, const std::vector<RawEntry>& entries, size_t textSize = 0);
    // Sends "Change Notify" for the window as a peer would.
    void changeNotify(Window window, int pid);

    // A resource of a widget as a number or a string.
    static int intOf(Widget w, const char* name);
    static int shortOf(Widget w, const char* name);
    static unsigned char byteOf(Widget w, const char* name);
    static std::string stringOf(Widget w, const char* name);
    // The first line of a box widget's label, "" when none.
    static std::string boxLabel(Widget box);
    // The map state of a widget's window (IsUnmapped when none).
    int mapState(Widget w) const;
    int mapState(Window w) const;
    // The X parent of a window.
    Window parentOf(Window w) const;
    // The top-level shell above a widget.
    static Widget topOf(Widget w);
    // X errors seen since the stage began (the program goes on after one).
    static int xErrors();

    DisplayShell* ds = nullptr;
    Display* programDisplay = nullptr;
    int queueId = -1;
    std::vector<std::unique_ptr<ApplPeer>> peers;

private:
    static void relay(Widget w, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
    void scriptDesk();
    bool emulatingChannel = false;
    Atom creationAtom = 0;
    Atom changeAtom = 0;
    std::vector<char*> argv_;
    int argc_ = 0;
};

}  // namespace applstage
