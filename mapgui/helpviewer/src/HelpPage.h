// A help page as the viewer shows it: the title of its window and the text.
// A page is a text file whose first line is its title; a page that is not
// there, or cannot be read, becomes a page that names the one missing.
#pragma once

#include <string>

namespace qzhelp {

struct HelpPage {
    bool found = false;
    std::string title;
    std::string text;
};

// The page of a file; the name shown for a missing one is the file's path
// below the help directory of its language (the whole path otherwise).
HelpPage readHelpPage(const std::string& path);

// The path of a page below "/usr/QZ/help/<language>/", or the path itself.
std::string pageName(const std::string& path);

}  // namespace qzhelp
