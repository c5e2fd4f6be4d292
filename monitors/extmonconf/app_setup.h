// Setting an application up and taking it down: the copy of the feeder
// program under the application's program name, its local registration
// file, the registration and start commands (run with argument vectors,
// never through a shell), and the notification of a running feeder.
#pragma once

#include <string>
#include <vector>

#define EXTMON_BIN_DIR "/usr/QZ/bin"
#define EXTMON_LRF_DIR "/usr/QZ/lrf"
#define EXTMON_SOCKET_DIR "/usr/QZ/sockets"

std::string appProgramPath(const std::string& name);   // /usr/QZ/bin/OM<name>
std::string appLrfPath(const std::string& name);       // /usr/QZ/lrf/OM<name>.lrf
std::string appSocketPath(const std::string& name);    // /usr/QZ/sockets/OM<name>.socket

// Whether a feeder accepts connections on the application's socket.
bool feederRunning(const std::string& name);

enum class NotifyResult { Sent, NotRunning, Failed };
// Writes "configfileupdate" to the running feeder; the messages go to msgs.
NotifyResult notifyFeeder(const std::string& name, std::string* msgs);

// /usr/QZ/bin/extmon copied to the program path with its permission bits:
// written aside and renamed, never through a link. False after a message.
bool copyFeederProgram(const std::string& name, std::string* msgs);
// The two records of the application's registration file. False after a
// message.
bool writeLrf(const std::string& name, std::string* msgs);

// Runs the program with its arguments and waits: its exit status, or -1
// when it could not be started or was killed.
int runAndWait(const std::vector<std::string>& argv);
// Starts it without waiting (its end is collected later); the pid or -1.
int runInBackground(const std::vector<std::string>& argv);
// The message for a command that did not succeed.
std::string commandFailed(const std::vector<std::string>& argv, int status);

// Removes a file the program made; ENOENT is no failure. False after a
// message.
bool removeFile(const std::string& path, std::string* msgs);
