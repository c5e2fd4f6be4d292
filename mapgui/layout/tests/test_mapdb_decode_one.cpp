// One input through the record decoders, and back.
#include "test_mapdb_decode_one.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "layout/MapDbRecords.h"

namespace {

// Records pass as void pointers, so one sequence of steps serves all four types. The encoder
// returns nonzero on success and hands over a buffer the caller must free.
struct Codec {
    void* (*decode)(char*, int);
    int (*encode)(void*, char**, int*);
    void (*release)(void*);
};

// The order is the meaning of the first input byte: 6 % 4 is 2, the submap codec.
const Codec kCodecs[] = {
    {decodeMapInfo, encodeMapInfo, [](void* r) { freeMapInfo(static_cast<mapinfo*>(r)); }},
    {decodeMapObject, encodeMapObject, [](void* r) { freeObjInfo(static_cast<objinfo*>(r)); }},
    {decodeSubmapInfo, encodeSubmapInfo, [](void* r) { freeSubmapInfo(static_cast<submapinfo*>(r)); }},
    {decodeMapSymbol, encodeMapSymbol, [](void* r) { freeSymInfo(static_cast<syminfo*>(r)); }},
};

}  // namespace

int mapdbDecodeOne(const uint8_t* data, size_t size) {
    // An empty input has no byte to pick a decoder, and the upper limit keeps the length well
    // within int.
    if (size < 1 || size > (1u << 20)) return 1;
    const Codec& c = kCodecs[data[0] % 4];
    // A copy of exactly the input's size, so the sanitizers see any read
    // past the end.
    std::vector<char> bytes(data + 1, data + size);
    void* record = c.decode(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
    if (!record) return 1;
    char* first = nullptr;
    int firstLength = 0;
    if (!c.encode(record, &first, &firstLength)) abort();
    c.release(record);
    // The second pass starts from the encoder's own output, so the input itself need not be in the
    // form the encoder writes.
    void* again = c.decode(first, firstLength);
    if (!again) abort();
    char* second = nullptr;
    int secondLength = 0;
    if (!c.encode(again, &second, &secondLength)) abort();
    if (firstLength != secondLength || memcmp(first, second, static_cast<size_t>(firstLength)) != 0) abort();
    c.release(again);
    free(first);
    free(second);
    return 0;
}
