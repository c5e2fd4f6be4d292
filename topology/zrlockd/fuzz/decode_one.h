// One lock message through the decoder: the input padded or cut to a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zrlock.h"

inline int zrlockDecodeOne(const uint8_t* data, size_t size) {
    char block[ZRLOCK_MSG_SIZE] = {};
    memcpy(block, data, size < sizeof block ? size : sizeof block);
    LockMsg m{};
    if (!zrLockDecode(block, &m)) return 1;
    int r = m.name != nullptr && strlen(m.name) <= ZRLOCK_MAX_NAME ? 0 : 2;
    char again[ZRLOCK_MSG_SIZE];
    zrLockEncode(&m, again);
    freeLockMsgName(&m.name);
    return r;
}
