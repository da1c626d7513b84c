// Writes one key of the program's settings through the profile service, as
// the window does when it ends: write_profile KEY VALUE.
#include <cstdio>

#include "platform/api/win_profile.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_profile KEY VALUE\n");
        return 2;
    }
    return WriteProfileString("Tunari Odelix", argv[1], argv[2]) ? 0 : 1;
}
