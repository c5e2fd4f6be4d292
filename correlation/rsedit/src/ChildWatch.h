// Programs the editor starts and does not wait for (the MIB browser, the
// collection editor): each child is collected by its own pid from the event
// loop, so no zombie stays and no other child of the editor (a help
// viewer, xnote) loses its exit status to a wait for any child, nor to
// SIGCHLD being ignored.
#pragma once

#include <X11/Intrinsic.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class ChildWatch {
public:
    // Called from the event loop with the child's wait status once it ends
    // (-1 when another wait collected it first).
    using Ended = std::function<void(int status)>;

    // Starts `path` with the arguments (argv[0] first) in a child of its
    // own; a child that cannot run the program ends with 127. Returns the
    // child's pid, or -1 when the fork failed.
    static pid_t start(XtAppContext app, const std::string& path, const std::vector<std::string>& args,
                       Ended ended = nullptr);
    // The children started and not yet collected.
    static int running();

private:
    static void poll(XtPointer client, XtIntervalId* id);
};
