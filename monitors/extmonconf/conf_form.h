// What the configuration program does with an application's configuration
// file apart from the window: the check of one key and value, the loading
// with the operator's defaults, the saving, and the list of applications.
// Every message goes into the text the window shows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#define EXTMON_CONF_DIR "/usr/QZ/conf/extmon"

struct ConfValues {
    std::string host;
    std::string port;
    std::string community;
    std::string updateinterval;
    std::string updatesequence;
    std::string autostart;
    std::string trace;
    std::string tracefilesize;
};

// The values a new application starts with (the community the installation
// setting's).
ConfValues defaultConfValues();

// Whether a host name or address resolves (the resolver's answer; a fuzz
// target answers without it).
extern bool (*confHostResolves)(const std::string& host);

// Checks one key and value as read from the file or typed into the form;
// false after the message (and the value) was added to msgs. Keys starting
// with '#' pass.
bool checkConfPair(const std::string& key, const std::string& value, std::string* msgs);

// Loads the application's file into *v (defaults first). adding: a missing
// file is a new application, not an error. False when the file could not be
// opened or read whole.
bool loadConfValues(const std::string& name, bool adding, ConfValues* v, std::string* msgs);

// The lines of an open file after the defaults in *v (path names it in the
// messages). False at the first bad line; what came before it is kept.
bool readConfValues(FILE* f, const std::string& path, ConfValues* v, std::string* msgs);

// Checks the fields in the form's order and writes the file (aside and
// renamed, 0600); false at the first failing field or a failed write.
bool saveConfValues(const std::string& name, ConfValues v, std::string* msgs);

// The applications: the names of the files directly in dir (no
// subdirectories, no hidden work files), sorted, at most 100.
std::vector<std::string> listApplications(const std::string& dir, std::string* msgs);

constexpr size_t kMaxApplications = 100;
