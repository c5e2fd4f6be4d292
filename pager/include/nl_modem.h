// The paging modem on a serial line: its command set from the modem file,
// the device opened and locked, line settings, commands and answers, reads
// with time-outs and DTR. One open device per process. Every wait watches
// the stop request (pager_wait.h).
#pragma once

struct MODEM_CHARACTERISTICS {
    char name[132];
    char init[132];
    char command_mode[132];
    char command_terminator;
    char dial[132];
    char dial_pause;
    char dial_hash;
    char dial_star;
    char dial_command_mode;
    char hangup[132];
    char valid_response[132];
    char valid_connect[132];
    int echo;
};

extern MODEM_CHARACTERISTICS modem_chars;
extern int modem_debug;

int modem_read(const char* path);
int modem_open(const char* device, const char* baud);
int modem_setchars(const char* baud, char parity, int dataBits, int stopBits, int flow);
int modem_timeout(int tenths);
int modem_init(const char* file, int line, const char* func);
int modem_puts(const char* file, int line, const char* func, const char* text);
int modem_putc(const char* file, int line, const char* func, char c);
int modem_dial(const char* file, int line, const char* func, const char* number);
int modem_dial_cm(const char* number);
void modem_drop_dtr(const char* file, int line, const char* func);
void modem_raise_dtr(const char* file, int line, const char* func);
int modem_hangup();
int modem_get(const char* file, int line, const char* func, char* buf, int max, int timeoutSeconds);
int modem_input(const char* file, int line, const char* func, char* buf, int max, const char* terms,
                int timeoutSeconds);
int modem_waitfor(const char* file, int line, const char* func, const char* text, int timeoutSeconds);
int modem_close(const char* file, int line, const char* func);
// The open device's descriptor, or -1.
int modem_fd();
