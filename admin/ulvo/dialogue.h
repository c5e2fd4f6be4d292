// The table download dialogue: NUL-terminated strings over one TCP
// connection, read through a 512-byte receive buffer that lasts the whole
// connection. Strings of any length are read whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

constexpr unsigned short UlvoInfoPort = 40001;

class UlvoStringReader {
public:
    // receive(buffer, capacity): bytes read, 0 at the peer's close, -1 on an
    // error (errno set).
    using Receive = std::function<ssize_t(char*, size_t)>;
    explicit UlvoStringReader(Receive receive) : receive_(std::move(receive)) {}
    // A reader on a connected socket.
    static UlvoStringReader onSocket(int fd);

    // The next string (without its NUL). 1 when one was read, 0 when the peer
    // closed first, -1 on a receive error (errno set; the part of a string
    // read so far is dropped).
    int readString(std::string* out);

private:
    static constexpr size_t Capacity = 512;
    Receive receive_;
    char buf_[Capacity];
    size_t pos_ = 0;
    size_t len_ = 0;
};

// Sends the text with its terminating NUL in one send; false on failure.
bool ulvoSendString(int fd, const std::string& text);

// Removes blanks, tabs, carriage returns and line feeds at the end.
void ulvoTrimRight(std::string& line);
