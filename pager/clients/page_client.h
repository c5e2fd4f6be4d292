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

// One answer text into buf (1024 bytes): -1 when the wait or the receive
// fails or the peer closed, else the text's leading integer (0 without one).
int pageReceive(int fd, char* buf);
