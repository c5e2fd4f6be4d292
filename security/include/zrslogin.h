// Login, shift-in and logout of a security user, the permitted login window,
// and the station utilities around them: the security semaphore, the user's
// processes, the X display name of a login and the login program hook.
#pragma once

#include <time.h>

#include <string>
#include <vector>

// ---- login session (zrslogin.cpp) ---------------------------------------------------------
// zrs_userLogin, zrs_shiftLogin, zrs_userLogout: zrsec.h.

// 3 when the process was started from the map program's command line: the
// login then records the parent's process id as the session's map program.
extern int cmd_line_flag;

// Starts the security client daemon on a client station unless the one named
// by its process-id file runs: 0, or 69 when it could not be forked.
int startup_clientd();
#define ZRS_CLIENTD_PROGRAM "/usr/QZ/bin/zrsecltd"
#define ZRS_CLIENTD_PIDFILE "/usr/QZ/pids/zrsecltd_pid"

// The login record of the security-on answer: reads the user's login cache
// for the server into sec_loginfo (null when there is none) and discards a
// cache whose daemon start time is not syncValue.
void zrs_loadLoginCache(long syncValue);

// ---- the user's credentials around a log-on attempt (zrscredsnapshot.cpp) ----------------------
// A log-on installs the key of the password it was given as the user's
// credential before the daemon has judged it. The credential files of the
// user as they were before: put back when the attempt fails, so that a
// wrong password never takes the current session's credential away.
class ZRSCredentialSnapshot {
public:
    // Reads the real user's credential cache files (none: nothing to keep).
    ZRSCredentialSnapshot();
    // Puts the files back as they were and removes any made since: true when
    // that was done whole.
    bool restore() const;

private:
    struct File {
        std::string name, bytes;
    };
    std::string dir_;
    bool taken_ = false;
    std::vector<File> files_;
};

// ---- permitted login times (zrslogintime.cpp) ---------------------------------------------
// Start and end are "HH:MM"; "00:00" to "24:00" is no restriction. Days are a
// mask: Monday 2, Tuesday 4, ... Saturday 64, Sunday 128.
// 0 when a login is permitted now, else 71 (also for malformed times).
int zrs_vfyPermLoginTime(const char* xStartTime, const char* xEndTime, int xDayOfWeek);
// When the window next ends (seconds since the epoch), 0 when unrestricted
// or malformed.
long zrs_compForceOffTime(const char* xStartTime, const char* xEndTime);
// The same, at a given time instead of now.
int zrs_vfyPermLoginTimeAt(const char* xStartTime, const char* xEndTime, int xDayOfWeek, time_t now);
long zrs_compForceOffTimeAt(const char* xStartTime, const char* xEndTime, time_t now);
// The weekday bit of a time (local time).
int zrs_weekdayBit(time_t t);

// ---- the security semaphore (zrssemaphore.cpp) ----------------------------------------------
// One System V semaphore serialising the processes that change the security
// files; root makes it and records it as ZRS_SEM_RECORD (qzownedipc.h), where
// every other process finds it. It is readable and writable by root and the
// security group ZRS_SEM_GROUP only.
#define ZRS_SEM_RECORD "zrs.lock"
#define ZRS_SEM_GROUP "qz"
extern int zrSecSemaphore;   // -1 until known
extern int IpcKey;           // the key root drew for it, once known
extern int page_q_err;       // errno of the last failed semaphore operation

// Creates the semaphore (and initialises it) when it does not exist (root
// alone makes it), else opens it once its creator has initialised it: 0 or
// -1.
int createZrSecSemaphore();
// Opens the existing semaphore: 0 or -1.
int getZrSecSemaphore();
// Waits for and takes the lock (released by the system when the process
// ends): 0 or -1.
int lockZrSecSemaphore();
int unlockZrSecSemaphore();
// Removes the semaphore: the system's result, 0 when none is known.
int removeZrSecSemaphore();

// ---- the user's processes (zrsprocess.cpp) ---------------------------------------------------
// The system's command name of the process (as /proc keeps it, at most 15
// characters) into proc_name (at least 256 bytes); "<unable to get program
// name>" when there is none. Returns null. The daemon records a process under
// this name and the logout compares with it.
char* zrs_getprocmd(char* proc_name, int procid);
#define ZRS_NO_PROGRAM_NAME "<unable to get program name>"

// Sends SIGTERM to the process procid when its command name is exactly
// procmd (not empty) and both its real and effective user are username's:
// the result of the signal call, or 70 when the process does not qualify.
int zrs_ZRproccesskiller(char* username, int procid, char* procmd);

// The logout's list of processes to end: per process its id in decimal and
// its command name, each a NUL-terminated field of its own.
struct ZRSProcEntry {
    int pid;
    std::string name;
};
// Appends one entry when it fits in bufSize: 1, else 0 (nothing written).
int zrs_addProcEntry(char* buf, int bufSize, int& used, int pid, const char* name);
// Reads count entries from the length bytes: 0, or 33 when they are not
// there or malformed.
int zrs_parseProcList(const char* buf, int length, int count, std::vector<ZRSProcEntry>& out);

// ---- station utilities (zrsstation.cpp) ------------------------------------------------------
// The X display of the login as other hosts can reach it, into disp (at
// least 256 bytes): 0, 67 (no host name or address), 68 (DISPLAY too long).
int zrs_setupDisplayName(char* disp);
// Logs the engine's texts of a status: type 1 a GSS status, else the
// mechanism's.
void do_gss_display_status(unsigned long status_value, int type);
// Logs the texts of a failed engine call's two statuses (zero ones say nothing).
void zrs_showStatuses(unsigned long major, unsigned long minor);
// Runs the security login program for "login" or (anything else) logout and
// returns its exit status; 222 when it could not be run or waited for, the
// raw wait status when it did not exit normally.
int zrs_QZwUserSecurity(const char* action_type);
#define ZRS_LOGIN_PROGRAM "/usr/QZ/bin/zrauth"
