#include "ui/text_table.h"

#include <cstddef>
#include <string_view>

#include "records/app_state.h"

namespace {

struct RowTexts {
    std::string_view german;
    std::string_view english;
};

// In TextRow order.  Windows-1252 bytes; an escape is closed off by splitting
// the literal so that a following letter is not read as a hex digit.
constexpr RowTexts kRows[kTextRowCount] = {
    {"Tunari Odelix", "Tunari Odelix"},
    {"f\xFCr Tunari Standard Midi Files", "for Tunari Standard Midi Files"},
    {"das oder die", "Drag and drop the midi file(s)"},
    {"zu \xE4ndernden Midi File(s)", "you would like to process"},
    {"auf dieses Fenster ziehen", "to this window"},
    {"... fertig", "... done"},
    {"1 SMF konvertiert und in das", "1 smf converted and "},
    {" SMFs konvertiert und in das", " smfs converted and"},
    {"\"No_lyric\"-Verzeichnis verschoben", "moved to the \"No_lyric\" directory"},
    {"Es werden nur TUNARI Midi-Files unterst\xFCtzt", "Only Tunari midi files are supported"},
    {"1 Datei", "1 file"},
    {" Dateien", " files"},
    {" abgelehnt", " refused"},
    {"https://www.tunari.de/", "https://www.tunari.com/"},
    {"Tunari Odelix f\xFCr Windows 9x", "Tunari Odelix for Windows 9x"},
    // The help window, one row a line; an empty text is a blank line.  The
    // languages break their paragraphs at different rows.
    // clang-format off
    {"", ""},
    {"Einige \xE4ltere Sequenzer reagieren allergisch auf das Lyric-Meta-Event.",
     "Certain older sequencer models may react negatively to our lyric meta"},
    {"Mit dem Odelix k\xF6nnen Lyric-Events aus Tunari Standard Midi Files",
     "events. Using our Odelix, you can delete lyric events from"},
    {"gel\xF6scht werden.", "standard Tunari MIDI files in format 0."},
    {"", ""},
    {"Bedienung:", "Using the Odelix"},
    {"Programm starten. Das oder die zu bearbeitenden Midi File(s) aus einem",
     "Start the application. Using your mouse, drag and drop the MIDI file(s)"},
    {"Explorer- oder Arbeitsplatz-Fenster mit der Mouse auf das Programm-",
     "you would like to process from your \"Explorer\" or \"My Computer\" window"},
    {"Fenster ziehen. Im Herkunftsverzeichnis des/der Midi File(s) wird ein",
     "into the application window. In the source directory of the MIDI file(x),"},
    {"\"no_lyric\"-Verzeichnis erzeugt, in dem die konvertierte(n) Datei(en)",
     "a \"no lyric\" directory is created. The converted file(s) is/are later"},
    {"abgelegt wird/werden.",
     "saved to this directory. If you tried to convert an SMF file that you did"},
    {"", "not acquire from Tunari, the conversion is not carried out. A message"},
    {"Wurde versucht, ein SMF, das nicht von Tunari stammte, zu ",
     "windows displayed after the conversion process shows a summary of all"},
    {"konvertieren, findet die Konvertierung nicht statt. Hier\xFC" "ber", "events."},
    // clang-format on
    {"gibt am Ende eine Message-Box zusammenfassend Auskunft.", ""},
    {"", "This application may only be distributed or passed on free of charge."},
    {"Das Programm darf nur kostenlos weitergegeben werden. Hinweise",
     "Please send any error messages or comments on the application via"},
    {"und Fehlermeldungen, die das Programm betreffen, bitte per eMail an",
     "e-mail to support@tunari.com. No Hotline support is provided!"},
    {"support@tunari.de. Hotline-Service ist nicht vorgesehen!", ""},
    // The German help runs one line longer, so its copyright line is the
    // last row and the English one the row before.
    {"", "Copyright (C) 1998-2026 Tunari. All rights reserved."},
    {"Copyright (C) 1998-2026 Tunari. Alle Rechte vorbehalten.", ""},
};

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
    for (std::size_t row = 0; row < state.textTable.size(); ++row) {
        state.textTable[row][kGerman] = std::string(kRows[row].german);
        state.textTable[row][kEnglish] = std::string(kRows[row].english);
    }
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
