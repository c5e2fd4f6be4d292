// The encoding that carries a picture through mail: the classic uuencoded
// form ("begin <mode> <name>", lines of up to 45 bytes, "`" and "end"), cut
// into pieces of 50 lines that are mailed one per packet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string uuencode(const std::vector<uint8_t>& data, const std::string& name, int mode = 0600);

// The text cut after every `lines` lines; the last piece may be shorter.
std::vector<std::string> splitLines(const std::string& text, size_t lines = 50);
// The name suffix of piece k (from 0): "aa", "ab", ... "zz".
std::string pieceSuffix(size_t k);

// Decodes the first begun file of the text. False without a begin line, or
// with a line whose length does not match its characters, or without "end".
// The name of the begin line is only reported, never used as a path.
bool uudecode(const std::string& text, std::vector<uint8_t>* out, std::string* name = nullptr);
