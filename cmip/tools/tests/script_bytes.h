// The items of a CMIS operation script as the tests and benchmarks write
// them: little-endian 2- and 4-byte numbers, identifiers, a few values.
#pragma once

#include <initializer_list>
#include <string>

namespace scriptbytes {

inline std::string s16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string s32(int v) { return s16(v & 0xFFFF) + s16((v >> 16) & 0xFFFF); }
inline std::string oid(std::initializer_list<int> arcs) {
    std::string s = s16(static_cast<int>(arcs.size()));
    for (int a : arcs) s += s32(a);
    return s;
}
inline std::string integer(int v) { return s16(401) + s32(v); }
inline std::string octets(const std::string& b) { return s16(402) + s16(static_cast<int>(b.size())) + b; }

}  // namespace scriptbytes
