#ifndef QZ_INSTALL_PATHWORDS_H
#define QZ_INSTALL_PATHWORDS_H
// How the installation's tools split the paths they are given and show them
// in their messages; shared by the tree removal and the mode changes.
#include <string>

// path as the messages show it: bytes below the blank, the backslash and DEL
// as three octal digits after a backslash (the mount table's way), so that
// one name is one line.
std::string shownPath(const std::string& path);

// path's directory and last component (a trailing slash is not a
// component); false when there is no last component ("/", ".", "..").
bool splitPath(std::string path, std::string& parent, std::string& name);

#endif
