/*
 * Hands the bytes after the first to one of four readers, picked by the first byte modulo 4. The
 * result is 0 when the reader accepts them and 1 when it does not or the input is empty.
 */
#include "decode_one.h"

#include <string>

#include "old_trap_file.h"
#include "time_range.h"
#include "trap_format_text.h"
#include "tralertd_request.h"

int trapTextDecodeOne(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 1;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        long n = frameSwitchRequest(text.data(), text.size());
        SwitchRequest r;
        return n > 0 && parseSwitchRequest(text.substr(0, static_cast<size_t>(n)), &r) ? 0 : 1;
    }
    case 1: {
        TimeRange r;
        if (!parseTimeRange(text, r))
            return 1;
        return r.startHead().empty() || r.endHead().empty();
    }
    case 2: {
        // The text merged into itself and into a fixed installed file.
        TrapMergeResult m;
        std::vector<std::string> lines = splitLines(text);
        bool ok = mergeTrapFormats(lines, lines, "fuzz", m);
        std::vector<std::string> installed =
            splitLines("a {1.2} 0 0\nEVENT_CLASS x\nBEGIN_SLOT_MAPPING\nEND_SLOT_MAPPING\n");
        // The call stands before "&& ok" so that this merge runs even if the first one failed.
        ok = mergeTrapFormats(installed, lines, "fuzz", m) && ok;
        return ok ? 0 : 1;
    }
    default: {
        OldTrapFile f;
        std::string why;
        // The remainder is 3 here, so the bit of value 4 is free to set storeMarkerLine: 3 gives
        // false, 7 gives true.
        return readOldTrapFile(text, data[0] & 4, f, &why) ? 0 : 1;
    }
    }
}
