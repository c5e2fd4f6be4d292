// Drives one run of the test application (qzw_test_appl) from a test: starts
// it with pipes on its standard input and output, sends it commands, and reads
// its log lines without ever blocking, so the test's own Xt loop keeps
// running (poll hasLine() from inside pumpUntil).
//
// In a GUI test, attach the peer to the test's application context and
// display before start():
//     peer.attach(app(), server().display());
// Its log then arrives as an Xt input source, so pumpUntil wakes for each
// line; without it pumpUntil only looks again when an X event or its own
// time-out comes.
#pragma once

#include <sys/types.h>

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

class ApplPeer {
public:
    // display: the X display the application opens (the GUI harness's
    // server().display()); empty keeps the DISPLAY of this process.
    explicit ApplPeer(const std::string& display = "");
    ~ApplPeer();
    ApplPeer(const ApplPeer&) = delete;
    ApplPeer& operator=(const ApplPeer&) = delete;

    void setDisplay(const std::string& display) { display_ = display; }
    // The test's Xt loop, woken by the log, and its display.
    void attach(XtAppContext app, const std::string& display);

    // Starts the application with these options (see the program's usage) and
    // this process's environment, so EuiConnectionLoc and EuiPid published by
    // a display shell reach it. False, with the reason, when it could not be
    // started or one run is still going.
    bool start(const std::vector<std::string>& args, std::string* why = nullptr);
    // One command line on its standard input ("map", "queue 0:width=300", ...).
    void command(const std::string& line);
    // Whether a log line starting with prefix has arrived; reads what is there.
    bool hasLine(const std::string& prefix);
    // Every log line so far, in order.
    std::vector<std::string> lines();
    // The first log line starting with prefix, or "" (reads what is there).
    std::string line(const std::string& prefix);

    // From the "ready" line: its top-level window and the process id it
    // announced (0 before the line has arrived).
    Window window();
    int pid();
    // The child process itself (-1 when none was started).
    pid_t processId() const { return child_; }
    // The exit code once it has ended (128 + signal when killed), else -1.
    int exitStatus();
    bool running() { return exitStatus() < 0 && child_ > 0; }

    // Asks it to quit, then kills it if it has not ended after a while.
    void stop();

private:
    void readAvailable();
    void parseReady();
    void watch();
    void reapAfterEnd();
    void unwatch();
    static void logReady(XtPointer self, int* fd, XtInputId* id);

    std::string display_;
    XtAppContext app_ = nullptr;
    XtInputId input_ = 0;
    bool ended_ = false;
    pid_t child_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    Window window_ = 0;
    int pid_ = 0;
    int status_ = -1;
};
