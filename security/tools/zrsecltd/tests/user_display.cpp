/*
 * Runs an X server for a test and lets the account nobody connect to it as a user's own programs
 * would. start() must succeed first: it brings the server up, then copies its cookie into a fresh
 * home and overlays /etc/passwd so that nobody's entry points there. After that, xdotool() and
 * screenshot() work on the display that display() names.
 */
#include "user_display.h"

#include <pwd.h>
#include <unistd.h>

#include <sstream>

#include "qzguitest.h"
#include "qztest.h"

namespace zrsecltdtest {

struct UserDisplay::Server {
    qzgui::Xvfb xvfb;
};

UserDisplay::UserDisplay() : server_(new Server) {}
// Defaulted here, where Server is complete; in the header unique_ptr could not delete it.
UserDisplay::~UserDisplay() = default;

namespace {

// The display lets in only clients that show its cookie; the notices run as
// nobody, who finds it where a user's session keeps it: ~/.Xauthority. So
// nobody gets a home of the test's own, with the cookie in it.
bool giveNobodyTheCookie(std::string* error) {
    const struct passwd* pw = getpwnam("nobody");
    if (pw == nullptr) {
        if (error) *error = "no user nobody";
        return false;
    }
    // getpwnam returns static storage that a later lookup may overwrite, so the ids are copied
    // out.
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    const std::string home = qztest::makeTempDir("nobody-home");
    const std::string cookie = qztest::readFile(qzgui::Xvfb::authorityFile());
    qztest::writeFile(home + "/.Xauthority", cookie, 0600);
    // The file is 0600, so nobody can read the cookie only as its owner.
    if (cookie.empty() || chown((home + "/.Xauthority").c_str(), uid, gid) != 0 || chown(home.c_str(), uid, gid) != 0) {
        if (error) *error = "cannot give nobody the display's cookie";
        return false;
    }
    std::istringstream in(qztest::readFile("/etc/passwd"));
    std::string passwd, line;
    while (std::getline(in, line)) {
        // name:password:uid:gid:gecos:home:shell
        if (line.rfind("nobody:", 0) == 0) {
            std::vector<std::string> f;
            std::string::size_type from = 0, colon;
            // Empty fields are kept, and the text after the last colon is added below the loop:
            // "nobody:x:99:99::/:/bin/sh" has six colons and gives seven fields, f[4] empty and
            // f[5] "/".
            while ((colon = line.find(':', from)) != std::string::npos) {
                f.push_back(line.substr(from, colon - from));
                from = colon + 1;
            }
            f.push_back(line.substr(from));
            if (f.size() == 7) {
                f[5] = home;
                line = f[0] + ":" + f[1] + ":" + f[2] + ":" + f[3] + ":" + f[4] + ":" + f[5] + ":" + f[6];
            }
        }
        // getline drops the newline, so each line gets it back, changed or not.
        passwd += line + "\n";
    }
    if (!qztest::overlayFile("/etc/passwd", passwd)) {
        if (error) *error = "cannot give nobody a home";
        return false;
    }
    return true;
}

}  // namespace

bool UserDisplay::start(std::string* error) {
    if (!server_->xvfb.start()) {
        if (error) *error = server_->xvfb.error();
        return false;
    }
    return giveNobodyTheCookie(error);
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
    // The name depends only on the running test, so a second call in one test writes to the same
    // path.
    return qzgui::screenshotDisplay(display(), qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + ".png");
}

}  // namespace zrsecltdtest
