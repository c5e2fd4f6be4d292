/*
 * Decodes one input with the codec its first byte selects and checks that the result survives a
 * round trip. The record is encoded, decoded and encoded again, and both encodings must be equal.
 * Input that doesn't decode returns 1, but a failure after that aborts, so a fuzzer sees a crash.
 */
#include "decode_one.h"

#include "topo_handle.h"
#include "topo_ndbm.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Codec {
    void* (*decode)(char*, int);
    int (*encode)(void*, char**, int*);
};

// The positions are the codec numbers in the corpus files, and the modulo 8 below must match the
// number of entries.
const Codec kCodecs[] = {
    {decodeTopoInfo, encodeTopoInfo}, {decodeNetwork, encodeNetwork},     {decodeSegment, encodeSegment},
    {decodeNodeInfo, encodeNodeInfo}, {decodeIfInfo, encodeIfInfo},       {decodeNodeInfo1, encodeNodeInfo1},
    {decodeIfInfo1, encodeIfInfo1},   {decodeObject, encodeObject},
};

void release(void* rec) {
    Obj o = static_cast<Obj>(rec);
    // The summary record's free leaves strings alone; it has none after a decode.
    freeObject(o);
}

}  // namespace

int decodeOneRecord(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 1;
    const Codec& codec = kCodecs[data[0] % 8];
    std::vector<char> bytes(data + 1, data + size);
    void* rec = codec.decode(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
    if (!bytes.data() && !rec) return 1;
    if (!rec) return 1;
    // What decodes encodes again, and that decodes to the same bytes.
    char* again = nullptr;
    int length = 0;
    if (!codec.encode(rec, &again, &length)) abort();
    void* second = codec.decode(again, length);
    if (!second) abort();
    char* third = nullptr;
    int thirdLength = 0;
    // The two encodings are compared with each other, not with the input, which may be an older
    // version of the record.
    if (!codec.encode(second, &third, &thirdLength) || thirdLength != length || memcmp(again, third, length) != 0)
        abort();
    free(again);
    free(third);
    release(rec);
    release(second);
    return 0;
}
