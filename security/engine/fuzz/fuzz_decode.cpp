// Fuzz target of the message decoder. Any image must be refused cleanly or
// decoded into a record that encodes, decodes and encodes again to the same
// bytes; the sanitizers catch reads past the image, leaks and double frees.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zrgss/zelta_codec.h"

namespace {

void release(void* record, zelta_msgtype type) {
    switch (type) {
        case ZELTA_SIGNED_MSG:
            xfree_signed_msg(static_cast<zelta_signed_msg*>(record));
            free(record);
            break;
        case ZELTA_SEALED_MSG:
            xfree_sealed_msg(static_cast<zelta_sealed_msg*>(record));
            free(record);
            break;
        case ZELTA_REP_ASAB_CERT2: xfree_rep_asab_cert(static_cast<zelta_rep_asab_cert*>(record)); break;
        case ZELTA_REQ_LSPWD: xfree_req_lspwd(static_cast<zelta_req_lspwd*>(record)); break;
        case ZELTA_REP_LSPWD: xfree_rep_lspwd(static_cast<zelta_rep_lspwd*>(record)); break;
        case ZELTA_REQ_GET_INFO: xfree_req_get_info(static_cast<zelta_req_get_info*>(record)); break;
        case ZELTA_REP_GET_INFO: xfree_rep_get_info(static_cast<zelta_rep_get_info*>(record)); break;
        case ZELTA_REQ_PUT_INFO:
        case ZELTA_REQ_PUT_INFO_PDBSYNCH: xfree_req_put_info(static_cast<zelta_req_put_info*>(record)); break;
        case ZELTA_REP_PUT_INFO:
        case ZELTA_REP_PUT_INFO_PDBSYNCH: xfree_rep_put_info(static_cast<zelta_rep_put_info*>(record)); break;
        case ZELTA_REQ_UPDATE_PROPERTIES:
        case ZELTA_REP_UPDATE_PROPERTIES:
            xfree_req_update_properties(static_cast<zelta_req_update_properties*>(record));
            break;
        case ZELTA_SYNCH_MSG_1:
        case ZELTA_SYNCH_MSG_2:
        case ZELTA_SDI_REQ: free(record); break;
        default: xfree_message(record); break;
    }
}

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
                release(again, type);
            }
            free(first.data);
        }
        release(record, type);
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
