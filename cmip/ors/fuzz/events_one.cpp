/*
 * Decodes the input after its first byte as an event's value and applies it to a scratch database
 * as an update event. Bytes that do not decode end the run quietly. A negative count, or a header
 * checksum that differs from the one computed from the lines, aborts.
 */
#include "events_one.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qzcmapi.h"
#include "scratch_db.h"
#include "slave_events.h"

int eventsOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<unsigned char> dec(1 << 16);
    int n = QZcDecode(data + 1, static_cast<int>(size - 1), dec.data(), static_cast<int>(dec.size()));
    if (n < 0) return 0;
    ScratchDb scratch("events_one");
    {
        ORSfrw db(scratch.path());
        if (!db.IsOpen()) return 0;
        // The first byte's low bit picks the action: 3 gives 8, 4 gives 7.
        const int action = (data[0] & 1) ? 8 : 7;
        OrsEventResult r = applyUpdateEvent(action, reinterpret_cast<const QZcValue*>(dec.data()), db, nullptr);
        if (r.applied < 0 || r.skipped < 0) std::abort();
        // Whatever the event held, the header still agrees with the lines.
        std::string sum;
        if (db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) != 0 || db.CsumFile().str() != sum) std::abort();
    }
    return 0;
}
