// X, Xt and Motif keep per-display and per-class caches for the life of the
// process, which LeakSanitizer reports at the end of a sanitizer build's run;
// none of them is the code measured. Included by one file of a benchmark that
// opens a display and does not link the GUI tests' support (which says the
// same).
#pragma once

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libXt.so\n"
           "leak:libXm.so\n"
           "leak:libXext.so\n"
           "leak:libXmu.so\n"
           "leak:libXpm.so\n"
           "leak:libXft.so\n";
}
