/*
 * Feeds the raw bytes to parseCarriers and aborts unless each name has 1 to 25 characters, all
 * from '!' to '~'.
 */
#include "carriers_one.h"

#include <cstdlib>
#include <string>

#include "Carriers.h"

int carriersOne(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& carrier : zrsadmin::parseCarriers(text)) {
        if (carrier.empty() || carrier.size() > 25) abort();
        for (unsigned char c : carrier)
            if (c <= ' ' || c >= 0x7f) abort();
    }
    return 0;
}
