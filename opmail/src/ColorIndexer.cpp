/*
 * Turns RGB pixels into palette indices in up to two passes. The first gives each new colour the
 * next free entry and succeeds if 256 are enough. Otherwise the colours are counted, the table is
 * rebuilt from the most frequent ones plus an even cube, and each distinct colour is mapped to its
 * nearest entry.
 */
#include "ColorIndexer.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

constexpr unsigned kCubeSteps = 6;

// 40 kept colours and 6 x 6 x 6 = 216 cube entries fill the table exactly; changing one constant
// alone stops the build.
static_assert(kKeptColours + kCubeSteps * kCubeSteps * kCubeSteps == 256, "the table has 256 entries");

// Levels 0 to 5 give 0, 51, 102, 153, 204 and 255.
uint8_t cubeValue(unsigned level) { return static_cast<uint8_t>(level * 255 / (kCubeSteps - 1)); }

// Squared distance, which orders colours as the true distance would, without a root.
long distance(uint32_t a, uint8_t r, uint8_t g, uint8_t b) {
    const long dr = long(a >> 16 & 0xFF) - r, dg = long(a >> 8 & 0xFF) - g, db = long(a & 0xFF) - b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

bool indexColors(const std::vector<uint32_t>& rgb, int width, int height, IndexedPicture* out) {
    out->width = width;
    out->height = height;
    out->pixels.assign(rgb.size(), 0);
    std::unordered_map<uint32_t, uint8_t> table;
    bool exact = true;
    for (size_t i = 0; i < rgb.size() && exact; ++i) {
        uint32_t c = rgb[i] & 0xFFFFFF;
        auto it = table.find(c);
        if (it == table.end()) {
            // The 257th distinct colour ends the exact pass.
            if (table.size() == 256) {
                exact = false;
                break;
            }
            uint8_t index = static_cast<uint8_t>(table.size());
            it = table.emplace(c, index).first;
            out->red[index] = static_cast<uint8_t>(c >> 16);
            out->green[index] = static_cast<uint8_t>(c >> 8);
            out->blue[index] = static_cast<uint8_t>(c);
        }
        out->pixels[i] = it->second;
    }
    if (exact) return true;

    // The colours by the share of the picture they cover, the most first
    // (equal shares by value, so that a picture always gets one table).
    std::unordered_map<uint32_t, size_t> counts;
    for (uint32_t c : rgb) ++counts[c & 0xFFFFFF];
    std::vector<std::pair<uint32_t, size_t>> byShare(counts.begin(), counts.end());
    std::sort(byShare.begin(), byShare.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // Filling restarts at entry 0. At least 257 colours exist here, so all 40 places are taken and
    // the cube overwrites the rest of the first pass's table.
    int entries = 0;
    auto add = [&](uint8_t r, uint8_t g, uint8_t b) {
        out->red[entries] = r;
        out->green[entries] = g;
        out->blue[entries] = b;
        ++entries;
    };
    for (int k = 0; k < kKeptColours && k < static_cast<int>(byShare.size()); ++k) {
        const uint32_t c = byShare[static_cast<size_t>(k)].first;
        add(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
    }
    for (unsigned r = 0; r < kCubeSteps; ++r)
        for (unsigned g = 0; g < kCubeSteps; ++g)
            for (unsigned b = 0; b < kCubeSteps; ++b) add(cubeValue(r), cubeValue(g), cubeValue(b));

    // Each colour's nearest entry, looked up once per colour.
    std::unordered_map<uint32_t, uint8_t> nearest;
    nearest.reserve(counts.size());
    for (const auto& [c, n] : counts) {
        (void)n;
        int best = 0;
        long bestDistance = -1;
        // The search stops at an exact match, and on a tie the lower entry wins. On the cube
        // alone, a channel of 25 goes to 0 (25 away) rather than 51 (26 away).
        for (int e = 0; e < entries && bestDistance != 0; ++e) {
            const long d = distance(c, out->red[e], out->green[e], out->blue[e]);
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = e;
            }
        }
        nearest.emplace(c, static_cast<uint8_t>(best));
    }
    for (size_t i = 0; i < rgb.size(); ++i) out->pixels[i] = nearest[rgb[i] & 0xFFFFFF];
    return false;
}
