// One registration request from untrusted bytes: decoded as a message, then
// served by the message function of its type over a small scripted registry
// in which the sender holds the update lock. Answers go to a channel that is
// not connected. Returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

int regRequestOne(const uint8_t* data, size_t size);
