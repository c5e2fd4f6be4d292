// The rule-set directory /usr/QZ/conf/rulesets as zrcorrd takes it: each
// regular "*.rs" directly in it, owned by root and writable by nobody else,
// read from a descriptor opened without following a link and checked there.
// A scan tells which files are new, changed or gone since the last one.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct RuleSetFile {
    std::string name;    // "demo.rs"
    std::string text;    // what was read, when accepted
    std::string refusal; // why it was not, else empty
};

class RuleSetDir {
public:
    explicit RuleSetDir(std::string dir = "/usr/QZ/conf/rulesets") : dir_(std::move(dir)) {}

    struct Changes {
        std::vector<RuleSetFile> loaded;  // new or changed (accepted or refused)
        std::vector<std::string> gone;
    };
    // Looks again; `force` reads every file as if it had changed (SIGHUP).
    Changes scan(bool force);

    // A rule-set name a client may give: a plain "*.rs" name.
    static bool plainName(const std::string& name);
    // Reads one file by the rules above.
    RuleSetFile read(const std::string& name) const;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    struct Seen {
        dev_t dev;
        ino_t ino;
        off_t size;
        long mtimeNs;
        long ctimeNs;
        bool operator!=(const Seen& o) const {
            return dev != o.dev || ino != o.ino || size != o.size || mtimeNs != o.mtimeNs || ctimeNs != o.ctimeNs;
        }
    };
    std::string dir_;
    std::map<std::string, Seen> seen_;
};
