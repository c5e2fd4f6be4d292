// One input of each feeder decoder: the bytes as an agent's stream (cut into
// records at a read size the first byte chooses, each record parsed and its
// parameters unescaped) and as a configuration file (read as the feeder and
// as the server do), and as a bulk load file (each line parsed as a record
// and its sequence record checked).
#pragma once

#include <cstddef>
#include <cstdint>

int omRecordsOne(const uint8_t* data, size_t size);
int omConfigOne(const uint8_t* data, size_t size);
int omLoadFileOne(const uint8_t* data, size_t size);
