// The flush stamp of a registration database ("qzors.flush" beside
// "qzors"): one line, its writer's pid, the time and a count, never the same
// text twice. A flush in any process (qzors -f, or a daemon whose file
// changed as a whole) writes it anew, and every process's registration
// cache that sees it changed forgets what it held.
//
// One thread at a time.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "orsidentity.h"
#include "qzors.h"

class ORSflushStamp {
public:
    explicit ORSflushStamp(std::string database = QZS_ORS_FILE);

    // The stamp of the database at path.
    static std::string PathOf(const std::string& database);
    // Watches the stamp of another database, as if never looked at.
    void SetDatabase(const std::string& database);
    // Whether the stamp is other than when this object last looked at it
    // or wrote it: a stamp there at the first look counts as changed. One
    // stat while the stamp's file stays as it was.
    bool Changed();
    // Writes a new stamp (aside, then renamed over the old: a reader sees
    // one whole); false where the process may not write it.
    bool Write();

private:
    std::string path_;
    std::string text_;  // the stamp as last seen or written
    ORSfileIdentity seen_;
};
