// What a printer or dump writes, captured as text for the trace tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace xmpu {

inline std::string captured(const std::function<void(FILE*)>& print) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    print(f);
    std::fclose(f);
    std::string out(buf, size);
    std::free(buf);
    return out;
}

}  // namespace xmpu
