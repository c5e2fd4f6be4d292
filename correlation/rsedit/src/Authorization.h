// The start-up's question to the security service, kept apart from the X
// headers (the security library has a Boolean of its own).
#pragma once

#include <string>

// True when the user may run the editor; otherwise *refusal holds the
// message with the service's code and status.
bool editorAuthorized(std::string* refusal);
