// The words of a command line that the X toolkit's initialisation leaves to
// the program, worked out without a display.
//
// The Intrinsics take their standard options (-display, -geometry, -xrm and
// the others, each also under any prefix that names it alone) and silently
// leave everything else in argv: a program that does not look at what is
// left starts with a window whatever it was given. Worked out before the
// display, the log or any file is opened, a GUI program can answer a word
// it does not know with its usage and end without leaving a trace.
#pragma once

#include <X11/Xresource.h>

#include <string>
#include <vector>

namespace qzx {

// The arguments after argv[0] that neither the toolkit's standard options
// nor the program's own option table (as given to XtOpenApplication) take,
// in their order. A standard option that wants a value and is the last word
// has none and is left here, as the toolkit leaves it.
std::vector<std::string> argumentsLeftByToolkit(int argc, char** argv, const XrmOptionDescRec* own = nullptr,
                                                int ownCount = 0);

// True when the word is one an option would be: it begins with "-" or "+"
// and is more than that sign.
bool looksLikeOption(const std::string& word);

}  // namespace qzx
