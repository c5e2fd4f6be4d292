// Records that are bytes and nothing else, as the dbm layer's tests, its
// killed-writer loop and the fuzz target of a store's file store them: a
// record is a std::string of its bytes.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace dbmbytes {

inline void* decodeBytes(char* data, int length) { return new std::string(data, static_cast<size_t>(length)); }
// A record of no bytes still gets a buffer of its own: the layer frees it.
inline int encodeBytes(void* record, char** data, int* length) {
    const std::string* bytes = static_cast<const std::string*>(record);
    *data = static_cast<char*>(malloc(bytes->size() ? bytes->size() : 1));
    if (!*data) return 0;
    memcpy(*data, bytes->data(), bytes->size());
    *length = static_cast<int>(bytes->size());
    return 1;
}

}  // namespace dbmbytes
