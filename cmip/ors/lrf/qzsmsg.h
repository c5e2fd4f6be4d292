// The registration tool's messages: catalogue "qzs.cat", set 1, numbers 1 to
// 37, each with its built-in text. Numbers 1 and 2 go to standard output, the
// others to standard error; a message with a non-zero status ends the
// program with it.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

// The text of message n with its positional values ("%1$s" .. "%5$s") put in.
std::string LRF_MessageText(int n, std::initializer_list<std::string> args);

void LRF_Message(int n, int status, std::initializer_list<std::string> args);

// Where messages go instead of the standard streams (the tests' record): the
// number, the status and the text; the program does not end. Null restores.
using LrfMessageSink = std::function<void(int, int, const std::string&)>;
void LRF_SetMessageSink(LrfMessageSink sink);
