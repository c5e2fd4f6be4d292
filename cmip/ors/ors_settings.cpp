/*
 * Looks up the daemon's waits and sizes in the environment through one table of names, bounds and
 * defaults, checked whole by orsCheckSettings and read a row at a time by orsSetting.
 */
#include "ors_settings.h"

#include "qzenvsetting.h"

namespace {

struct Knob {
    const char* name;
    long lo, hi, dflt;
};

// In the order of OrsSetting.
const Knob kKnobs[] = {
    {"QZORS_DOWNLOAD_IDLE", 1, 86400, 180},
    {"QZORS_DOWNLOAD_MAX", 1, 1L << 40, 1L << 30},
    {"QZORS_HANDOVER_WAIT", 1, 86400, 300},
    {"QZORS_REQUEST_DEADLINE", 1, 86399, 120},
    {"QZORS_RESYNC_SETTLE", 1, 3600, 60},
    {"QZORS_SLAVE_WAKE", 1, 86399, 60},
    {"QZORS_SLAVE_VERIFY", 1, 86399, 1800},
    {"QZORS_UPLOAD_RETRY", 1, 86399, 60},
    {"QZORS_HANDOVER_RESEND", 1, 86399, 60},
    {"QZORS_LEVEL_WAIT", 1, 86399, 240},
};

}  // namespace

bool orsCheckSettings() {
    bool ok = true;
    for (const Knob& k : kKnobs) {
        long v = k.dflt;
        // The call stands left of && so that later knobs are still checked after one has failed.
        ok = qzEnvSetting("regsvcd", k.name, k.lo, k.hi, &v) && ok;
    }
    return ok;
}

long orsSetting(OrsSetting which) {
    const Knob& k = kKnobs[static_cast<int>(which)];
    long v = k.dflt;
    qzEnvSetting("regsvcd", k.name, k.lo, k.hi, &v);
    return v;
}
