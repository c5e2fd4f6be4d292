// What the console and generator tests share: a printer's output caught in
// a string, golden files beside the tests, and the compiler command that
// builds a generated program against the graph API's headers.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace gtmtest {

// What f writes to the stream it is given.
std::string captured(const std::function<void(FILE*)>& f);

// Compares with the golden file of that name in dir; GTM_UPDATE_GOLDEN=1
// rewrites it instead.
void expectGolden(const std::string& dir, const std::string& name, const std::string& actual);

// "c++ <flags> -I... <source>", with each directory of a colon-separated
// list as an include directory.
std::string compileCommand(const std::string& flags, const std::string& includeDirs, const std::string& source);

}  // namespace gtmtest
