// The class table of one run and its image in mib.odi.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "oc_types.h"

class OcTable {
public:
    oc_template* head() const { return head_; }

    // Fills the table from the file at path. 0 when it was read to its end
    // (a missing file is an empty table), -1 when it could not be opened or
    // was damaged: the message is on standard error and the table holds the
    // classes before the damage, and the whole rows whose values are damaged
    // (see damaged()).
    int oc_load_mib(const std::string& path);
    // The same over an open stream (the fuzz target's entry).
    int load(FILE* in);

    // Writes the whole table to path: into a file of its own beside it, then
    // renamed over it, so a failure or a kill leaves the old file whole.
    // false with *why (the system's error text) when it could not.
    bool oc_write_mib(const std::string& path, std::string* why) const;
    void write(FILE* out) const;

    void oc_append(oc_template* rec);
    // 1 when neither the name nor the registration identifier is taken,
    // else -1 after the message.
    int oc_check_duplicate(const oc_template* rec, FILE* out) const;
    // 2 when a class of that name was replaced in its place, 1 when appended.
    int oc_replace(oc_template* rec);
    // 2 when the class of that name was unlinked, 1 when there is none.
    int oc_delete(const oc_template* rec);

    // Rows read whole whose values the table cannot hold; they stay listed
    // and can be deleted or replaced by name.
    const std::vector<const oc_template*>& damaged() const { return damaged_; }
    // The table may be written back: the file was read to its end and no
    // damaged row is left in it, so writing loses nothing it held.
    bool writable() const { return readWhole_ && damaged_.empty(); }

private:
    void forgetDamage(const oc_template* rec);

    oc_template* head_ = nullptr;
    oc_template* tail_ = nullptr;
    bool readWhole_ = true;
    std::vector<const oc_template*> damaged_;
};

bool oc_same_oid(const oid_value& a, const oid_value& b);
