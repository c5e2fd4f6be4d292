// A stdio stream onto a line log: what a program prints with fprintf goes
// to the file as whole lines, each one write (text without its newline yet
// waits for the rest); what a full disk cannot take is held (QZlineLog) and
// written in order before the next line once there is room, followed by
// one line that says how many were held and lost. Nothing is buffered in
// the stream itself, so each line is in the file as soon as it is printed.
// The held lines get a last try when the stream is closed and when the
// program exits: what the disk takes then is all they get.
#pragma once

#include <cstdio>

// The stream writes to fd, which it owns from now on (closed with the
// stream); null with errno when it cannot be made (fd then stays the
// caller's).
FILE* QZlineStream(int fd);
