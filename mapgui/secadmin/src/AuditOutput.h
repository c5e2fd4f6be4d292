// Where the audit viewer's text goes besides the screen: a copy saved under
// a name the administrator types, and a print command. The program may run
// as root with security off, so the copy never follows a link and never
// replaces another account's file, and the command is never given to a
// shell.
#pragma once

#include <string>
#include <vector>

namespace zrsadmin {

// A descriptor to write the copy to, or -1: a new file is made 0600; an
// existing one is replaced only when it is a regular file of the process's
// own account.
int openAuditCopy(const std::string& path);

// The command line split at blanks into its words.
std::vector<std::string> commandWords(const std::string& line);

// Runs the command's words without a shell, the text on its standard input,
// and waits for it; false (and the reason in *why) when it could not start.
bool runPrintCommand(const std::string& line, const std::string& text, std::string* why = nullptr);

// What Print writes: the title framed by newlines when there is one, then
// the viewer's text; nothing at all when the text is empty.
std::string printedText(const std::string& title, const std::string& text);

}  // namespace zrsadmin
