// What the operator is told past the catalogue's "Couldn't open display":
// the display the program tried and, where the station's own Xvfb runs,
// how to reach it.
#pragma once

#include <string>

namespace start {

// The lines that follow the catalogue's text, each ending in a line end;
// argv as the program got it, before the toolkit took its options out.
std::string displayNotOpened(int argc, char** argv);

}  // namespace start
