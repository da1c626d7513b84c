#include "ui/text_table.h"

#include <cstddef>
#include <cstdint>

#include "records/app_state.h"
#include "ui/text_catalogue.h"

namespace {

// The text for a single item, else the count followed by the plural text.
std::string CountText(const AppState& state, int n, TextRow one, TextRow many)
{
    if (n == 1)
        return Text(state, one);
    return std::to_string(n) + Text(state, many);
}

} // namespace

void BuildTextTable(AppState& state)
{
    for (std::size_t row = 0; row < state.textTable.size(); ++row)
        for (const std::uint8_t language : {kGerman, kEnglish})
            state.textTable[row][language] = std::string(CatalogueText(static_cast<TextRow>(row), language));
}

const std::string& Text(const AppState& state, TextRow row)
{
    return state.textTable[static_cast<std::size_t>(row)][state.language];
}

std::array<std::string, 3> ConvertedSummary(const AppState& state, int n)
{
    return {Text(state, TextRow::DoneLine), CountText(state, n, TextRow::ConvertedOne, TextRow::ConvertedMany),
            Text(state, TextRow::MovedLine)};
}

std::string RefusalMessage(const AppState& state, int n)
{
    const std::string& headline = Text(state, TextRow::OnlyMakerFiles);
    const std::string count = CountText(state, n, TextRow::OneFile, TextRow::ManyFiles);
    // Centres the count line under the headline, as near as whole spaces go.
    const std::size_t indent = count.size() < headline.size() ? (headline.size() - count.size()) / 2 : 0;
    return headline + "\r\r" + std::string(indent, ' ') + count + Text(state, TextRow::RefusedSuffix);
}
