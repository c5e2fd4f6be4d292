// The receiving side of a picture: the packets of a text message's image
// found in the table by identifier and joined in their order 1, 2, 3 ...
// whatever order they arrived in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MailFolder.h"

// The packets of record i's image present in the table (at most its count).
int packetsPresent(const MailFolder& folder, size_t i);

// The uuencoded text of the packets joined in order; false when one cannot
// be read.
bool joinPackets(const MailFolder& folder, size_t i, std::string* joined);

enum { imageBuilt = 0, imageIncomplete = 1, imageUndecodable = 2 };
// The GIF bytes of record i's image.
int imageBytes(const MailFolder& folder, size_t i, std::vector<uint8_t>* gif);
