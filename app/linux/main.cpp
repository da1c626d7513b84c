#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_entry.h"
#include "app/report.h"
#include "app/usage.h"
#include "records/app_state.h"

namespace {

// Standard error through the C library's own stream: no iostreams to set
// up at the start of every run.
class StandardError : public Report {
public:
    void Write(std::string_view line) override { std::fwrite(line.data(), 1, line.size(), stderr); }
    void Flush() override { std::fflush(stderr); }
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> names(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (const std::string& name : names) {
        if (name == "--help" || name == "-h" || name == "--version") {
            const std::string_view text = name == "--version" ? kVersionLine : kUsage;
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
    }
    StandardError report;
    AppState state;
    return ProgramEntry(state, std::move(names), report);
}
