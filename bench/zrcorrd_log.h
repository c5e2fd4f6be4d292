// zrcorrd's log as a benchmark watches it over one run: whether zrcorrd
// said in it that traps were dropped on their way into the rule sets (its
// queue full, trapd's backlog past them). Our side forwarding fewer results
// than the traps trapd took, with nothing dropped and nothing said, is a
// fault of ours, not a rate we cannot keep.
#pragma once

#include <string>

#include "qztest.h"

class ZrcorrdLog {
public:
    // From now on.
    void mark() { from_ = qztest::readFile(kPath).size(); }
    // What was written since the mark (the whole log when it turned over).
    std::string since() const {
        const std::string text = qztest::readFile(kPath);
        return text.size() >= from_ ? text.substr(from_) : text;
    }
    bool saidDropped() const {
        const std::string text = since();
        return text.find("traps dropped") != std::string::npos || text.find("not correlated") != std::string::npos;
    }

private:
    static constexpr const char* kPath = "/usr/QZ/log/zrcorrd.log";
    size_t from_ = 0;
};
