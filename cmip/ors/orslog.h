// The registration daemon's numbered log and trace messages.
#pragma once

#define ORSLINFO 1
#define ORSLWARNING 2
#define ORSLERROR 4
#define ORSLDISASTER 8
#define ORSTMINE 0x10
#define ORSTERROR 0x2000000
#define ORSTSTATE 0x4000000
#define ORSTPROC 0x8000000

// The index is the message's catalogue number less one; an index outside
// the table is the default message. v1 and v2 fill "%3$s" and "%4$s".
void ORSLog(int level, const char* file, int line, int index, const char* v1 = nullptr, const char* v2 = nullptr,
            const char* v3 = nullptr, const char* v4 = nullptr, const char* v5 = nullptr);
void ORSTrace(int level, const char* file, int line, int index, const char* v1 = nullptr, const char* v2 = nullptr,
              const char* v3 = nullptr, const char* v4 = nullptr, const char* v5 = nullptr);

// The text of a message as the log shows it, file and line included.
const char* ORSMessageText(int index);

#define ORS_LOG(level, n, ...) ORSLog(ORSL##level, __FILE__, __LINE__, (n)-1, ##__VA_ARGS__)
#define ORS_PROC(name) ORSTrace(ORSTPROC, __FILE__, __LINE__, 18, name)
