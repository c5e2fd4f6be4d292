// Fills the arguments into a message text as showmsg does: %s and %ld take
// an argument's text, %n$ selects one by number, %% is a percent sign, and
// backslash escapes are resolved in texts that come from the command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class MsgFormat {
public:
    MsgFormat(const char* text, bool escapes) : text_(text), escapes_(escapes) {}

    // Writes the message to out as it goes; on an error stops where it is met
    // (what was written stays) and gives the error text.
    bool write(const std::vector<std::string>& args, FILE* out, std::string* error) const;

private:
    // Resolves the escape at text_[i] (just after a backslash); advances i.
    void escape(size_t& i, FILE* out) const;

    std::string text_;
    bool escapes_;
};
