// Dotted IPv4 texts as the editor's forms take them: the check of an address
// or mask and the subnet of an address under a mask.
#pragma once

#include <string>

// 1 when the text holds exactly four numbers from 0 to 255 separated by
// points (blanks and a sign before a number pass, as does text after the
// fourth number that does not begin a fifth), else -1.
int check_ip_address(const char* text);

// The subnet text of address AND mask; false when either is not a dotted
// address (the caller tells which with check_ip_address).
bool subnetOf(const char* address, const char* mask, std::string& subnet);
