// Texts of registrations in their canonical form, and the expansion of the
// host's name and address into an object instance.
//
// In a text a backslash with three digits stands for the octet of that octal
// value; the canonical form writes every octet that is not printable (and the
// backslash itself) that way, every other one as it is.
#pragma once

#include <string>

// The octets a text stands for: false for a backslash without three octal
// digits or more than max octets.
bool QZsstr2octets(const std::string& text, size_t max, std::string* octets);
// The canonical text of octets.
std::string QZsoctets2str(const std::string& octets);
// The text in canonical form, at most max octets: false when it does not
// convert.
bool LRF_Canonical(const std::string& text, size_t max, std::string* out);

// The longest instance either pass writes.
constexpr size_t kLrfInstanceMax = 2048;

// The instance with '!' replaced by host and '~' by addr. The result's
// escapes are its own: a character escaped in the record stays literal
// through both passes. False (message 21 for a special character whose
// replacement is empty) when the expansion fails.
bool LRF_ExpandHost(const std::string& text, const std::string& host, std::string* out);
bool LRF_ExpandAddr(const std::string& text, const std::string& addr, std::string* out);
