/*
 * Splits a delimited topology record into numbered parameters and traces raw records in slices.
 * procrec clears the parameters first, so one ParsedRecord can be used for record after record.
 */
#include "om_record.h"

#include "om_text.h"

namespace {

void putParm(ParsedRecord& rec, int slot, std::string text, OmTrace& trace, bool traceCuts) {
    if (text.size() > ParsedRecord::kMaxParm) {
        text.resize(ParsedRecord::kMaxParm);
        if (traceCuts) trace.tracef("Max parm size exceeded(%d)\n", static_cast<int>(ParsedRecord::kMaxParm));
    }
    rec.inparm[slot] = std::move(text);
}

void slices(OmTrace& trace, const std::string& text) {
    // 450 characters give lines of 200, 200 and 50; an empty text gives none.
    for (size_t at = 0; at < text.size(); at += 200) trace.writetrace(text.substr(at, 200) + "\n");
}

}  // namespace

int procrec(const std::string& recline, ParsedRecord& rec, OmTrace& trace, bool traceCuts,
            const std::function<void()>& onSequence) {
    for (std::string& p : rec.inparm) p.clear();
    rec.pi = 0;
    if (recline.compare(0, 6, "%SSEQ=") == 0) {
        if (onSequence) onSequence();
        return 999;
    }
    size_t s = finddelim(recline, "%S");
    if (s == std::string::npos) return -999;
    size_t pos = s + 2;
    if (pos >= recline.size()) return -999;
    int pi = 0;
    // "%Sab%Pcd%E" puts "ab" in slot 0 and "cd" in slot 1 and returns 1, the last index and not
    // the count.
    while (pi < ParsedRecord::kMaxParms) {
        size_t p = finddelim(recline, "%P", pos);
        if (p != std::string::npos) {
            putParm(rec, pi, recline.substr(pos, p - pos), trace, traceCuts);
            rec.pi = pi;
            pos = p + 2;
            if (pos == recline.size()) return -999;
            // One leftover character cannot hold a delimiter, so it is ignored and the record ends
            // well: "%Sab%Px" returns 0. With nothing at all after %P the record is malformed.
            if (recline.size() - pos < 2) return pi;
            ++pi;
            continue;
        }
        size_t e = finddelim(recline, "%E", pos);
        if (e == std::string::npos) return -999;
        putParm(rec, pi, recline.substr(pos, e - pos), trace, traceCuts);
        rec.pi = pi;
        return pi;
    }
    // Reached once slots 0 to 65 are full; the remaining text is dropped and the record still
    // counts as parsed.
    trace.tracef("*** Number of parameters exceeds maximum allowed (%d)\n", ParsedRecord::kMaxParms - 1);
    rec.pi = ParsedRecord::kMaxParms - 1;
    return rec.pi;
}

void dumpbadrec(OmTrace& trace, const std::string& text) {
    trace.writetrace("*** start of invalid topo record ***\n");
    slices(trace, text);
    trace.writetrace("*** end of invalid topo record ***\n");
}

void dumpinrec(OmTrace& trace, const std::string& text) {
    trace.writetrace("*** input record =\n");
    slices(trace, text);
}
