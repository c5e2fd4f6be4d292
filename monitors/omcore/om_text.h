// The record text's delimiters and their one escape: a backslash directly
// before "%S", "%P" or "%E" makes it data.
#pragma once

#include <string>

// Position of the first delimiter in text not preceded by a backslash (an
// occurrence at the very start counts), or std::string::npos.
size_t finddelim(const std::string& text, const char* delim, size_t from = 0);
// Removes every backslash standing directly before "%S", "%P" or "%E".
std::string& unescparm(std::string& text);
// 0 when every character is a decimal digit (an empty text counts), else -1.
int chknumeric(const std::string& text);
// A value put into a request record: the delimiters it holds escaped, so
// that a community holding "%P" cannot rewrite the request.
std::string omEscapeValue(const std::string& value);
