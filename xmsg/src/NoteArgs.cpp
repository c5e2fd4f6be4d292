/*
 * Turns argument words into each program's settings and message text, leaving the joining and the
 * cut to the buffer size to joinWords. The parsers only read argv, and noteBoxWidth works on an
 * already parsed result.
 */
#include "NoteArgs.h"

#include <cstdlib>
#include <cstring>

#include "MessageText.h"

namespace xmsg {

NoteArgs parseNoteArgs(int argc, char** argv) {
    NoteArgs args;
    int start = 1;
    // Every argument is examined, the title's own text too.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-Title") == 0) {
            if (i + 1 >= argc) {
                args.usage = true;
                return args;
            }
            args.hasTitle = true;
            args.title = argv[i + 1];
            start += 2;
        } else if (std::strcmp(argv[i], "-?") == 0) {
            args.usage = true;
            return args;
        }
    }
    // No arguments at all give one blank, while a title without words leaves the message empty.
    if (argc <= 1)
        args.message = " ";
    else if (start < argc)
        args.message = joinWords(argv + start, argc - start, false);
    return args;
}

BeepArgs parseBeepArgs(int argc, char** argv) {
    BeepArgs args;
    int start = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-b") == 0) {
            // Words before the first "-b" are dropped: "word -b 4 more" gives 4 and "more ".
            start = i + 1;
            if (i + 1 < argc) {
                // Text without a leading number gives 0, the same as no "-b".
                args.numBeeps = std::atoi(argv[i + 1]);
                start = i + 2;
            }
            break;
        }
    }
    if (start < argc) args.message = joinWords(argv + start, argc - start, true);
    return args;
}

int noteBoxWidth(const NoteArgs& args) {
    if (!args.hasTitle) return 0;
    // Counts characters, not bytes, so the locale must be set beforehand.
    std::size_t titleChars = characterCount(args.title);
    return characterCount(args.message) < titleChars ? static_cast<int>(titleChars * 10) : 0;
}

}  // namespace xmsg
