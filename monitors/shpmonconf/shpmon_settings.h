// The settings of the file-system and paging-space monitor as shpmon.conf
// keeps them: where the file lives, its reader and its writer.
#pragma once

#include <cstdio>
#include <string>

enum MonitorMode { with_increase = 0, without_increase = 1, none = 2 };

struct ShpSettings {
    int fsThreshold = 97;
    int pagingThreshold = 87;
    int pollingRate = 300;
    int notification = 1;
    MonitorMode monitor = without_increase;
    MonitorMode origmonitor = without_increase;
};

struct ShpPaths {
    std::string configfile;
    std::string configfilebak;
};

// The server's files under /usr/QZ/conf, a client station's (the marker
// /usr/QZ/bin/zraxel_client readable) under /usr/QZ/clconf.
ShpPaths shpmonPaths();

// The eight lines a missing file is created with.
extern const char* const kShpmonDefaultFile;

// The settings of a file's text, from the defaults on: keyword lines
// ("keyword", one or more ':', a decimal number), '#' starting a comment,
// only the first 99 characters of a line counting.
ShpSettings parseShpmonConf(const std::string& text);

// Reads the file, creating it with the default lines (mode 0664 under the
// creation mask) when it cannot be opened. false with *why when it can
// neither be read nor created.
bool readShpmonConf(const ShpPaths& paths, ShpSettings* s, std::string* why);

// The file's new text: its comment lines, then the five keyword lines.
std::string shpmonConfText(const std::string& oldText, const ShpSettings& s);

// Keeps the file as it was in the backup and writes the new one aside, then
// renames it into place: a failure leaves the old file whole and says why.
bool writeShpmonConf(const ShpPaths& paths, const ShpSettings& s, std::string* why);
