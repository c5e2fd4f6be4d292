/*
 * Checks one decoded reply, ends its line with a newline, then adds it to db or marks it deleted
 * and reports the change.
 */
#include "slave_replies.h"

#include "pmlink.h"

OrsReply applyUpdateReply(const QZcValue* reply, ORSfrw& db, bool fresh,
                          const std::function<void(const std::string&, bool)>& changed) {
    QZcValue* el = nullptr;
    std::string line;
    if (!isSequence(reply, 2, &el) || !isText(&el[0], &line) || el[1].t != QZC_VAL_UNIV ||
        el[1].u.univ.t != QZC_UNIV_BOOLEAN)
        return OrsReply::kMalformed;
    const bool live = el[1].u.univ.u.boolVal != 0;
    if (!line.empty() && line.back() != '\n') line.push_back('\n');
    QZsOrsEntry parsed;
    // The newline must be the last character and the only one, so a reply cannot bring in a second
    // line.
    if (line.find('\n') != line.size() - 1 || !QZsOrsParseLine(line, &parsed)) return OrsReply::kMalformed;
    if (live && parsed.live) {
        if (db.AddLine(line, true) < 0) return OrsReply::kUnchanged;
        if (changed) changed(line, false);
        return OrsReply::kAdded;
    }
    // A line whose own form is not live is never added, even with the flag set.
    if (live || fresh) return OrsReply::kUnchanged;
    std::string removed;
    if (db.DeleteLine(line, nullptr, &removed) < 0) return OrsReply::kUnchanged;
    if (changed) changed(removed.empty() ? line : removed, true);
    return OrsReply::kDeleted;
}
