#include "ColorIndexer.h"

#include <unordered_map>

namespace {

uint8_t level(unsigned c, unsigned steps) { return static_cast<uint8_t>((c * (steps - 1) + 127) / 255); }
uint8_t value(unsigned l, unsigned steps) { return static_cast<uint8_t>(l * 255 / (steps - 1)); }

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
    for (unsigned v = 0; v < 256; ++v) {
        out->red[v] = value(v >> 5, 8);
        out->green[v] = value((v >> 2) & 7, 8);
        out->blue[v] = value(v & 3, 4);
    }
    for (size_t i = 0; i < rgb.size(); ++i) {
        uint32_t c = rgb[i];
        out->pixels[i] =
            static_cast<uint8_t>(level((c >> 16) & 0xFF, 8) << 5 | level((c >> 8) & 0xFF, 8) << 2 | level(c & 0xFF, 4));
    }
    return false;
}
