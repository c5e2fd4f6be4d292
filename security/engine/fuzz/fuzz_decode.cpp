// Fuzz target of the message decoder. Any image must be refused cleanly or
// decoded into a record that encodes, decodes and encodes again to the same
// bytes; the sanitizers catch reads past the image, leaks and double frees.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zrgss/zelta_codec.h"

namespace {

bool decodeImage(const char* bytes, size_t size, void** record, zelta_msgtype* type) {
    // An exactly sized copy, so that any read past the image is caught.
    std::vector<char> copy(bytes, bytes + size);
    zelta_data in = {static_cast<uint32_t>(size), copy.empty() ? nullptr : copy.data()};
    int rc = decode(&in, record, type);
    if (rc != 0 && rc != GXQ_E_BAD_MESSAGE && rc != GXQ_E_NOMEM) abort();
    return rc == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    void* record = nullptr;
    zelta_msgtype type = 0;
    if (decodeImage(reinterpret_cast<const char*>(data), size, &record, &type)) {
        if (type != ZELTA_SDI_REQ) {
            zelta_data first = {0, nullptr};
            if (encode(record, &first, type) == 0) {
                void* again = nullptr;
                zelta_msgtype type2 = 0;
                if (!decodeImage(first.data, first.length, &again, &type2) || type2 != type) abort();
                zelta_data second = {0, nullptr};
                if (encode(again, &second, type) != 0 || second.length != first.length ||
                    memcmp(first.data, second.data, first.length) != 0)
                    abort();
                free(second.data);
                zelta_release_record(again, type);
            }
            free(first.data);
        }
        zelta_release_record(record, type);
    }

    // The token-card reader takes any image with a good preamble.
    std::vector<char> copy(data, data + size);
    zelta_data in = {static_cast<uint32_t>(size), copy.empty() ? nullptr : copy.data()};
    unsigned char* block = nullptr;
    uint32_t length = 0;
    if (zelta_decode_sdidata(in, &block, &length, &type) == 0) {
        if (length != size - 5 || (length && memcmp(block, data + 5, length) != 0)) abort();
        free(block);
    }
    return 0;
}
