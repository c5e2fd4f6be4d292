// The filter editor's tests' fixture: filtered started on the test's own X
// server beside the real security daemon, with the operator's hands and
// eyes on it (XTest input, editres reads, the primary selection).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "qztest.h"
#include "security_service.h"
#include "station/operator_input.h"
#include "station/widget_probe.h"

namespace filteredtest {

using qzwstation::FoundWidget;
using qzwstation::OperatorInput;

const char kMain[] = "Filter Editor";
// A display wide enough to show a long name whole, for reading it back.
const std::string kResources = "/tmp/filtered-resources";

inline std::string rule(const std::string& name, const std::string& description, const std::string& content) {
    return "RuleName=" + name + "\nRuleDescription=" + description + "\nRuleContent=" + content + "\n";
}


struct Filtered : qzgui::ProgramTest {
    void SetUp() override {
        ProgramTest::SetUp();
        security_.start(false);
        for (const char* d : {"/usr/QZ", "/usr/QZ/filters", "/usr/QZ/log"}) mkdir(d, 0755);
        dir_ = qztest::makeTempDir("filtered");
        // XTest's clicks come faster than a person's: two on one line are
        // no double click.
        qztest::writeFile(kResources, "*displayForm.width: 1000\n*XmList.doubleClickInterval: 1\n");
        hands_.reset(new OperatorInput(server().display()));
        ASSERT_TRUE(hands_->ok());
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        hands_.reset();
        ProgramTest::TearDown();
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = displayEnv();
        e.push_back("NLSPATH=/nonexistent/%N");
        e.push_back("XENVIRONMENT=" + kResources);
        return e;
    }
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), qztest::binPath("filtered"));
        pid_ = qztest::startProgram(args, env());
        ASSERT_GT(pid_, 0);
    }
    std::vector<std::string> titles() { return qzwstation::viewableTitles(server().display()); }
    bool shown(const std::string& title, int timeoutMs = 20000) {
        return qztest::eventually(
            [&] {
                for (const std::string& t : titles())
                    if (t == title) return true;
                return false;
            },
            timeoutMs);
    }
    bool gone(const std::string& title) {
        return qztest::eventually(
            [&] {
                for (const std::string& t : titles())
                    if (t == title) return false;
                return true;
            },
            20000);
    }
    // OK of a message box: Return on it, as its default button; Cancel by
    // Escape.
    void ok(const std::string& title, const std::string& key = "Return") {
        std::string out;
        ASSERT_EQ(0, xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, &out)) << title;
        std::string id = out.substr(0, out.find('\n'));
        ASSERT_EQ(0, xdotool({"windowfocus", "--sync", id}));
        ASSERT_EQ(0, xdotool({"key", key}));
        ASSERT_TRUE(gone(title)) << title;
    }
    // A path typed into the file selection dialog, taken by Return.
    void choose(const std::string& path) {
        ASSERT_TRUE(shown("File Selection"));
        ASSERT_TRUE(hands_->typeInto("File Selection", {}, "Text", path + "\n"));
        ASSERT_TRUE(gone("File Selection"));
    }
    std::string read(const std::string& title, const std::string& name) {
        FoundWidget w;
        EXPECT_TRUE(hands_->find(title, {}, name, &w)) << name;
        std::string text;
        EXPECT_TRUE(hands_->readText(w, &text)) << name;
        return text;
    }
    // The rule Display shows for the selected line: its name and content.
    std::string displayed() {
        EXPECT_TRUE(hands_->clickWidget(kMain, {}, "displayButton"));
        if (!shown("Filter Display")) return "(no display)";
        std::string text = read("Filter Display", "filtertext") + "|" + read("Filter Display", "displaytext");
        EXPECT_TRUE(hands_->clickWidget("Filter Display", {}, "okButton"));
        EXPECT_TRUE(gone("Filter Display"));
        return text;
    }
    // Moves the list's selection down as the operator does with the arrow key.
    void down(int times) {
        FoundWidget list;
        ASSERT_TRUE(hands_->find(kMain, {}, "Filter List", &list));
        // On the first line, which is selected already.
        hands_->click({list.widget.x + 30, list.widget.y + 8});
        for (int i = 0; i < times; ++i) hands_->key(XK_Down);
    }
    int ended() {
        int status = qztest::waitExit(pid_, 20000);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    SecurityService security_;
    std::string dir_;
    std::unique_ptr<OperatorInput> hands_;
    pid_t pid_ = -1;
};

}  // namespace filteredtest
