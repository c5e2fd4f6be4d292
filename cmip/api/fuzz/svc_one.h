#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input as a received PEI message through every indication and
// confirmation of the CMIS services, asking for every keyword each
// delivers, and through the get-next and cancel-get indications. Aborts
// when a primitive reports more decode-buffer octets than it had, or fails
// yet leaves a value in the caller's vector. Returns how many primitives
// read the input.
int svcReceiveOne(const uint8_t* data, size_t size);
