// Whole files as text, for the tools that rewrite trap files: read without
// following a link, written as a new file beside the target.
#pragma once

#include <sys/stat.h>

#include <string>

// False when the path is no readable regular file; *st (when given) its status.
bool readWholeFile(const std::string& path, std::string& text, struct stat* st = nullptr);

// A new file "<base><suffix>XXXXXX" with the text and mode, created
// exclusively and synced; its name in *name. False (nothing left) on failure.
bool writeNewFile(const std::string& base, const char* suffix, const std::string& text,
                  mode_t mode, std::string* name);
