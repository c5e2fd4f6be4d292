/*
 * Replays a byte string as a peer's stream: each piece is added, the whole messages are taken out,
 * and the gatherer is compacted before the next piece. The first refusal ends the run.
 */
#include "daemon_input_one.h"

#include "decode_one.h"
#include "gather.h"
#include "qzdaemon.h"

int qzdInputOne(const uint8_t* data, size_t size) {
    if (size < 2) return -1;
    const int which = data[0] & 3;
    const bool frames = (data[0] & 4) != 0;
    unsigned seed = data[1];
    QZdFraming framing = which == 0 ? QZdFraming(qzdFrameChannelMsg)
                         : which == 1 ? QZdFraming(qzdFramePmMessage)
                                      : QZdFraming(qzdFrameTrapRecord);
    qzd::Gatherer in(frames, &framing);
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    size_t left = size - 2;
    while (left > 0) {
        seed = seed * 1103515245u + 12345u;
        // Sizes run from 1 to 97 and repeat for the same seed: 1 becomes 1103527590, whose upper
        // half 16838 leaves 57, so 58 bytes.
        size_t piece = 1 + (seed >> 16) % 97;
        if (piece > left) piece = left;
        if (!in.add(bytes, piece)) return -1;
        bytes += piece;
        left -= piece;
        for (;;) {
            const char* msg = nullptr;
            long n = in.next(&msg);
            if (n < 0) return -1;
            if (n == 0) break;
            if (which == 0) qzwDecodeOne(reinterpret_cast<const uint8_t*>(msg), size_t(n));
        }
        in.compact();
    }
    return in.partial() ? -1 : 0;
}
