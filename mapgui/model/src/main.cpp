// The map program's entry. The program is assembled from its directories as
// their code lands; until the map model is there it only says so.
#include <cstdio>

int main() {
    fputs("qzw_binary: map program not built yet\n", stderr);
    return 1;
}
