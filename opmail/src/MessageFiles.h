// Saving, copying and moving a message into another mailbox, and the print
// command. A message that announces an image goes with its packets, so the
// target can show the image again.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "MailFolder.h"

enum {
    writeOk = 0,
    writeTextUnreadable = 1,
    writePacketUnreadable = 2,
    writeTextFailed = 3,
    writePacketFailed = 4,
    writeCannotOpen = 5
};

// Writes the text message of list position pos and then its packets in
// table order, each followed by one newline.
int writeMessage(const MailFolder& folder, int pos, FILE* out);
// Opens path with mode ("w" save, "a" copy and move) and writes the message.
int writeSelectedMessage(const MailFolder& folder, int pos, const std::string& path, const char* mode);
// Copy, then the message and its packets are marked deleted; nothing is
// marked when the copy failed.
int moveMessage(MailFolder& folder, int pos, const std::string& path);

// The text without the image trailer: cut at the first text-end marker.
std::string cutAtFooter(const std::string& text);

// The print command's argument vector: the first word "printername" becomes
// the printer (removed when empty), then the first "filename" the file; the
// result is split at blanks. False when the line has no "filename".
bool printCommand(const std::string& line, const std::string& printer, const std::string& file,
                  std::vector<std::string>* argv);
