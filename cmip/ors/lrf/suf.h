// The start-up file as the registration tool keeps it: one line per
// registration, "0:name:path:flag:F2:F3:F4:F5:F6:F7:", appended; a
// registration removed has its state overwritten with "1", so the file only
// grows and a line never changes its length. Changes hold a whole-file write
// lock; readers take none, and see a line whole or not at all.
#pragma once

#include <string>

// Another start-up file (-f); empty: qzsuf in the configuration directory.
extern std::string SUF_filename;

// The longest line, without its line end.
constexpr size_t kSufLineMax = 3607;

struct SufLine {
    std::string name, path, flag;
    std::string f[6];  // F2 to F7
};

// "r+" reads and writes, creating the file (0644); "r" reads. 0, or -1 for
// another mode or a file that cannot be opened.
int SUF_Open(const char* mode);
// Opens "r+" when not open, and rewinds: 0, or -4.
int SUF_Reset();
// The next live line from the current position: 0, -1 at the end, -4 when
// the file cannot be opened. Lines longer than kSufLineMax are passed over.
int SUF_Next(SufLine* out);
// One live line at the end: 0; -4 when the file cannot be opened or written,
// -3 when the line would be longer than kSufLineMax or a field holds a
// colon or a line end.
int SUF_Append(const SufLine& line);
// Marks every live line of name deleted: 0, or -4.
int SUF_Delete(const std::string& name);
int SUF_Rewind();
void SUF_Close();
// The path in use.
std::string SUF_Path();
