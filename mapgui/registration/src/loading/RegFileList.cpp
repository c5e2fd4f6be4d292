// The list of registration files of one loading pass: every plain file below
// a registration directory (through subdirectories and links), in the
// collation order of the full paths, so that which file wins a name does not
// depend on the order the file system lists its entries.
#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "appmgr/AppManager.h"
#include "registration/Parser.h"
#include "src/loading/RegFileList.h"

namespace {

enum { regFileStep = 50, walkDescriptors = 16 };

char** files = nullptr;
int fileCount = 0;
int fileCapacity = 0;
bool outOfRoom = false;
AppManager* walking = nullptr;

// Only regular files: a pipe or a device among the registrations would hang
// or feed the parser whatever it produces.
int addFile(const char* path, const struct stat* status, int type, struct FTW*) {
    if (type != FTW_F || status == nullptr || !S_ISREG(status->st_mode))
        return 0;
    walking->addRegFile(path);
    return outOfRoom ? 1 : 0;
}

int byCollation(const void* a, const void* b) {
    return strcoll(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

}  // namespace

char** regFiles() { return files; }
int regFileCount() { return fileCount; }

void AppManager::addRegFile(const char* path) {
    if (path == nullptr)
        return;
    if (fileCount == fileCapacity) {
        void* grown = realloc(files, static_cast<size_t>(fileCapacity + regFileStep) * sizeof(char*));
        if (grown == nullptr) {
            outOfRoom = true;
            return;
        }
        files = static_cast<char**>(grown);
        fileCapacity += regFileStep;
    }
    char* copy = strdup(path);
    if (copy == nullptr) {
        outOfRoom = true;
        return;
    }
    files[fileCount++] = copy;
}

void AppManager::clearRegFiles() {
    for (int i = 0; i < fileCount; ++i)
        free(files[i]);
    free(files);
    files = nullptr;
    fileCount = 0;
    fileCapacity = 0;
}

int AppManager::collectRegFiles(const char* directory, const char* kindName) {
    if (directory == nullptr)
        return -1;
    outOfRoom = false;
    walking = this;
    // Without FTW_PHYS the walk follows links, and it never enters one
    // directory twice, so a link loop cannot keep it going.
    int result = nftw(directory, addFile, walkDescriptors, 0);
    walking = nullptr;
    if (result == -1) {
        std::string text = std::string("qzw: ") + (kindName != nullptr ? kindName : "") + " directory " + directory;
        perror(text.c_str());
    }
    if (fileCount > 1)
        qsort(files, static_cast<size_t>(fileCount), sizeof(char*), byCollation);
    return result == 0 ? 0 : -1;
}

void AppManager::printRegErrors() {
    // The queue's texts become ours as they are printed; the queue is left
    // empty for the next pass.
    ParserErrListIter it(ParserErrs);
    for (char* text = it++; text != nullptr; text = it++) {
        fputs(text, stderr);
        free(text);
    }
    ParserErrs.clear();
    fflush(stderr);
}
