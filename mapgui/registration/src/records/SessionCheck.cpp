/*
 * Decides whether a command may start by asking for the security level first, and for the session
 * state only under level 22 or 24. Just one answer, 36, refuses; the refusal is logged and shown
 * to the operator before false is returned.
 */
#include "SessionCheck.h"

#include <string>

#include "SecurityLevel.h"
#include "dialogs/MessageBoxes.h"
#include "qztl.h"

namespace {

// Security levels of zrs_isSecOn under which the program holds a session.
enum { securityOn = 22, securityTestMode = 24 };
// zrs_sessionState's answer for a session the service no longer holds.
enum { sessionEnded = 36 };

}  // namespace

bool sessionAllowsStart(const char* appName, const char* itemLabel) {
    const int level = securityLevel();
    if (level != securityOn && level != securityTestMode) return true;
    if (sessionState() != sessionEnded) return true;
    // An empty label falls back to the application name, and a null name to "", since a
    // std::string must not be built from a null pointer.
    const std::string what = itemLabel != nullptr && *itemLabel ? itemLabel : appName != nullptr ? appName : "";
    QZuLogS(80, 4, "qzw", 6, 0,
            "Not started: %s; the user's log-on session has ended; log on again (zrauth -login) or start qzw again",
            what.c_str());
    const std::string text =
        "Your log-on session has ended (a logout, a forced log-off, or the end of its permitted time):\n\"" + what +
        "\" was not started.\n\nLog on again: run \"zrauth -login\" in a shell with your login and password, then "
        "choose it again.\nOr leave the map program (File, Exit) and start it again with qzw, which asks for them.";
    showWarningNotice(text.c_str(), nullptr, true);
    return false;
}
