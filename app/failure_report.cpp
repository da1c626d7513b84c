/*
 * Builds the text of the box that ends a batch with failures: the count, an empty line, one line
 * for each listed file with its reason, and the number of those left out.
 */
#include "app/failure_report.h"

#include "app/outcome_text.h"
#include "platform/common/cp1252.h"
#include "platform/common/file_names.h"
#include "platform/common/shown_names.h"
#include "ui/text_catalogue.h"

std::string ShownName(const std::string& fileSystemName)
{
    return platform::VisibleControls(platform::Utf8ToCp1252(fileSystemName));
}

std::string FailureMessage(const AppState& state, const std::vector<FailedFile>& failures)
{
    const std::size_t count = failures.size();
    std::string message = std::to_string(count);
    message += CatalogueText(count == 1 ? Phrase::OneFileFailed : Phrase::ManyFilesFailed, state.language);
    message += '\r';
    for (std::size_t i = 0; i < count && i < kListedFailures; ++i) {
        const std::string& path = failures[i].path;
        const auto separator = LastSeparator(path);
        const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
        message += '\r';
        // Works on a copy, so the stored outcome keeps its subject; DescribeOutcome inserts the
        // subject as it stands, so its controls are made visible first.
        FileOutcome shown = failures[i].outcome;
        shown.subject = ShownName(shown.subject);
        message += ShownName(name) + ": " + DescribeOutcome(shown, state.language);
    }
    // With 12 failures and kListedFailures at 10, ten are named above and the number given here is
    // 2.
    if (count > kListedFailures) {
        message += '\r';
        message += CatalogueText(Phrase::MoreFailedBefore, state.language);
        message += std::to_string(count - kListedFailures);
        message += CatalogueText(Phrase::MoreFailedAfter, state.language);
    }
    return message;
}
