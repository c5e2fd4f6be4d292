#pragma once

#include <cstddef>
#include <cstdint>

// Loads the bytes as a mail folder and checks the table's invariants.
int folderOne(const uint8_t* data, size_t size);
