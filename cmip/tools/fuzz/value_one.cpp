// The octets decoded as one value, as a reply of the event log carries it,
// then read as every kind of event attribute and as a sieve's filter
// attribute, each into a buffer of exactly its room.
#include "value_one.h"

#include <vector>

#include "qzcmapi.h"
#include "qzeclient.h"
#include "qzems.h"
#include "qzevlog.h"

int qzeValueOne(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 1;
    ems_state = 0;
    std::vector<unsigned char> work(1 << 16);
    QZcValue v{};
    if (QZcDecodeValue(data, static_cast<int>(size), work.data(), static_cast<int>(work.size()), &v) < 0) return 1;
    int failures = 0;
    for (int kind = 0; kind <= 6; kind++) {
        for (int room : {64, 4096}) {
            std::vector<uint64_t> buf(static_cast<size_t>(room) / 8);
            void* r = nullptr;
            if (convert_event_value(kind, &v, buf.data(), room, &r) != 0) failures++;
        }
    }
    QZcAttribute a{};
    a.attributeValue = v;
    for (int room : {128, 8192}) {
        std::vector<uint64_t> buf(static_cast<size_t>(room) / 8);
        QZcFilter* f = nullptr;
        if (QZeCnvFilterAttr(&a, buf.data(), room, &f) == 0 && f) {
            std::vector<uint64_t> out(8192);
            QZcAttribute* back = nullptr;
            QZeCnvFilter(f, out.data(), 8 * 8192, &back);
        } else {
            failures++;
        }
        QZcAddress* addr = nullptr;
        if (QZeCnvAddrAttr(&a, buf.data(), room, &addr) != 0) failures++;
    }
    return failures;
}
