// A record read from a request belongs to the reader (the message hands out
// copies): held here, it is released whichever way the message function
// leaves, a failed read included.
#pragma once

#include <stdlib.h>

template <class T, void (*Release)(T*)>
struct HeldRecord {
    T* p = nullptr;
    HeldRecord() = default;
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;
    ~HeldRecord() {
        if (p != nullptr) Release(p);
    }
};

// A text made with malloc for a reply.
inline void releaseText(char* text) { free(text); }
