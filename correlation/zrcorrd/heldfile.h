// The files zrcorrd keeps between its runs (the events its rule sets held,
// the next correlation id) in a directory of root's alone: written beside
// their place and renamed over it, so a run that ends half-way leaves the
// last whole version; read only when they are regular files of the daemon's
// own user that nobody else may read or write, no link followed.
#pragma once

#include <string>

class HeldFile {
public:
    HeldFile(std::string dir, std::string name) : dir_(std::move(dir)), name_(std::move(name)) {}
    // False with the reason when the text could not be put in place whole.
    // Durable: on the disk before it replaces the last version (else a
    // crash of the daemon, not of the system, finds it whole).
    bool save(const std::string& text, std::string* why, bool durable = true) const;
    // True with the text (empty when there is no file); false with the
    // reason when a file is there but is not to be trusted or read.
    bool load(std::string* text, std::string* why) const;
    // Takes the file away (once read, so that an older state is never read
    // twice).
    void remove() const;
    std::string path() const { return dir_ + "/" + name_; }

private:
    std::string dir_;
    std::string name_;
};
