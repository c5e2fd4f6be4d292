// The map program's registry readers over the checked-in corpus and seeded
// mutations of it.
//
// usage: mapgui_atlas_registry_replay CORPUS_DIR [MUTATIONS_PER_FILE] [SEED]
#include "corpus_replay.h"
#include "registry_one.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, atlasRegistryOne); }
