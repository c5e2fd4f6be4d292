// Private sealed messages: the integrity token and the message text are
// joined, encrypted under the session's confidentiality key, and carried in
// the token field while the message field goes empty.
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_session.h"

namespace {

zelta_error_code confKey(zelta_scb* s) {
    if (s->des_conf_key.length != 0) return 0;
    zelta_keyblock key = {0, 0, nullptr};
    zelta_error_code rc = zelta_des_key_translate(s, 2, &key);
    if (!rc) s->des_conf_key = key;
    return rc;
}

void freeData(zelta_data* d) {
    if (d->data) {
        explicit_bzero(d->data, d->length);
        free(d->data);
    }
    d->data = nullptr;
    d->length = 0;
}

}  // namespace

zelta_error_code build_data_to_encrypt(const zelta_sealed_msg* sealed, zelta_data* out) {
    const uint32_t t = sealed->message_token.length, m = sealed->message_buffer.length;
    const size_t size = static_cast<size_t>(t) + m + 8;
    char* buf = static_cast<char*>(malloc(size));
    if (!buf) return GXQ_E_NOMEM;
    int n = data2string(&sealed->message_token, buf);
    data2string(&sealed->message_buffer, buf + n);
    out->length = static_cast<uint32_t>(size);
    out->data = buf;
    return 0;
}

zelta_error_code get_data(const zelta_data* input, zelta_data* token, zelta_data* message) {
    *token = zelta_data{0, nullptr};
    *message = zelta_data{0, nullptr};
    int n = string2data(token, input->data, input->length);
    if (n < 0) {
        *token = zelta_data{0, nullptr};
        return 0;
    }
    if (string2data(message, input->data + n, input->length - static_cast<uint32_t>(n)) < 0)
        *message = zelta_data{0, nullptr};
    // An empty field carries no storage.
    if (token->length == 0) freeData(token);
    if (message->length == 0) freeData(message);
    return 0;
}

zelta_error_code zelta_make_private(zelta_scb* s, zelta_sealed_msg* sealed) {
    zelta_error_code rc = confKey(s);
    if (rc) return rc;
    zelta_data plain = {0, nullptr}, cipher = {0, nullptr};
    if ((rc = build_data_to_encrypt(sealed, &plain))) return rc;
    rc = zelta_cdmf_encrypt(&s->des_conf_key, &plain, &cipher, 1);
    freeData(&plain);
    if (rc) return rc;
    freeData(&sealed->message_token);
    freeData(&sealed->message_buffer);
    sealed->message_token = cipher;
    return 0;
}

zelta_error_code zelta_read_private(zelta_scb* s, zelta_data* token, zelta_data* message) {
    zelta_error_code rc = confKey(s);
    if (rc) return rc;
    zelta_data plain = {0, nullptr};
    if ((rc = zelta_cdmf_encrypt(&s->des_conf_key, token, &plain, 0))) return rc;
    zelta_data t = {0, nullptr}, m = {0, nullptr};
    rc = get_data(&plain, &t, &m);
    freeData(&plain);
    if (rc) return rc;
    freeData(token);
    *token = t;
    *message = m;
    return 0;
}
