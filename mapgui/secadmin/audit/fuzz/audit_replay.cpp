// Audit files through the record reader, under the checked-in corpus and
// seeded mutations of it.
#include "audit_one.h"
#include "corpus_replay.h"

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, auditOne); }
