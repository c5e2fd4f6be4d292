// The sending side: the recipients as the mail command gets them, the run's
// own directory for temporary files, and an image cut into packets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The recipients split at blanks; false (with the offending word) when one
// begins with "-", which the mail command would take as an option.
bool splitRecipients(const std::string& text, std::vector<std::string>* out, std::string* refused);

// "Mail" "-s" subject "--" recipients...
std::vector<std::string> mailArgv(const std::string& subject, const std::vector<std::string>& recipients);

// A fresh 0700 directory under base (TMPDIR or /tmp); empty on failure.
std::string makeRunDir(const std::string& base = "");

struct ImageParcel {
    std::string id;                   // the encoded file's name in the run's directory
    std::string encoded;              // its path
    std::vector<std::string> pieces;  // encoded + "aa", "ab", ...
};

// Writes the uuencoded GIF file and its 50-line pieces into dir; the begin
// line names the encoded file. False when a file cannot be written.
bool prepareImage(const std::string& dir, const std::vector<uint8_t>& gif, ImageParcel* out);

// The text as mailed with an image: a newline, the text-end marker and the
// trailer line "<count> <id>".
std::string textWithTrailer(const std::string& text, const ImageParcel& parcel);

// Runs argv (the program searched on the path, no shell) with text on its
// standard input and waits for it; its exit status, or -1 when it could not
// be run or was killed. env entries ("NAME=value") are added for the child.
int runWithInput(const std::vector<std::string>& argv, const std::string& text,
                 const std::vector<std::string>& env = {});

// The start-up warning's test: at most 1000 KiB free for an unprivileged
// user in dir, or its space cannot be read.
bool tmpSpaceLow(const std::string& dir);
