#include "app/failure_report.h"

#include "app/outcome_text.h"
#include "platform/common/cp1252.h"
#include "platform/common/file_names.h"
#include "platform/common/shown_names.h"
#include "ui/text_table.h"

std::string ShownName(const std::string& fileSystemName)
{
    return platform::VisibleControls(platform::Utf8ToCp1252(fileSystemName));
}

std::string FailureMessage(const AppState& state, const std::vector<FailedFile>& failures)
{
    const bool german = state.language == kGerman;
    const std::size_t count = failures.size();
    std::string message = std::to_string(count);
    if (german)
        message +=
            count == 1 ? " Datei konnte nicht konvertiert werden:" : " Dateien konnten nicht konvertiert werden:";
    else
        message += count == 1 ? " file could not be converted:" : " files could not be converted:";
    message += '\r';
    for (std::size_t i = 0; i < count && i < kListedFailures; ++i) {
        const std::string& path = failures[i].path;
        const auto separator = LastSeparator(path);
        const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
        message += '\r';
        FileOutcome shown = failures[i].outcome;
        shown.subject = ShownName(shown.subject);
        message += ShownName(name) + ": " + DescribeOutcome(shown, state.language);
    }
    if (count > kListedFailures) {
        const std::string more = std::to_string(count - kListedFailures);
        message += german ? "\r... und " + more + " weitere" : "\r... and " + more + " more";
    }
    return message;
}
