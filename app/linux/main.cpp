#include <iostream>
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "app/usage.h"
#include "core/app_state.h"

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
