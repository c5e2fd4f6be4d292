// What the layout engines share: the map program's debug output and its
// orderly end when memory runs out (declared here rather than through the
// model's header, since other programs carry the engines), zero-filled
// records, exact angles and checked float-to-int conversion.
#pragma once

#include <cmath>
#include <cstdlib>
#include <new>

void debugMessage(const char* format, ...);
[[noreturn]] void outOfMemory(const char* routine);

namespace engine {

// A zero-filled record with its member defaults, freed with free(); out of
// memory ends the program.
template <class T>
T* allocRecord() {
    void* p = calloc(1, sizeof(T));
    if (!p) outOfMemory(nullptr);
    return new (p) T();
}

constexpr double kTwoPi = 6.283185307179586;

// Cosine and sine of an angle in degrees, exact at the multiples of 90, so a
// point straight above, below or beside its anchor keeps the anchor's x or y.
inline double cosDeg(double a) {
    if (a == 0 || a == 360 || a == -360) return 1;
    if (a == 90 || a == 270 || a == -90 || a == -270) return 0;
    if (a == 180 || a == -180) return -1;
    return std::cos(a * kTwoPi / 360);
}
inline double sinDeg(double a) {
    if (a == 0 || a == 180 || a == 360 || a == -180 || a == -360) return 0;
    if (a == 90 || a == -270) return 1;
    if (a == 270 || a == -90) return -1;
    return std::sin(a * kTwoPi / 360);
}

// Truncation toward zero, kept inside a range in which coordinates can still
// be added and subtracted: NaN gives 0, anything beyond the range its end.
constexpr int kCoordLimit = 1 << 28;
inline int toInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= kCoordLimit) return kCoordLimit;
    if (v <= -kCoordLimit) return -kCoordLimit;
    return static_cast<int>(v);
}

}  // namespace engine
