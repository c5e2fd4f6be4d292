// A second connection to the test's server through xtrace, so a test can
// count the requests its drawing sends.
#pragma once

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qzguitest.h"

extern char** environ;

class XTraceDisplay {
public:
    ~XTraceDisplay() {
        close();
        stop();
    }

    // Starts xtrace between a fake display and the real one; answers the
    // fake display's name, or "" when xtrace is missing or never listened.
    std::string start(const std::string& realDisplay, const std::function<bool(const std::function<bool()>&)>& wait) {
        std::string bin = qzgui::findProgram("xtrace");
        if (bin.empty()) {
            error_ = "no xtrace on PATH";
            return "";
        }
        for (int n = 300 + getpid() % 500; n < 1200; ++n) {
            struct stat st;
            std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
            if (stat(sock.c_str(), &st) == 0) continue;
            fake_ = ":" + std::to_string(n);
            out_ = "/tmp/xtrace-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".log";
            // The test's cookie matches every display, so a client shows it to
            // xtrace too, which hands it on to the real server.
            std::vector<std::string> args = {bin, "-d", realDisplay, "-D", fake_, "-n", "-k", "-m", "100000",
                                             "-o", out_};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            err_ = out_ + ".err";
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int rc = posix_spawn(&pid_, bin.c_str(), &fa, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&fa);
            if (rc != 0) return "";
            if (wait([&] { return stat(sock.c_str(), &st) == 0; })) return fake_;
            std::ifstream e(err_);
            std::stringstream ss;
            ss << e.rdbuf();
            error_ = ss.str();
            stop();
            return "";
        }
        return "";
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (!out_.empty()) unlink(out_.c_str());
        if (!err_.empty()) unlink(err_.c_str());
    }

    const std::string& error() const { return error_; }

    // What xtrace said on its error output so far.
    std::string complaints() const {
        std::ifstream e(err_);
        std::stringstream ss;
        ss << e.rdbuf();
        return ss.str();
    }

    // Every request line of the given request name logged since the mark.
    std::vector<std::string> requests(const std::string& name) const {
        std::vector<std::string> found;
        std::ifstream in(out_);
        std::string line;
        size_t n = 0;
        while (std::getline(in, line)) {
            if (n++ < mark_) continue;
            if (line.find("): " + name + " ") != std::string::npos) found.push_back(line);
        }
        return found;
    }

    // Starts xtrace and opens a connection through it in the application
    // context; nullptr (with error()) when either fails.
    Display* open(XtAppContext app, const std::string& realDisplay, const char* name) {
        std::string fake = start(realDisplay, [](const std::function<bool()>& listening) {
            for (int round = 0; round < 1000; ++round, usleep(10000))
                if (listening()) return true;
            return false;
        });
        if (fake.empty()) return nullptr;
        int argc = 0;
        dpy_ = XtOpenDisplay(app, fake.c_str(), name, name, nullptr, 0, &argc, nullptr);
        if (!dpy_) error_ = "cannot open " + fake;
        return dpy_;
    }

    // The connection goes before xtrace does, or its loss ends the program.
    void close() {
        if (dpy_) XtCloseDisplay(dpy_);
        dpy_ = nullptr;
    }

    // The last lines logged, for a failure message.
    std::string sample() const {
        std::ifstream in(out_);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line.substr(0, 200));
        std::string text;
        for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i) text += lines[i] + "\n";
        return text;
    }

    // Forget what was logged so far.
    void mark() {
        std::ifstream in(out_);
        std::string line;
        mark_ = 0;
        while (std::getline(in, line)) ++mark_;
    }

    static int countOf(const std::string& line, const std::string& what) {
        int n = 0;
        for (size_t p = line.find(what); p != std::string::npos; p = line.find(what, p + 1)) ++n;
        return n;
    }

private:
    pid_t pid_ = -1;
    Display* dpy_ = nullptr;
    std::string fake_;
    std::string out_;
    std::string err_;
    std::string error_;
    size_t mark_ = 0;
};
