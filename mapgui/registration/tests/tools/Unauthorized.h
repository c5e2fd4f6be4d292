// The user's elements without read and without execute permission, as the
// start-up's security check leaves them for the menu and tool managers.
#pragma once

#include <string>
#include <vector>

// Replaces the lists (empty vectors: nothing restricted, yet security on).
void setUnauthorizedElements(const std::vector<std::string>& noRead, const std::vector<std::string>& noExecute);
// Back to no security check at all.
void clearUnauthorizedElements();
// Whether the path is in the list of the permission (0 read, 1 execute).
bool inUnauthorizedList(const char* path, int permission);
