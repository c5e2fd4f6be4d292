// The user's X display for the notices of the client daemon's tests: an Xvfb
// of the GUI harness, kept apart from the security headers, whose Boolean
// differs from X's.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zrsecltdtest {

class UserDisplay {
public:
    UserDisplay();
    ~UserDisplay();
    UserDisplay(const UserDisplay&) = delete;
    UserDisplay& operator=(const UserDisplay&) = delete;

    // Starts the server; false with the reason in *error.
    bool start(std::string* error);
    const std::string& display() const;   // ":N"
    // Runs xdotool with these arguments against the display.
    int xdotool(const std::vector<std::string>& args, std::string* out = nullptr) const;
    // Saves the root window under the current test's name among the artefacts.
    bool screenshot() const;

private:
    struct Server;
    std::unique_ptr<Server> server_;
};

}  // namespace zrsecltdtest
