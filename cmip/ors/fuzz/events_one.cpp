#include "events_one.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qzcmapi.h"
#include "slave_events.h"

int eventsOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = "/tmp/events_one." + std::to_string(getpid());
    unlink(path.c_str());
    unlink(ORSf::LockPath(path).c_str());
    std::vector<unsigned char> dec(1 << 16);
    int n = QZcDecode(data + 1, static_cast<int>(size - 1), dec.data(), static_cast<int>(dec.size()));
    if (n < 0) return 0;
    {
        ORSfrw db(path.c_str());
        if (!db.IsOpen()) return 0;
        const int action = (data[0] & 1) ? 8 : 7;
        OrsEventResult r = applyUpdateEvent(action, reinterpret_cast<const QZcValue*>(dec.data()), db, nullptr);
        if (r.applied < 0 || r.skipped < 0) std::abort();
        // Whatever the event held, the header still agrees with the lines.
        std::string sum;
        if (db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) != 0 || db.CsumFile().str() != sum) std::abort();
    }
    unlink(path.c_str());
    unlink(ORSf::LockPath(path).c_str());
    return 0;
}
