// A plain driver for decoder fuzz targets, for builds without libFuzzer: runs
// every file of a checked-in corpus through the decoder, then seeded random
// mutations of each, so the sanitizers see malformed input on every test run
// and a failure repeats with the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace qztest {

using Bytes = std::vector<uint8_t>;

// The decoder under test; its result is only counted (0 = decoded).
using DecodeOne = int (*)(const uint8_t* data, size_t size);

// A mutation that knows the format (length forms, tags, type bytes), tried
// beside the generic ones; may be null.
using FormatMutation = void (*)(Bytes& input, std::mt19937& rng);

// usage: PROGRAM CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
// Before each run the input is written to "corpus-replay-failure.bin" in the
// working directory, so a crash leaves the input behind; it is removed when
// every input passed. Returns the process's exit status.
int corpusReplayMain(int argc, char** argv, DecodeOne decode, FormatMutation formatMutation = nullptr);

}  // namespace qztest
