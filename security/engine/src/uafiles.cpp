// LSF, signon, RAPPS and RUSERS files: names, version and realm lines, and
// storing what the server sends. See zelta_files.h for where they live.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_files.h"
#include "zrgss/zelta_trace.h"
#include "write_all.h"

namespace {

using zelta_internal::writeAll;

const char* kModule = "uatbl";
// The path functions return pointers into these buffers. A later call of the same function
// overwrites its text, so keep a copy if the value must last.
char tktroot[256], lsfroot[256], usroot[256], rapps[256], rusers[256], uatabl[256];
char lsfdir[256], usdir[256];

// buffer must hold 256 bytes. A missing parameter becomes an empty text, and a value longer than
// 255 characters is cut.
const char* copyParm(int number, char* buffer) {
    const char* v = scan_parm(number);
    snprintf(buffer, 256, "%s", v ? v : "");
    return buffer;
}

// A missing message becomes an empty text, which callers test for before using it as a keyword,
// extension or file name.
std::string messageText(uint32_t number) {
    const char* t = gxqmsgstr(number);
    return t ? t : "";
}

std::string upper(std::string s) {
    // toupper is undefined for negative values, so a char with the high bit set has to pass
    // through unsigned char.
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The kind's directory: 1 LSF, 3 US, anything else the LSF directory (which
// also holds the RAPPS and RUSERS tables).
std::string kindDir(int kind) { return kind == 3 ? get_usroot_path() : get_lsfroot_path(); }

// Makes the directory private when it is missing; refuses one that is not a
// real directory of ours closed to others.
bool privateDir(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return false;
    // Trailing slashes are removed because lstat on a path that ends in one would follow a
    // symbolic link; without it the link itself is examined and then refused as not being a
    // directory.
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        // Only a missing directory is created. Any other lstat error is a refusal, and so is a
        // missing parent, as mkdir makes one level only.
        if (errno != ENOENT || mkdir(path.c_str(), 0700) != 0) return false;
        // Looked up again so that a new directory passes the same test as an old one. That test
        // accepts mode 0750 but not 0755, where the bits for others are 5.
        if (lstat(path.c_str(), &st) != 0) return false;
    }
    // The installation makes them root's with group access for the station.
    return S_ISDIR(st.st_mode) && (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & 07) == 0;
}

// Creates or truncates a file of mode 0600 without following a link. An
// existing file is cut only after it proved to be a regular file of ours with
// no second name, so neither a planted link nor a second name of another
// file is ever emptied; a FIFO never blocks the open.
int openPrivate(const std::string& path) {
    // O_TRUNC is left out on purpose, since it would empty the file before the checks below have
    // run.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st;
    // The order matters: || stops at the first failure, so fchmod and ftruncate are reached only
    // after the file has passed. fchmod is needed because the mode given to open applies only to a
    // new file, and F_SETFL with 0 takes O_NONBLOCK off again for the writes.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() ||
        fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens a file of the private directories for reading, never through a link.
FILE* openForReading(const std::string& path) {
    // O_NOFOLLOW covers only the last part of the path; links among the directories above it are
    // still followed.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "r");
    // After a successful fdopen the stream owns the descriptor and fclose closes it, so it is
    // closed here only on failure.
    if (!f) close(fd);
    return f;
}

// Reads one line of at most `size` - 1 characters; false at the end.
bool readLine(FILE* f, char* buffer, int size) { return fgets(buffer, size, f) != nullptr; }

// strcspn gives the position of the terminator when there is no newline, so a last line without
// one stays unchanged.
void chopNewline(char* line) { line[strcspn(line, "\n")] = '\0'; }

// Copies the non-empty items into a new array of texts.
zelta_error_code copyItems(zelta_data** from, zelta_data** to, char*** records, uint16_t* count) {
    // Stops at to or at the null that ends the list, whichever comes first; a null to means the
    // whole list. New texts are appended, so *records and *count must be zero or describe an
    // earlier array.
    for (zelta_data** d = from; d != to && *d; ++d) {
        if ((*d)->length == 0) continue;
        // The grown array is stored and the count raised step by step, so after an error *records
        // and *count describe exactly the texts copied so far and the caller can release them.
        char** grown = static_cast<char**>(realloc(*records, sizeof(char*) * (*count + 1u)));
        if (!grown) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "uatbl: realloc of memory for records failed.\n");
            return GXQ_E_NOMEM;
        }
        *records = grown;
        char* text = static_cast<char*>(malloc((*d)->length + 1));
        if (!text) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "uatbl: malloc of memory for records failed.\n");
            return GXQ_E_NOMEM;
        }
        memcpy(text, (*d)->data, (*d)->length);
        // The data carries a length and need not be terminated; writeRecords later uses strlen, so
        // the terminator is added here.
        text[(*d)->length] = '\0';
        grown[(*count)++] = text;
    }
    return 0;
}

// Replaces the whole file with the records. newline is true for the RAPPS and RUSERS tables and
// false for signon files, whose records are written as they stand. openError lets the caller
// choose the code for a file that cannot be opened.
zelta_error_code writeRecords(const std::string& path, char** records, uint16_t count, bool newline,
                              zelta_error_code openError) {
    int fd = openPrivate(path);
    if (fd < 0) return openError;
    bool ok = true;
    for (uint16_t i = 0; ok && i < count; ++i) {
        ok = writeAll(fd, records[i], strlen(records[i]));
        if (ok && newline) ok = writeAll(fd, "\n", 1);
    }
    // close runs even after a failed write, and its own error counts too, because some file
    // systems report a write problem only then.
    return close(fd) == 0 && ok ? 0 : GXQ_E_FILE_IO;
}

}  // namespace

const char* get_tktroot_path(void) { return copyParm(GXQ_CFG_CACHEROOT, tktroot); }
const char* get_lsfroot_path(void) { return copyParm(GXQ_CFG_LSFROOT, lsfroot); }
const char* get_usroot_path(void) { return copyParm(GXQ_CFG_USROOT, usroot); }

const char* zelta_rapps_path(void) {
    // No slash is inserted, so the configured root must end in one: "/x/lsf/" gives
    // "/x/lsf/RAPPS". The same holds wherever kindDir is joined with a name.
    snprintf(rapps, sizeof rapps, "%sRAPPS", get_lsfroot_path());
    return rapps;
}

const char* zelta_rusers_path(void) {
    snprintf(rusers, sizeof rusers, "%sRUSERS", get_lsfroot_path());
    return rusers;
}

const char* zelta_uatabl_path(void) {
    snprintf(uatabl, sizeof uatabl, "%sUATABL", get_lsfroot_path());
    return uatabl;
}

// Copies into a buffer of its own, so the result is not overwritten when another function here
// calls get_lsfroot_path.
const char* zelta_lsf_path(void) {
    snprintf(lsfdir, sizeof lsfdir, "%s", get_lsfroot_path());
    return lsfdir;
}

const char* zelta_us_path(void) {
    snprintf(usdir, sizeof usdir, "%s", get_usroot_path());
    return usdir;
}

// The file name comes from message 1804 and is appended to the US directory. On success the caller
// must free *path; on failure it is null.
zelta_error_code zelta_usinfo_pathname(char** path) {
    *path = nullptr;
    const std::string name = messageText(1804);
    if (name.empty()) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_MSG_FORMAT,
                  "get_us_file_name could not find required USINFO file                 name in the "
                  "qxsmsg.txt file.\n");
        return GXQ_E_MSG_FORMAT;
    }
    char* p = static_cast<char*>(calloc(ZELTA_PATH_SIZE, 1));
    if (!p) return GXQ_E_NOMEM;
    snprintf(p, ZELTA_PATH_SIZE, "%s%s", zelta_us_path(), name.c_str());
    *path = p;
    return 0;
}

// Decides whether a name may be appended to one of our directories. The slash is not in the
// permitted set and a leading dot is refused, so an accepted name cannot lead to another directory
// or be "..".
zelta_error_code check_filename_string(const char* name) {
    if (!name || !*name) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_NAME, "File name was not specified in function call.\n");
        return GXQ_E_FILE_NAME;
    }
    if (name[0] == '.') {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_NAME,
                  "Invalid . character entered in first position of               file name: %s\n", name);
        return GXQ_E_FILE_NAME;
    }
    static const char extra[] = "_$!%-@`^~#&{}\"'().";
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // isascii comes first so that the locale cannot let other letters through. The loop ends
        // at the terminator, so strchr is not asked for a zero byte, which it would find at the
        // end of extra.
        if (!(isascii(c) && isalnum(c)) && !strchr(extra, c)) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_NAME, "Invalid character entered in file name: %s\n",
                      name);
            return GXQ_E_FILE_NAME;
        }
    }
    return 0;
}

// Turns a name into upper case with the extension from message 1803, in place. The buffer needs
// room for 13 bytes, because the extension may be added to a name that came without one.
zelta_error_code parse_lsf_file_name(char* name) {
    const std::string ext = upper(messageText(1803));
    if (ext.empty()) return GXQ_E_MSG_FORMAT;
    if (!name) return GXQ_E_FILE_NAME;
    std::string n = upper(name);
    const size_t dot = n.rfind('.');
    if (dot != std::string::npos) {
        // Allows at most 8 characters before the last dot and 12 in all, and the extension must be
        // the expected one.
        if (dot > 8 || n.size() > 12 || n.substr(dot + 1) != ext) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_NAME, "Invalid file name length: %s\n", name);
            return GXQ_E_FILE_NAME;
        }
    } else if (n.size() <= 8 && n.size() + 1 + ext.size() <= 12) {
        // With an extension of XYZ, "abc01" becomes "ABC01.XYZ": 5 characters, a dot and 3 more
        // make 9, within the limit of 12.
        n += "." + ext;
    } else {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_NAME, "Invalid file name length: %s\n", name);
        return GXQ_E_FILE_NAME;
    }
    zelta_error_code rc = check_filename_string(n.c_str());
    if (rc) return rc;
    // Copied back only after all checks have passed, so a refused name stays as the caller gave
    // it.
    memcpy(name, n.c_str(), n.size() + 1);
    return 0;
}

// Reads a line made of a keyword, a blank and a number. The case of the keyword does not matter
// and the first word only has to begin with it: for the keyword KEY, "key: 12" gives 12. *version
// is written only on success.
zelta_error_code parse_file_version(const char* line, int* version) {
    const std::string keyword = upper(messageText(1800));
    if (keyword.empty()) return GXQ_E_MSG_FORMAT;
    std::string l = line ? line : "";
    const size_t blank = l.find(' ');
    if (upper(l.substr(0, blank)).compare(0, keyword.size(), keyword) != 0) return GXQ_E_VERSION_LINE;
    std::string rest = blank == std::string::npos ? "" : l.substr(blank + 1);
    rest = rest.substr(0, rest.find('\n'));
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (rest.empty()) return GXQ_E_VERSION_MISSING;
    // At most four digits are let through before atoi, so it cannot overflow. "0012" gives 12,
    // while "12 " with a trailing blank, "-1" and "12345" are out of range.
    if (rest.size() > 4 || rest.find_first_not_of("0123456789") != std::string::npos)
        return GXQ_E_VERSION_RANGE;
    const int v = atoi(rest.c_str());
    // After the digit test this still catches zero, for instance "0000".
    if (v < 1 || v > 9999) return GXQ_E_VERSION_RANGE;
    *version = v;
    return 0;
}

// Like parse_file_version, but the rest of the line is taken as text: everything after the first
// blank up to the newline, further blanks included. On success the caller owns *realm.
zelta_error_code parse_file_realm(const char* line, char** realm) {
    const std::string keyword = upper(messageText(1802));
    if (keyword.empty()) return GXQ_E_MSG_FORMAT;
    std::string l = line ? line : "";
    const size_t blank = l.find(' ');
    if (upper(l.substr(0, blank)).compare(0, keyword.size(), keyword) != 0) return GXQ_E_REALM_LINE;
    std::string rest = blank == std::string::npos ? "" : l.substr(blank + 1);
    rest = rest.substr(0, rest.find('\n'));
    if (rest.empty()) return GXQ_E_REALM_MISSING;
    *realm = strdup(rest.c_str());
    return *realm ? 0 : GXQ_E_NOMEM;
}

// Called before files are stored, so a missing directory is made on first use. Kind 2, the account
// tables, shares the LSF directory.
zelta_error_code check_file_dir(int kind) {
    if (!privateDir(kindDir(kind))) {
        TraceUtil(5, __LINE__, kModule, errno, GXQ_E_FCC_PRINCIPAL_NOMEM,
                  "LSF or US file creation failed or the directories could not be created.\n");
        return GXQ_E_FCC_PRINCIPAL_NOMEM;
    }
    return 0;
}

// Moves an existing file aside under the extension from message 1801. Only a missing extension is
// an error; if unlink or rename fails the result is still 0, so a backup that could not be made
// does not stop the new file from being stored.
zelta_error_code zelta_file_backup(const char* path) {
    const std::string ext = messageText(1801);
    if (ext.empty()) return GXQ_E_MSG_FORMAT;
    std::string p = path;
    const size_t slash = p.rfind('/');
    // The search starts at the last slash so that a dot in a directory name does not count. With
    // the extension bak, "/d.x/AB01.lsf" becomes "/d.x/AB01.bak"; a name without a dot just gets
    // the extension added.
    const size_t dot = p.find('.', slash == std::string::npos ? 0 : slash);
    const std::string backup = p.substr(0, dot) + "." + ext;
    struct stat st;
    // Only a regular file is moved; a missing file or a link is left as it is.
    if (lstat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        unlink(backup.c_str());
        rename(path, backup.c_str());
    }
    return 0;
}

// Stores one downloaded signon file. The name is checked before it becomes part of a path, and the
// directory before anything is written in it. The buffer stays the caller's.
zelta_error_code create_signon_file(const char* name, const NSM_BUFFER_U* buffer, int kind) {
    if (!buffer) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NO_BUFFER, "buffer not specified on call to create_signon_file.\n");
        return GXQ_E_NO_BUFFER;
    }
    // The name came from the server: it must be a plain file name.
    zelta_error_code rc = check_filename_string(name);
    if (rc) return rc;
    if ((rc = check_file_dir(kind))) return rc;
    const std::string path = kindDir(kind) + name;
    // Only LSF files are backed up, and it must happen before the write, because openPrivate
    // empties an existing file.
    if (kind == 1) zelta_file_backup(path.c_str());
    rc = writeRecords(path, buffer->lsf_info.pplsf_record, buffer->lsf_info.uslsf_counter, false,
                      GXQ_E_FILE_IO);
    if (rc)
        TraceUtil(5, __LINE__, kModule, 0, rc, "Open of LSF or US file failed: %s \n", path.c_str());
    return rc;
}

zelta_error_code create_lsf_file(const char* name, const NSM_BUFFER_U* buffer) {
    return create_signon_file(name, buffer, 1);
}

// Splits the records with format_accounts and writes the two tables. A null list is no error and
// leaves the existing files alone.
zelta_error_code create_accounts(zelta_data** records) {
    if (!records) return 0;
    zelta_error_code rc = check_file_dir(2);
    if (rc) return rc;
    NSM_BUFFER_U b;
    // The buffer must start zeroed: copyItems grows the arrays from null, and nsm_free_buffer is
    // called on it even when formatting failed partway.
    memset(&b, 0, sizeof b);
    rc = format_accounts(records, &b);
    if (!rc) {
        // RAPPS is written first, and RUSERS is not touched if that fails.
        if (writeRecords(zelta_rapps_path(), b.dlok_info.pprapps_record, b.dlok_info.usrapps_counter, true,
                         GXQ_E_FILE_IO)) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_IO, "Open of RAPPS failed\n");
            rc = GXQ_E_FILE_IO;
        } else if (writeRecords(zelta_rusers_path(), b.dlok_info.pprusers_record,
                                b.dlok_info.usrusers_counter, true, GXQ_E_FILE_IO)) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_IO, "Open of RUSERS failed\n");
            rc = GXQ_E_FILE_IO;
        }
    }
    uint32_t minor = 0;
    nsm_free_buffer(&minor, &b);
    return rc;
}

// Writes the same two tables as create_accounts, but from a buffer that is already split. The
// buffer remains the caller's to release.
zelta_error_code create_dlok_files(const NSM_BUFFER_U* buffer) {
    if (!buffer) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NO_BUFFER, "buffer not specified on call to create_dlok_files.\n");
        return GXQ_E_NO_BUFFER;
    }
    zelta_error_code rc = check_file_dir(2);
    if (rc) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "Directory could not be created for RAPPS/RUSERS files.\n");
        return rc;
    }
    if ((rc = writeRecords(zelta_rapps_path(), buffer->dlok_info.pprapps_record,
                           buffer->dlok_info.usrapps_counter, true, GXQ_E_DLOK_OPEN)))
        return rc;
    return writeRecords(zelta_rusers_path(), buffer->dlok_info.pprusers_record,
                        buffer->dlok_info.usrusers_counter, true, GXQ_E_DLOK_OPEN);
}

// Divides one list at the item "~~LAST~~", which itself is not stored: A, B, ~~LAST~~, C gives A
// and B for RAPPS and C for RUSERS. After an error the buffer may be partly filled, so it must
// still be released.
zelta_error_code format_accounts(zelta_data** records, NSM_BUFFER_U* buffer) {
    if (!records) return 0;
    zelta_data** last = records;
    while (*last && !((*last)->length == 8 && memcmp((*last)->data, "~~LAST~~", 8) == 0)) ++last;
    zelta_error_code rc =
        copyItems(records, last, &buffer->dlok_info.pprapps_record, &buffer->dlok_info.usrapps_counter);
    // last stands on the final null when there was no marker; all items then belong to RAPPS, and
    // there is nothing behind last to read.
    if (!rc && *last)
        rc = copyItems(last + 1, nullptr, &buffer->dlok_info.pprusers_record,
                       &buffer->dlok_info.usrusers_counter);
    return rc;
}

// Appends to whatever the buffer already describes, so a new buffer must be zeroed before the
// call.
zelta_error_code format_lsf_entries(zelta_data** records, NSM_BUFFER_U* buffer) {
    if (!records) return 0;
    return copyItems(records, nullptr, &buffer->lsf_info.pplsf_record, &buffer->lsf_info.uslsf_counter);
}

// Fetches one file through nsm_get_info and stores it with create_signon_file. name may be a bare
// name or a full path in the directory of its kind.
zelta_error_code down_load_signon_file(void*, const char* user, const char* name, int, int kind) {
    if (!name) return GXQ_E_FILE_ARG;
    const std::string dir = kindDir(kind);
    std::string n = name;
    // Removes the directory if the caller passed it, because the request uses the bare name and
    // create_signon_file puts the directory in front again.
    if (n.compare(0, dir.size(), dir) == 0) n = n.substr(dir.size());
    NSM_BUFFER_U b;
    memset(&b, 0, sizeof b);
    uint32_t minor = 0;
    zelta_error_code rc = static_cast<zelta_error_code>(nsm_get_info(&minor, user, static_cast<uint32_t>(kind),
                                                                     n.c_str(), 0, &b));
    if (rc) {
        TraceUtil(5, __LINE__, kModule, 0, rc,
                  "Could not down load signon file from AS.\n             Requested file and version number "
                  "were: <%s> %d\n",
                  n.c_str(), 0);
    } else if ((rc = create_signon_file(n.c_str(), &b, kind))) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "Create_file could not store the <%s> file.\n", n.c_str());
    }
    // The buffer is released on failure as well. An error from the release is returned only when
    // nothing went wrong before it.
    zelta_error_code released = static_cast<zelta_error_code>(nsm_free_buffer(&minor, &b));
    return rc ? rc : released;
}

// Returns GXQ_E_FILE_NAME for a name that is not plain and -1 when unlink fails, including for a
// file that is not there; errno then tells the reason.
zelta_error_code delete_US_file(const char* name) {
    if (check_filename_string(name)) return GXQ_E_FILE_NAME;
    return unlink((kindDir(3) + name).c_str()) == 0 ? 0 : -1;
}

// The results are ignored, so it does not matter if one or both files are already gone.
void delete_Rx_files(void) {
    unlink(zelta_rapps_path());
    unlink(zelta_rusers_path());
}

// ---- version and realm lines, the user-information file -------------------------------------

zelta_error_code get_file_version_realm(void*, const char* name, int kind, int version, int* out_version,
                                        char** realm) {
    if (!name || !out_version) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_ARG, "Invalid parm passed to get_file_version\n");
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_ARG, "Pointer values passed: %x\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
        return GXQ_E_FILE_ARG;
    }
    if (kind != 1 && kind != 3) return NSM_E_FILE_TYPE;
    // version is checked for its range and not used further; the version found in the file goes to
    // *out_version.
    if (version < 0 || version > 9999) return GXQ_E_VERSION_RANGE;
    *out_version = 0;
    if (realm) *realm = nullptr;
    // The name may have come from the server (the user-information file).
    zelta_error_code rc = check_filename_string(name);
    if (rc) return rc;
    const std::string path = kindDir(kind) + name;
    FILE* f = openForReading(path);
    if (!f) {
        // A missing US file is not an error: the result is 0 with version 0, which
        // check_download_USfile takes as older than any version it wants. A missing LSF file is an
        // error.
        if (kind == 3) {
            TraceUtil(5, __LINE__, kModule, errno, 0, "Could not open US file:%s\n", path.c_str());
            return 0;
        }
        TraceUtil(5, __LINE__, kModule, errno, GXQ_E_LSF_OPEN, "Could not open LSF file:%s\n", path.c_str());
        return GXQ_E_LSF_OPEN;
    }
    char line[256];
    int v = 0;
    char* r = nullptr;
    // Each branch runs only if the ones before it succeeded, so the first problem sets rc and all
    // paths meet at the single fclose. The realm is parsed last, so r is null whenever rc is an
    // error and nothing leaks on the early return.
    if (!readLine(f, line, sizeof line)) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_IO, "Error reading first line of file: %s\n", path.c_str());
        rc = GXQ_E_FILE_IO;
    } else if (chopNewline(line), (rc = parse_file_version(line, &v))) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "Invalid version string - first line of lsf file: %s\n",
                  path.c_str());
    } else if (!readLine(f, line, sizeof line)) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_IO, "Error reading second line of file: %s\n",
                  path.c_str());
        rc = GXQ_E_FILE_IO;
    } else if (chopNewline(line), (rc = parse_file_realm(line, &r))) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "Invalid realm string - second line of lsf file: %s\n",
                  path.c_str());
    }
    fclose(f);
    if (rc) return rc;
    *out_version = v;
    // The caller owns the realm text if it asked for it; otherwise the text is dropped after
    // having served as a check of the second line.
    if (realm)
        *realm = r;
    else
        free(r);
    return 0;
}

// name must have room for ZELTA_PATH_SIZE bytes. "SIGNON 12" gives the name SIGNON and version 12.
zelta_error_code parse_USINFO_line(const char* line, char* name, int* version) {
    const char* p = line ? line : "";
    while (*p == ' ' || *p == '\t') ++p;
    const size_t n = strcspn(p, " \t\n");
    // An empty line and a name that would not fit with its terminator are both refused before
    // anything is copied.
    if (n == 0 || n >= ZELTA_PATH_SIZE) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_USINFO_LINE, "Invalid us file and version: %s\n",
                  line ? line : "");
        return GXQ_E_USINFO_LINE;
    }
    // memcpy takes only the name, so the terminator is set by hand. atoi then reads what follows
    // the name; without a number it gives 0, which check_download_USfile treats as nothing to
    // fetch.
    memcpy(name, p, n);
    name[n] = '\0';
    *version = atoi(p + n);
    return 0;
}

// Only the first line of the file counts. name and *version stay unset if the file cannot be
// opened or read, so the result has to be checked first.
zelta_error_code get_us_file_name_version(char* name, int* version) {
    char* path = nullptr;
    zelta_error_code rc = zelta_usinfo_pathname(&path);
    if (rc) return rc;
    FILE* f = openForReading(path);
    if (!f) {
        TraceUtil(5, __LINE__, kModule, errno, GXQ_E_USINFO_OPEN, "Could not open USINFO file:%s\n", path);
        free(path);
        return GXQ_E_USINFO_OPEN;
    }
    char line[256];
    if (!readLine(f, line, sizeof line)) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_USINFO_LINE, "Error reading first line of file: %s\n", path);
        rc = GXQ_E_USINFO_LINE;
    } else {
        rc = parse_USINFO_line(line, name, version);
    }
    fclose(f);
    free(path);
    return rc;
}

// Replaces the file with the given texts, one to a line. records ends with a null pointer; a null
// list leaves an empty file.
zelta_error_code create_USINFO_file(char** records) {
    char* path = nullptr;
    zelta_error_code rc = check_file_dir(3);
    if (rc) return rc;
    if ((rc = zelta_usinfo_pathname(&path))) return rc;
    // Private like every file here: it tells which signon file a user gets.
    int fd = openPrivate(path);
    if (fd < 0) {
        TraceUtil(5, __LINE__, kModule, errno, GXQ_E_USINFO_WRITE, "Could not open USINFO file:%s\n", path);
        free(path);
        return GXQ_E_USINFO_WRITE;
    }
    for (char** r = records; r && *r && !rc; ++r) {
        // strnlen limits a text to its first 256 characters, even if it has no terminator within
        // them.
        std::string line(*r, strnlen(*r, 256));
        // Adds a newline only where one is missing, so texts with and without it come out alike.
        // An empty text becomes an empty line.
        if (line.empty() || line.back() != '\n') line += '\n';
        if (!writeAll(fd, line.data(), line.size())) {
            TraceUtil(5, __LINE__, kModule, errno, GXQ_E_USINFO_WRITE, "Could not write to USINFO file:%s\n",
                      path);
            rc = GXQ_E_USINFO_WRITE;
        }
    }
    // An error on close is reported only if no write failed before it, so the first cause is kept.
    if (close(fd) != 0 && !rc) rc = GXQ_E_USINFO_WRITE;
    free(path);
    return rc;
}

// Finds out which US file the user needs and fetches it if the local copy is too old. *name is set
// even when an error is returned, so the caller must free it in either case; it is null only when
// the allocation failed.
zelta_error_code check_download_USfile(const char* user, char** name) {
    *name = nullptr;
    char* n = static_cast<char*>(calloc(ZELTA_PATH_SIZE, 1));
    if (!n) return GXQ_E_NOMEM;
    int wanted = 0, have = 0;
    zelta_error_code rc = get_us_file_name_version(n, &wanted);
    // The name is the server's: it must stay a plain name in our directory.
    if (!rc) rc = get_file_version_realm(nullptr, n, 3, 0, &have, nullptr);
    // Wanted 5 with 4 on disk fetches the file, and 5 with 5 does not. A local version of 9999 is
    // not replaced. The last test covers the restart of the count, where wanted 1 is newer than
    // 9998 although it is the smaller number.
    if (!rc && wanted > 0 && have != 9999 && (have < wanted || (wanted == 1 && have == 9998))) {
        rc = down_load_signon_file(nullptr, user, n, wanted, 3);
        if (rc) TraceUtil(5, __LINE__, kModule, 0, rc, "Problem with down load of file: %s for: %s\n", n,
                          user ? user : "");
        // GXQ_R_US_DOWNLOAD_OK is not zero but means success, so it is turned into 0 for the
        // caller.
        if (rc == GXQ_R_US_DOWNLOAD_OK) rc = 0;
    }
    *name = n;
    return rc;
}

// ---- the LSF table ----------------------------------------------------------------------------------

int create_lsf_table(LSFTABLE* table, const char* account) {
    const std::string given = account ? account : "";
    const std::string upperName = upper(given);
    DIR* d = opendir(zelta_lsf_path());
    if (!d) {
        table[0].name[0] = '\0';
        table[0].series = -1;
        return GXQ_E_FILE_IO;
    }
    int taken = 0, highest = -1;
    while (struct dirent* e = readdir(d)) {
        // Keeps the last entry free for the end mark; further files in the directory are ignored.
        if (taken >= ZELTA_LSF_TABLE_SIZE - 1) break;
        const std::string n = e->d_name;
        size_t at = n.find(".lsf");
        if (at == std::string::npos) at = n.find(".LSF");
        // There must be two characters before the extension for the series digits, and 12
        // characters is the longest name accepted.
        if (at == std::string::npos || at < 2 || n.size() > 12) continue;
        const std::string digits = n.substr(at - 2, 2);
        if (!isdigit(static_cast<unsigned char>(digits[0])) || !isdigit(static_cast<unsigned char>(digits[1])))
            continue;
        // "ACC01.lsf" splits into the prefix ACC and series 1. It fits the account "ACCT9" because
        // the account begins with the prefix, not the other way round. A name such as "01.lsf" has
        // an empty prefix and fits any account.
        const std::string prefix = n.substr(0, at - 2);
        // The prefix is compared with the account as given and in upper case, so a lower-case
        // account finds upper-case files. An upper-case account does not find a lower-case prefix.
        if (given.compare(0, prefix.size(), prefix) != 0 && upperName.compare(0, prefix.size(), prefix) != 0)
            continue;
        snprintf(table[taken].name, sizeof table[taken].name, "%s", n.c_str());
        table[taken].series = atoi(digits.c_str());
        if (table[taken].series > highest) highest = table[taken].series;
        ++taken;
    }
    closedir(d);
    table[taken].name[0] = '\0';
    table[taken].series = -1;
    return highest + 1;
}

// Opens the listed files in turn and takes the first whose first line is exactly first_key, a
// colon and second_key. name must have room for 13 bytes and is written only on a match.
zelta_error_code find_filename(const LSFTABLE* table, const char*, const char* second_key, const char* first_key,
                               char* name) {
    const std::string wanted = std::string(first_key) + ":" + second_key;
    for (const LSFTABLE* t = table; t->series != -1; ++t) {
        // Directory entries did not come through the name check, so each one is checked before it
        // is opened.
        if (check_filename_string(t->name)) continue;
        const std::string path = std::string(zelta_lsf_path()) + t->name;
        FILE* f = openForReading(path);
        if (!f) {
            TraceUtil(5, __LINE__, kModule, errno, 0, "Error opening script file: %s\n", path.c_str());
            // One unreadable or empty file does not end the search; the next entry may still
            // match.
            continue;
        }
        char line[243];
        const bool read = readLine(f, line, sizeof line);
        // Closed right after the read, so neither continue nor the match below can leave the
        // stream open.
        fclose(f);
        if (!read) {
            TraceUtil(5, __LINE__, kModule, 0, 0, "Error reading script file: %s\n", path.c_str());
            continue;
        }
        chopNewline(line);
        if (wanted == line) {
            snprintf(name, 13, "%s", t->name);
            return 0;
        }
    }
    TraceUtil(5, __LINE__, kModule, 0, GXQ_E_LSF_NOT_FOUND, "Error finding an lsf name in internal LSF table\n");
    return GXQ_E_LSF_NOT_FOUND;
}

// Builds the table for the account and searches it for the two keys. The table is needed only
// during the call and is freed on both paths.
zelta_error_code get_lsf_file(const char* account, const char* second_key, const char* first_key, char* name) {
    if (!account || !second_key || !first_key || !name) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_ARG, "Invalid parms passed to get_lsf_file\n");
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_ARG, "Pointer values passed: %x %x %x\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(account)),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(second_key)),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(first_key)));
        return GXQ_E_FILE_ARG;
    }
    LSFTABLE* table = static_cast<LSFTABLE*>(calloc(ZELTA_LSF_TABLE_SIZE, sizeof(LSFTABLE)));
    if (!table) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM,
                  "Not enough memory to allocate %d bytes for account name: %s\n",
                  static_cast<int>(ZELTA_LSF_TABLE_SIZE * sizeof(LSFTABLE)), account);
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = 0;
    if (create_lsf_table(table, account) >= ZELTA_LSF_TABLE_SIZE) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_FILE_IO, "Error creating internal LSF table\n");
        rc = GXQ_E_FILE_IO;
    } else {
        rc = find_filename(table, account, second_key, first_key, name);
    }
    free(table);
    return rc;
}

// ---- RAPPS and RUSERS ---------------------------------------------------------------------------------

zelta_error_code down_load_RAPPS_RUSERS(int, const char* user) {
    NSM_BUFFER_U b;
    memset(&b, 0, sizeof b);
    uint32_t minor = 0;
    zelta_error_code rc = static_cast<zelta_error_code>(nsm_get_info(&minor, user, 2, nullptr, 0, &b));
    if (rc) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "nsm_get_info failure\n");
    } else if ((rc = create_dlok_files(&b))) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "create_dlok_files failure\n");
    }
    zelta_error_code released = static_cast<zelta_error_code>(nsm_free_buffer(&minor, &b));
    return rc ? rc : released;
}

// Looks up the LSF name and series for a pair of keys in RAPPS. lsf_name needs 13 bytes. path is
// written only when the table cannot be opened, and then names the file; it needs ZELTA_PATH_SIZE
// bytes.
zelta_error_code get_RAPPS_LSF_info(int, void*, const char* first_key, const char* second_key, char* lsf_name,
                                    int* series, char* path) {
    lsf_name[0] = '\0';
    *series = 0;
    FILE* f = openForReading(zelta_rapps_path());
    if (!f) {
        snprintf(path, ZELTA_PATH_SIZE, "%s", zelta_rapps_path());
        return GXQ_E_FILE_IO;
    }
    const std::string k1 = first_key ? first_key : "", k2 = second_key ? second_key : "";
    char line[255];
    // This stays the result when the file ends or a malformed line stops the loop before a match.
    zelta_error_code rc = GXQ_E_RAPPS_NOT_FOUND;
    while (readLine(f, line, sizeof line)) {
        chopNewline(line);
        // Lines have the form "first/second lsf number". With the keys APP and USR, "APP/USR
        // AB01.lsf 3" gives the name AB01.lsf and series 3.
        const char* slash = strchr(line, '/');
        // A line without a slash, or below without text on either side of it, ends the search;
        // later lines are not read.
        if (!slash) break;
        std::istringstream rest(slash + 1);
        std::string second, lsf, number;
        if (!(rest >> second)) break;
        const std::string first(line, static_cast<size_t>(slash - line));
        if (first.empty()) break;
        // The keys are compared as prefixes, so AP also finds APP, and an empty or null key fits
        // any value. The order of the lines therefore decides which entry wins.
        if (first.compare(0, k1.size(), k1) != 0 || second.compare(0, k2.size(), k2) != 0) continue;
        // Either word may be missing and is then empty. An empty LSF name is refused below, while
        // an empty number gives series 0.
        rest >> lsf >> number;
        // The LSF name becomes a file name under our directory: it must be plain.
        if (lsf.empty() || lsf.size() > 12 || check_filename_string(lsf.c_str())) {
            rc = GXQ_E_RAPPS_NO_LSF;
        } else {
            snprintf(lsf_name, 13, "%s", lsf.c_str());
            *series = atoi(number.c_str());
            rc = 0;
        }
        // The first fitting line is final, even if its LSF name was refused.
        break;
    }
    fclose(f);
    return rc;
}
