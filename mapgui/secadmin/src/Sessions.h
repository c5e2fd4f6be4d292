// The logged-in users as the security daemon knows them, as the lines of
// the "Logged In Users" window, and the administrator's message and forced
// log-off, apart from the window's widgets.
#pragma once

#include <string>
#include <vector>

namespace zrsadmin {

struct SessionLine {
    std::string text;
    bool isProcess = false;       // a process of the user line above it
    std::string login, clientId, host;
};

// The lines of the user's sessions (all sessions when user is empty): a
// user line, then one line per process. 0 or the daemon's error value. The
// list grows with the sessions: no line is dropped.
int querySessions(const std::string& user, std::vector<SessionLine>& lines);
int messageSession(const SessionLine& line, const std::string& text);
int logoffSession(const SessionLine& line);

}  // namespace zrsadmin
