// The viewer's second form: an application of the map program that answers
// its help requests (and those it relays for other applications) by opening
// a viewer window per page.
#pragma once

#include <string>

namespace qzhelp {

// The page a help request names: the requester's help path and the topic.
std::string requestedPage(const char* helpPath, const char* topic);

// Joins the map program's session, registers as its help handler and serves
// until the session ends. viewer is the program to start for a page. The
// exit status: 0 when the session ended, 1 when it could not be joined.
int serveHelpRequests(const std::string& viewer);

}  // namespace qzhelp
