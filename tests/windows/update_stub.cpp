// A stand-in updater: prints far more than a pipe holds, then leaves a marker.
#include <windows.h>

#include <cstdio>

int main()
{
    for (int i = 0; i < 20000; ++i)
        std::printf("updating part %d of the program, output nobody reads\n", i);
    std::fflush(stdout);
    Sleep(300);
    std::FILE* f = std::fopen("update-marker.txt", "w");
    if (f) {
        std::fputs("done\n", f);
        std::fclose(f);
    }
    return 0;
}
