// The older trap configuration layout: an enterprise section ending at the
// line "ENTERPRISES", then trap lines of seven words, a quoted text and a
// marker that says how many continuation lines follow.
#pragma once

#include <string>
#include <vector>

struct OldEnterprise {
    std::string name, id;
};

struct OldTrap {
    std::string words[7];   // label, enterprise, generic, specific, then three kept as they are
    std::string text;       // with its quotes
    char marker = ' ';
    bool matched = false;
    std::vector<std::string> continuation;   // whole, with their line ends

    bool sameTrap(const OldTrap& o) const;
    std::string line() const;   // as written, continuation lines included
};

struct OldTrapFile {
    std::vector<OldEnterprise> enterprises;
    std::vector<std::string> enterpriseComments;   // the reference's, in place order
    std::vector<std::string> trapComments;
    std::vector<OldTrap> traps;
};

// Reads a file's text. storeMarkerLine: the "ENTERPRISES" line is kept as a
// record (the reference file) rather than dropped (the site's). False with a
// reason naming the line when a trap line is malformed.
bool readOldTrapFile(const std::string& text, bool storeMarkerLine, OldTrapFile& out,
                     std::string* why);
