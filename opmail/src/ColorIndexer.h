// A picture taken from a TrueColor screen becomes the one-byte-per-pixel
// picture that GIF87a carries: with at most 256 colours each keeps its exact
// value. With more, the colours that cover the most of the picture (a
// window's grounds, shadows and text) keep theirs, and every other pixel
// takes the nearest colour of that table completed by an even 6 x 6 x 6
// cube, so that no colour moves by more than half a step of the cube.
#pragma once

#include <cstdint>
#include <vector>

#include "GifImage.h"

// The colours of a picture of more than 256 that keep their exact values.
constexpr int kKeptColours = 40;

// rgb: width x height pixels as 0xRRGGBB. True when the colours were kept
// exactly.
bool indexColors(const std::vector<uint32_t>& rgb, int width, int height, IndexedPicture* out);
