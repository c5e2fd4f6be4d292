// Helpers shared by the engine's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zrgss/zelta_types.h"

namespace enginetest {

// The engine keeps process-wide state (configuration table, message file,
// generator); a case that needs it fresh runs its body in a child. The child's
// return text comes back to the parent; anything it writes to stdout and
// stderr is captured too.
struct ChildResult {
    std::string value;   // what the body returned
    std::string out;     // the child's standard output
    std::string err;     // the child's standard error
    int status = -1;     // wait status
};
ChildResult inChild(const std::function<std::string()>& body, const std::string& stdinText = "");

// Lays out a private engine installation for the calling test: a message file
// (the shipped one unless another text is given) and /etc/gxqcfg naming it.
// Returns the message-file path.
std::string installEngineFiles(const std::string& extraConfig = "",
                               const std::string& messageText = "");

std::string shippedMessages();
std::string hex(const unsigned char* bytes, size_t n);
std::string hex(const zelta_data& d);
std::vector<unsigned char> unhex(const std::string& text);

}  // namespace enginetest
