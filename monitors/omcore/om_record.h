// One topology record parsed into its parameters, and the trace dumps of
// records.
#pragma once

#include <functional>
#include <string>

#include "om_trace.h"

struct ParsedRecord {
    static constexpr int kMaxParms = 66;
    static constexpr size_t kMaxParm = 254;
    std::string inparm[kMaxParms];
    // Index of the last parameter filled.
    int pi = 0;
};

// Parses recline into rec: pi for a well-formed record, 999 for an
// update-sequence record (handed to onSequence first), -999 when malformed.
// traceCuts: whether a parameter cut to its limit is traced.
int procrec(const std::string& recline, ParsedRecord& rec, OmTrace& trace, bool traceCuts,
            const std::function<void()>& onSequence);

// The record between the start and end lines of an invalid record, in
// slices of 200 characters.
void dumpbadrec(OmTrace& trace, const std::string& text);
// The record after "*** input record =", in the same slices.
void dumpinrec(OmTrace& trace, const std::string& text);
