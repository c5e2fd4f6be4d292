/*
 * Turns one fuzz input into a decode and, when that succeeds, a fresh encode, so reading and
 * writing are both exercised. The result is 0 for a message read and written again, 1 for empty,
 * refused or incomplete input, and 2 for a request reader that reports using more bytes than it
 * got.
 */
#include "decode_one.h"

#include "topm_msg.h"

#include <memory>

namespace {

// What was read must write itself again without trouble.
int rewrite(topmMessage& m) {
    TopmBufferOut out;
    m.encode(out);
    return 0;
}

template <class Reply>
int readReply(const char* bytes, size_t n) {
    Reply r;
    TopmBufferIn in(bytes, n);
    if (r.readFields(in) < 0) return 1;
    return rewrite(r);
}

}  // namespace

int topmDecodeOne(const uint8_t* data, size_t size) {
    if (size == 0) return 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t n = size - 1;
    // The remainder picks the reader: 7 gives 2, the list reply.
    switch (data[0] % 5) {
    case 0: {
        topmMessage* m = nullptr;
        size_t used = 0;
        if (topmReadRequest(bytes, n, &m, &used) <= 0) return 1;
        std::unique_ptr<topmMessage> own(m);
        return used <= n ? rewrite(*m) : 2;
    }
    case 1: return readReply<objRespMessage>(bytes, n);
    case 2: return readReply<objListRespMessage>(bytes, n);
    case 3: return readReply<openRespMessage>(bytes, n);
    default: return readReply<intRespMessage>(bytes, n);
    }
}
