// What the feeders' tests run beside them: a fresh object database with the
// station's fields, dadi, and the map side (zrlockd, xxmd) that gives dadi's
// new objects their ids.
#pragma once

#include <sys/types.h>

#include <string>

// The machine's services with extmond on the given port (0: without it).
std::string servicesWithExtmond(int port);

class TopologySide {
public:
    // Fails the calling test when a piece does not come up.
    void start();
    void startDadi();
    void stopDadi();
    void stop();

private:
    pid_t dadi_ = -1, lockd_ = -1, xxmd_ = -1;
};
