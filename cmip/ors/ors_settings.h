// The registration daemon's waits and sizes that its environment may set
// (the tests shorten them; doc/admin.md names each with its default). One
// table holds their names, bounds and defaults, so that a wrong value is
// refused when the daemon starts instead of being taken silently for the
// default when the wait is armed.
#ifndef ORS_SETTINGS_H
#define ORS_SETTINGS_H

enum class OrsSetting {
    DownloadIdle,     // seconds a download may stall
    DownloadMax,      // bytes a download may bring
    HandOverWait,     // seconds a hand-over waits for the new master
    RequestDeadline,  // seconds a slave's request waits for its confirm
    ResyncSettle,     // seconds a master's change may have events on the way
    SlaveWake,        // the slave loop's longest sleep
    SlaveVerify,      // seconds between checks of the own slave entry
    UploadRetry,      // seconds after a failed upload
    HandOverResend,   // seconds between announcements of a cut hand-over
    LevelWait,        // seconds a new master levels its copy with the old one
};

// false, after "regsvcd: <name> must be <lo> to <hi>, not ..." on standard
// error for each, when one is set to anything but a number within bounds.
bool orsCheckSettings();

// The setting's value, its default when unset (or wrong: the daemon has
// refused that at its start).
long orsSetting(OrsSetting which);

#endif
