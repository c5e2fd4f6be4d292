// The stanza repository shared by xrladd and xrldelete.
#pragma once

#include <string>

// The repository directory: XRLDIR, else the system's default, as given
// (each tool adds its own separator).
std::string xrlRepositoryDir();
