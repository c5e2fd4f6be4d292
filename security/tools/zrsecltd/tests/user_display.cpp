#include "user_display.h"

#include "qzguitest.h"
#include "qztest.h"

namespace zrsecltdtest {

struct UserDisplay::Server {
    qzgui::Xvfb xvfb;
};

UserDisplay::UserDisplay() : server_(new Server) {}
UserDisplay::~UserDisplay() = default;

bool UserDisplay::start(std::string* error) {
    if (server_->xvfb.start()) return true;
    if (error) *error = server_->xvfb.error();
    return false;
}

const std::string& UserDisplay::display() const { return server_->xvfb.display(); }

int UserDisplay::xdotool(const std::vector<std::string>& args, std::string* out) const {
    std::vector<std::string> argv{qzgui::findProgram("xdotool")};
    argv.insert(argv.end(), args.begin(), args.end());
    qztest::RunResult r = qztest::runProgram(argv, "", {"DISPLAY=" + display()});
    if (out) *out = r.out;
    return r.exitCode();
}

bool UserDisplay::screenshot() const {
    return qzgui::screenshotDisplay(display(), qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + ".png");
}

}  // namespace zrsecltdtest
