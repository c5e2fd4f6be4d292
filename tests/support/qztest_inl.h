/*
 * Polls a condition every 5 ms until it holds or a steady-clock deadline passes.
 */
#pragma once
#include <chrono>
#include <thread>

namespace qztest {

template <class Pred>
bool eventually(Pred pred, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline is looked at, so even a timeout of 0 gives pred one try.
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace qztest
