// The user's elements without read or execute permission, as start-up
// leaves them for the menu managers.
#pragma once

#include <string>
#include <vector>

void setUnauthorized(const std::vector<std::string>& noRead, const std::vector<std::string>& noExecute);
void clearUnauthorized();
