// Byte-stream routines for a connected socket (0 success, 1 failure, the
// error left in errno), and the visible form of control characters.
#pragma once

#include <cstddef>

int sendString(int sock, const char* text);
int sendBuffer(int sock, const void* bytes, size_t length);
// Waits at most timeoutSeconds for each byte (0: without limit).
int recvUntil(int sock, char* buffer, const char* terms, size_t size, int timeoutSeconds);
int recvExact(int sock, char* buffer, size_t length, int timeoutSeconds);
void printChar(char c);
void printString(const char* text);
