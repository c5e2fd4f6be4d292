// Stands in for the programs that qzw executes: writes its arguments and the
// environment entries qzw sets into $QZW_RECORD, one per line:
//   argv[0]=... / argv[1]=... / ZRSERVER=... / ZRMODE=... / PATH=...
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

int main(int argc, char** argv) {
    const char* out = std::getenv("QZW_RECORD");
    FILE* f = out ? std::fopen(out, "w") : nullptr;
    if (!f) return 3;
    for (int i = 0; i < argc; ++i) std::fprintf(f, "argv[%d]=%s\n", i, argv[i]);
    for (const char* name : {"ZRSERVER", "ZRMODE", "PATH"}) {
        const char* v = std::getenv(name);
        if (v) std::fprintf(f, "%s=%s\n", name, v);
    }
    std::fclose(f);
    return 0;
}
