// The decoder's notes of deep nesting. Every process that decodes what
// others send writes them (root's pmd and regsvcd, the event log's
// qzevlogd, an operator's application), and a few octets of input make a
// note of eighty: the writer itself keeps the file within its size, turning
// it over as the station's logs are, whichever process wrote the notes
// before. The file is root's own (or the writing user's) and no link is
// followed; one that another user put there is moved aside, never written.
#include <qzc_ber.h>
#include <qzkeptfile.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ber_notes.h"

namespace {

const char kNotesPath[] = "/tmp/testFilter.out";

long gMaxBytes = 1L << 20;
int gKept = 1;
// Kept open between notes, with the file as this process left it after its
// last note: a file another process wrote to or turned over since is taken
// again by its name, at the size it has now.
std::unique_ptr<QZkeptFile> gNotes;
struct stat gLeft {};

bool asLeft(const struct stat& now) {
  return now.st_dev == gLeft.st_dev && now.st_ino == gLeft.st_ino && now.st_size == gLeft.st_size;
}

}  // namespace

void aanotesbound(long bytes, int kept) {
  gMaxBytes = bytes < 0 ? 0 : bytes;
  gKept = kept < 0 ? 0 : kept > QZkeptFile::kMaxGenerations ? QZkeptFile::kMaxGenerations : kept;
  gNotes.reset();
}

void aanotedeeplevel(int level) {
  char line[160];
  int n = std::snprintf(line, sizeof line,
                        "You have exceeded the current max nesting level.\nLevel is now at %d\nFound in source apdu.\n",
                        level);
  if (n <= 0) return;
  struct stat now {};
  if (gNotes && (lstat(kNotesPath, &now) != 0 || !asLeft(now))) gNotes.reset();
  if (!gNotes) {
    gNotes = std::make_unique<QZkeptFile>(kNotesPath, gMaxBytes, gKept, 0600);
    gNotes->onFound([](const std::string& found) { std::fprintf(stderr, "decoder notes: %s\n", found.c_str()); });
    if (!gNotes->open()) {
      gNotes.reset();
      return;
    }
  }
  // The file as written is the one held open: its name may have been given
  // to another file meanwhile, which the next note then finds by the name.
  if (!gNotes->write(std::string(line, (size_t)n)) || fstat(gNotes->descriptor(), &gLeft) != 0) gNotes.reset();
}
