// The trap configuration as the trap dialogs show it: a copy of the
// enterprises with their list lines and the trap items of each (one per
// distinct item text, with the numbers and description of the first
// format that gives it), and the category titles. The dialogs keep their
// own copy, so a reread of the configuration (a category list is built by
// one) never leaves them with freed records.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class TrapCatalog {
public:
    struct Trap {
        std::string item;  // "%-23.23s %-23.23s": event name, kind
        int generic;
        unsigned long specific;
        std::string description;
    };
    struct Enterprise {
        std::string name;
        std::string oid;   // dotted, no leading dot
        std::string line;  // "%-19.19s %s": name, oid
        std::vector<Trap> traps;
        // The trap of an item text.
        const Trap* find(const std::string& item) const;
        std::unordered_map<std::string, size_t> byItem;
    };

    // The library's enterprises, read from the configuration file first
    // when none are loaded (a failure is logged with `who` and the
    // library's text).
    static TrapCatalog load(const char* who);

    const std::vector<Enterprise>& enterprises() const { return enterprises_; }

    // The item text of a trap format's name and numbers.
    static std::string trapItem(const char* name, int generic, unsigned long specific);

    // The category list's titles by number (an empty one for an unused
    // number), read afresh from the configuration; the fixed default
    // table when it names no category 0.
    static std::vector<std::string> categoryTitles();

private:
    std::vector<Enterprise> enterprises_;
};
