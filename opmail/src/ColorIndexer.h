// A picture taken from a TrueColor screen becomes the one-byte-per-pixel
// picture that GIF87a carries: with at most 256 colours each keeps its exact
// value; with more, every pixel takes the nearest colour of a fixed
// 256-colour palette (8 reds, 8 greens, 4 blues).
#pragma once

#include <cstdint>
#include <vector>

#include "GifImage.h"

// rgb: width x height pixels as 0xRRGGBB. True when the colours were kept
// exactly.
bool indexColors(const std::vector<uint32_t>& rgb, int width, int height, IndexedPicture* out);
