// The "Logged In Users" window: the sessions with their processes, a
// message to a session's user and its forced log-off, each through the
// security daemon. Made once; filled and shown by Query... and Query All.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "Sessions.h"

#include "UIComponent.h"

namespace zrsadmin {

class QueryWindow : public UIComponent {
public:
    QueryWindow(Widget parent, int level);
    QueryWindow(const QueryWindow&) = delete;
    QueryWindow& operator=(const QueryWindow&) = delete;

    // Fills the list with the user's sessions (all when user is empty) and
    // shows the window; with security not on only says why not.
    void show(const std::string& user);

private:
    int fill();
    const SessionLine* selected() const;
    void error(const char* title, const std::string& text);

    static void onSelect(Widget, XtPointer self, XtPointer call);
    static void onRefresh(Widget, XtPointer self, XtPointer);
    static void onMessage(Widget, XtPointer self, XtPointer);
    static void onSend(Widget, XtPointer self, XtPointer);
    static void onLogoff(Widget, XtPointer self, XtPointer);
    static void onLogoffConfirmed(Widget, XtPointer self, XtPointer);
    static void onClose(Widget, XtPointer self, XtPointer);

    Widget dialog_;
    Widget list_;
    Widget logoff_, message_;
    Widget messageDialog_ = nullptr;
    int level_;
    std::string user_;                 // the user asked for ("" all)
    std::vector<SessionLine> lines_;
    SessionLine target_;               // the session a message or log-off is for
};

}  // namespace zrsadmin
