// zrcorrd's copy of trapd's trap configuration: the category, source letter
// and severity the engine gives every event come from it, so that rules on
// them fire as trapd classifies the trap. It is read at start, when trapd
// announces a change (the event the trap tools send after writing the file,
// which trapd passes on in its stream) and on SIGHUP, as trapd reads it.
//
// The file is read on a thread of its own: the loop goes on serving its
// clients and timers meanwhile. The traps that come after the announcement
// wait for the new formats (holding()), so that each is taken with the
// formats trapd had for it; but no longer than a deadline, past which they
// go on with the formats in place and the log says so (a file that never
// ends reading must not stop correlation).
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "qzsnmp_pdu.h"
#include "qzsnmp_trapstream.h"

class TrapConfReader {
public:
    explicit TrapConfReader(int waitMs) : waitMs_(waitMs) {}
    ~TrapConfReader();
    TrapConfReader(const TrapConfReader&) = delete;
    TrapConfReader& operator=(const TrapConfReader&) = delete;

    // Reads the file again (QZtrapconfFile()); asked while a reading runs,
    // one more follows it, so the last change is always taken.
    void reload();
    // Traps wait: a reading runs and its deadline has not passed.
    bool holding() const { return reading_ && !late_; }
    // f runs once, on the loop, when traps may go on again (at once when
    // nothing holds them). A later call replaces an earlier one not yet run.
    void whenFree(std::function<void()> f);

    // A record of trapd's stream that announces a changed configuration: a
    // station event (trapd names a sending process only for those) of the
    // trap tools' kind.
    static bool announces(const trap_headerEMS& h, const QZsnmpPdu& pdu);

private:
    struct Shared;
    void start();
    void finished();
    void release();

    const int waitMs_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool reading_ = false;
    bool late_ = false;
    bool again_ = false;
    bool first_ = true;
    unsigned long round_ = 0;
    std::function<void()> waiting_;
};
