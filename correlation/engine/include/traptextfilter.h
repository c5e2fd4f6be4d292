// The filter that makes a trap's binding text safe to hand to an operator's
// command: letters, digits and white space pass, the characters listed in
// "AdditionalLegalTrapCharacters" (besides "-" and ".") pass behind a
// backslash, every other character becomes "_". The word "disable" in the
// variable lets every character through unchanged.
//
// The value is what a double-quoted shell assignment line of the filtered
// text would give the variable, cut so that the line
// `ZRATTR_<n>="<text>"` holds at most 511 characters: the command sees the
// same value whether it was read from such a line or, as now, handed over in
// the environment, where nothing of it is parsed by a shell.
#pragma once

#include <string>

class TrapTextFilter {
public:
    static constexpr size_t kLineMax = 511;

    // The list that extends "-."; null or empty adds nothing.
    explicit TrapTextFilter(const char* additional);
    bool disabled() const { return disabled_; }
    // "-." and the additional characters.
    const std::string& allowed() const { return allowed_; }

    struct Result {
        std::string value;  // what the command sees
        std::string line;   // the assignment line the value stands for
        bool illegal = false;
        bool truncated = false;
    };
    Result filter(int bindingNumber, const std::string& text) const;

private:
    std::string allowed_;
    bool disabled_ = false;
};
