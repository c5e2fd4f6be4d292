// One input through the carriers file's reader: the bytes as the file's text.
#pragma once
#include <cstddef>
#include <cstdint>

// Always 0; aborts when a carrier read could not stand in a profile entry.
int carriersOne(const uint8_t* data, size_t size);
