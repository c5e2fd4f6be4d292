// What the paging clients share: the service's port, the host, the
// connection (with a time-out), the sender's name, and the reading of the
// server's answers (with a time-out: a server that stalls costs the client
// its wait, not its life).
#pragma once

#include <netdb.h>

#include <string>

#define PAGE_SERVICE "zrpagerd"
#define PAGE_SERVICE_PORT 8850

// The port in network order.
int pageServicePort();
// The host entry of the name, else of the dotted address; null when unknown.
hostent* pageServiceHost(const char* name);
// Seconds a client waits to connect and for each answer byte: the setting
// ZRPAGE_CLIENT_TIMEOUT, 120 by default.
int pageClientTimeout();
// The real user's login name (80 characters at most), or "-Unknown-".
std::string pageSenderName();

enum class ConnectResult { Connected, NoSocket, NoOption, NoConnection };
// Tries each address of the host; *fd is the connected socket.
ConnectResult pageConnect(hostent* h, int port, int* fd, int* savedErrno);

// pageConnect with the messages of pagesend and pagestatus on standard
// error (noConnectionFormat names program, host and error); the socket, or
// -1 after the message.
int pageConnectReporting(const char* prog, const char* host, hostent* h, int port, const char* noConnectionFormat);

// Reads answers to the end and closes: information texts are written as
// they are; the texts of the three outcomes are the caller's. The exit
// code: 0 for GOOD_REQUEST, 1 otherwise. A page's answers must not begin
// with a number (pageOnly).
struct AnswerTexts {
    const char* problem;
    const char* good;
    const char* bad;
};
int pageReadAnswers(int fd, const AnswerTexts& texts, bool pageOnly);

// One answer text into buf (1024 bytes): -1 when the wait or the receive
// fails or the peer closed, else the text's leading integer (0 without one).
int pageReceive(int fd, char* buf);
