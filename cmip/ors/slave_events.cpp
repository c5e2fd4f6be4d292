#include "slave_events.h"

namespace {

// A Text: octets whose last is the NUL its length counts.
bool text(const QZcValue* v, std::string* out) {
    if (!v || v->t != QZC_VAL_OS || v->u.os.t != QZC_OS_STRING) return false;
    int32_t n = v->u.os.u.string.length;
    const uint8_t* p = v->u.os.u.string.value;
    if (n < 1 || !p || p[n - 1] != 0) return false;
    out->assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n - 1));
    return out->find('\0') == std::string::npos;
}

bool sequence(const QZcValue* v, int32_t* n, const QZcValue** el) {
    if (!v || v->t != QZC_VAL_REC || v->u.rec.t != 0 || v->u.rec.n < 0 || (v->u.rec.n > 0 && !v->u.rec.v))
        return false;
    *n = v->u.rec.n;
    *el = static_cast<const QZcValue*>(v->u.rec.v);
    return true;
}

// A line as the file holds it: one live entry and its line end.
bool liveLine(std::string* line) {
    if (!line->empty() && line->back() != '\n') line->push_back('\n');
    QZsOrsEntry e;
    return line->size() > 1 && line->find('\n') == line->size() - 1 && QZsOrsParseLine(*line, &e) && e.live;
}

}  // namespace

bool orsTimeText(const std::string& t) {
    if (t.size() != 8) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

OrsEventResult applyUpdateEvent(int action, const QZcValue* info, ORSfrw& db,
                                const std::function<void(const std::string&, bool)>& changed) {
    OrsEventResult r;
    int32_t n = 0, lines = 0;
    const QZcValue *top = nullptr, *el = nullptr;
    std::string masterSum;
    if ((action != 7 && action != 8) || !sequence(info, &n, &top) || n != 2 || !text(&top[0], &masterSum) ||
        !sequence(&top[1], &lines, &el))
        return r;
    r.shapeOk = true;
    for (int32_t i = 0; i < lines; i++) {
        std::string line, time;
        if (action == 7) {
            if (!text(&el[i], &line) || !liveLine(&line)) {
                r.skipped++;
                continue;
            }
            int rc = db.AddLine(line, true);
            if (rc == ORS_DUPLICATE) r.unchanged++;
            else if (rc < 0) r.failed++;
            else {
                r.applied++;
                if (changed) changed(line, false);
            }
        } else {
            int32_t m = 0;
            const QZcValue* pair = nullptr;
            if (!sequence(&el[i], &m, &pair) || m != 2 || !text(&pair[0], &line) || !text(&pair[1], &time) ||
                !orsTimeText(time) || !liveLine(&line)) {
                r.skipped++;
                continue;
            }
            std::string removed;
            int rc = db.DeleteLine(line, time.c_str(), &removed);
            if (rc == ORS_NOT_FOUND) r.unchanged++;
            else if (rc < 0) r.failed++;
            else {
                r.applied++;
                if (changed) changed(removed.empty() ? line : removed, true);
            }
        }
    }
    std::string sum;
    r.checksumAgrees = db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) == 0 && sum == masterSum;
    return r;
}
