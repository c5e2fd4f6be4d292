// The map's requests with a map open over the checked-in corpus and seeded
// mutations of it (through tools/qz-isolate).
//
// usage: mapgui_appmgr_map_requests_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "MapRequestHarness.h"
#include "corpus_replay.h"

namespace {
int serveOne(const uint8_t* data, size_t size) { return mapreqfuzz::serve(data, size) > 0 ? 0 : 1; }
}  // namespace

int main(int argc, char** argv) {
    mapreqfuzz::prepare();
    return qztest::corpusReplayMain(argc, argv, serveOne);
}
