// Writing an application's registration back to its registration file.
#pragma once

#include <stdio.h>

class App;

// 0 when the file was replaced; -1 when the temporary file could not be
// made or renamed, or when the name no longer leads to a plain file inside
// the registration directory (a link, a ".." step, a directory leading
// out); the file is then unchanged.
int saveAppRegistration(App* app);
// The whole registration text to an open file.
void writeRegistration(App* app, FILE* file);
// writeRegistration to standard output.
void printAppRegistration(App* app);
// 0 when the registration file opens for reading and writing.
int isRegFileWritable(App* app);
