// The program's side of a display-shell test: a second connection to the
// test's server opened as the map program opens it (class "QZw", app-defaults
// from a directory of the tests), the application object on it, and the
// display shell built and deleted around each test.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <string>
#include <vector>

class DisplayShell;
struct EuiResources;

class DisplayShellTest : public qzgui::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the program's display with the app-defaults file "QZw" of the
    // named directory under appdefaults/ and makes the application object.
    void openProgram(const std::string& appDefaults, const char* argv0 = "/usr/QZ/bin/qzw_binary");
    // The display shell as the program's main builds it; its error in *error.
    DisplayShell* buildShell(int* error = nullptr);
    // The framework resources exactly as the loader reads them from the
    // program's app-defaults, before any repair.
    EuiResources loadedResources();

    Display* programDisplay() const { return programDisplay_; }
    DisplayShell* shell() const { return shell_; }

private:
    Display* programDisplay_ = nullptr;
    DisplayShell* shell_ = nullptr;
    std::vector<char*> argv_;
    int argc_ = 0;
};

// The texts of the recorded calls of one name.
std::vector<std::string> callTexts(const std::string& name);
