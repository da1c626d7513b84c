#include <iostream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "app/program_entry.h"
#include "app/usage.h"

int main(int argc, char** argv)
{
    std::vector<std::string> names(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (const std::string& name : names) {
        if (name == "--help" || name == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (name == "--version") {
            std::cout << kVersionLine;
            return 0;
        }
    }
    AppState state;
    return ProgramEntry(state, std::move(names), std::cerr);
}
