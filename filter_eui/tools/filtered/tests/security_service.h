// The real security daemon for filtered's tests, behind a header free of the
// security library's types (its Boolean meets the toolkit's otherwise).
#pragma once

#include <memory>

class SecurityService {
public:
    SecurityService();
    ~SecurityService();
    // Starts zrsecd with security switched on or off.
    void start(bool on);

private:
    struct Daemon;
    std::unique_ptr<Daemon> daemon_;
};
