// mocutil's tests: each runs the installed tool in a fresh directory with -X
// (mib.odi and the logs there), or as root on /usr/QZ/conf, and compares
// what it printed and left with goldens or the table's expected file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace moctest {

// The example class of the definition language, followed by its blank line.
extern const char* const kRouter;
// Its image in mib.odi.
extern const char* const kRouterMib;

class MocutilTest : public ::testing::Test {
protected:
    void SetUp() override;

    // mocutil with args, run in dir_.
    qztest::RunResult mocutil(const std::vector<std::string>& args) const;
    // -X and args.
    qztest::RunResult local(const std::vector<std::string>& args) const { return mocutil(withX(args)); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void put(const std::string& name, const std::string& text) const { qztest::writeFile(path(name), text); }
    std::string get(const std::string& name) const { return qztest::readFile(path(name)); }
    bool exists(const std::string& name) const;

    // Compares text with golden/<name>; MOCUTIL_UPDATE_GOLDEN=1 writes it.
    void golden(const std::string& name, const std::string& text) const;
    static std::string goldenText(const std::string& name);

    static std::vector<std::string> withX(const std::vector<std::string>& args);

    std::string dir_;
};

}  // namespace moctest
