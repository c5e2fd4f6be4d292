// Small utilities of the SNMP library: white-space strip, checks of the SNMP
// data collector and the event configurator, station queries.
#pragma once

enum stripType { stripLeading = 0, stripTrailing = 1, stripBoth = 2 };

// Strips white space (POSIX locale) from text in place; inner white space
// stays. A null text is left alone.
void _QZstrip_whitespace(char* text, stripType mode);

// The collector's process-id file: QZSNMPCOLPIDFILE when set at the first
// call, else "/usr/QZ/pids/snmpCollectPid". Kept for the process.
const char* getSnmpCollectPidFile();
// 1 when another process holds a lock on the collector's process-id file.
int isSnmpCollectRunning();
// 1 when the collector is not installed, the station is a client, or it runs.
int isSnmpCollectHappy();
// 1 when "/usr/QZ/bin/xrdtrap" exists (looked at once per process).
int eventConfiguratorExists();
// This library never treats the station as a client station: 0.
int isCnode();
// Always null.
char* getServerName();
