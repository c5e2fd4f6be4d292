/*
 * Feeds one input to both state file readers and aborts if the inform frames and damaged stretches
 * don't add up to its size.
 */
#include "decode_one.h"

#include <string>
#include <vector>

#include "informs.h"
#include "sequencemark.h"

int trapdStateDecodeOne(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<InformFrame> frames;
    std::vector<std::pair<size_t, size_t>> damaged;
    readInformFrames(bytes, &frames, &damaged);
    // Every byte is a frame's or a damaged stretch's, once.
    size_t covered = 0;
    // Each frame is built again for its length: 36 fixed bytes, community, 4 of check, so 45 for a
    // five-byte community.
    for (const InformFrame& f : frames) covered += informFrame(f.key, f.at).size();
    for (const auto& d : damaged) covered += d.second;
    if (covered != size) __builtin_trap();
    (void)markNumber(bytes.data(), bytes.size());
    return frames.empty() ? 1 : 0;
}
