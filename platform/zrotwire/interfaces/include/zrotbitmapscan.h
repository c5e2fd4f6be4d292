// A cursor over an entry's attribute bitmap, stepped in line with a walk over
// the row's attributes.
#pragma once

#include <cstdint>

enum bitStatusType { ON = 1, OFF = 2, END = 3 };

class BitMapScan {
public:
    explicit BitMapScan(uint32_t map) : bitmap(map) { reset(); }
    void reset() {
        cont = 0;
        bitmapScan = bitmap;
    }
    // The current bit; END once the cursor has passed bit 31.
    bitStatusType operator()() const { return cont >= 32 ? END : (bitmapScan & 1u) ? ON : OFF; }
    // Moves on and gives the bit arrived at; the step past bit 31 gives OFF,
    // every later one END.
    bitStatusType operator++() {
        if (cont >= 32) return END;
        cont++;
        bitmapScan >>= 1;
        return (bitmapScan & 1u) ? ON : OFF;
    }
    bitStatusType operator++(int) { return ++(*this); }

private:
    uint32_t bitmap;
    uint32_t bitmapScan;
    uint32_t cont;
};
