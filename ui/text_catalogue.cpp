/*
 * Keeps the German and English texts side by side in two constant tables, one indexed by TextRow
 * and one by Phrase. A lookup turns the enumerator into an index and then picks the language, with
 * no search and no range check, so table order and enum order must stay the same. The views
 * returned point at string literals, which last for the whole run, and own nothing. Markers such
 * as "#", "@" and "&&" come back as they stand; filling them in is left to the caller.
 */
#include "ui/text_catalogue.h"

#include <cstddef>

namespace {

// One entry in both languages; a side left empty is a valid text. The tables are sized by their
// enum's count: an entry too many does not compile, but one too few does, and the last entries are
// then empty in both languages. An entry left out in the middle also moves each later text up to
// the wrong enumerator, so add or remove an entry and its enumerator together, at the same place.
// Some texts begin with a space because a number goes before them: CountText turns 3 and "
// Dateien" into "3 Dateien".
struct Texts {
    std::string_view german;
    std::string_view english;
};

// In TextRow order.  Windows-1252 bytes; an escape is closed off by splitting
// the literal so that a following letter is not read as a hex digit.
constexpr Texts kRowTexts[kTextRowCount] = {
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

// In Phrase order.
constexpr Texts kPhraseTexts[kPhraseCount] = {
    {"Deutsch", "Deutsch"},
    {"English", "English"},
    {"Hilfe && Info...", "Help && Info..."},
    {"Immer im Vordergrund", "Always on top"},
    {"Sprache", "Language"},
    {"Lyrics extrahieren", "Extract lyrics"},
    {"Zur Tunari Internet Site", "Go to the Tunari Internet Site"},
    {"Exit", "Exit"},
    {" %", "%"},
    {" Datei konnte nicht konvertiert werden:", " file could not be converted:"},
    {" Dateien konnten nicht konvertiert werden:", " files could not be converted:"},
    {"... und ", "... and "},
    {" weitere", " more"},
    {"Die Liste der abgelegten Dateien konnte nicht gelesen werden.", "The list of dropped files could not be read."},
    // clang-format off
    {"die Datei endet in ihrem Kopf", "the file ends inside its header"},
    {"die Datei endet im Kopf von Spur #", "the file ends inside the header of track #"},
    {"die Datei endet in Spur #", "the file ends inside track #"},
    {"eine Deltazeit von mehr als vier Bytes in Spur #", "a delta time of more than four bytes in track #"},
    {"eine Ereignisl\xE4nge von mehr als vier Bytes in Spur #", "an event length of more than four bytes in track #"},
    {"die Zeit eines entfernten Lyrics macht eine Deltazeit zu gro\xDF in Spur #",
     "a removed lyric's time makes a delta time too large in track #"},
    {"ein Ereignis ohne Statusbyte in Spur #", "an event without a status byte in track #"},
    {"Spur # wird zu lang f\xFCr ein Midi File", "track # grows too long for a MIDI file"},
    {"unbekannter Schaden", "unknown damage"},
    {"konvertiert", "converted"},
    {"kein Tunari Midi File", "not a Tunari file"},
    {"Format 2 oder h\xF6her", "format 2 or higher"},
    {"besch\xE4" "digt bei Byte ", "damaged at byte "},
    {"ist ein Verzeichnis", "is a folder"},
    {"keine gew\xF6hnliche Datei", "not a regular file"},
    {"kann nicht ge\xF6" "ffnet werden", "cannot open"},
    // clang-format on
    {"kann nicht gelesen werden", "cannot read"},
    {"die Kopie @ w\xFCrde die Datei selbst ersetzen", "the copy @ would replace the file itself"},
    {"kann @ nicht schreiben: ein Verzeichnis dieses Namens steht im Weg",
     "cannot write @: a folder of that name is in the way"},
    {"kann Verzeichnis @ nicht anlegen: eine Datei dieses Namens steht im Weg",
     "cannot create folder @: a file of that name is in the way"},
    {"schreibt nicht in @: ein Verweis, den ein anderer Benutzer angelegt hat",
     "will not write into @: it is a link that another user made"},
    {"kann Verzeichnis @ nicht anlegen", "cannot create folder @"},
    {"kann keine Datei neben @ anlegen", "cannot create a file beside @"},
    {"kann @ nicht schreiben", "cannot write @"},
    {"kann die Kopie nicht nach @ stellen", "cannot put the copy in place at @"},
    {"keine .mid-Datei", "not a .mid file"},
    {"nicht fertig, weil das Programm endete", "left unfinished as the program ended"},
    {"unbekanntes Ergebnis", "unknown outcome"},
};

// Tests for German alone, so a language value other than kGerman gives English instead of failing.
// This is more lenient than the text table, where the language is itself an index and has to be in
// range.
std::string_view InLanguage(const Texts& texts, std::uint8_t language)
{
    return language == kGerman ? texts.german : texts.english;
}

} // namespace

// BuildTextTable calls this for each row in both languages and copies the results into
// state.textTable, which Text reads from then on. The row must be below kTextRowCount, so
// textTable may not have more rows than this catalogue. In Windows-1252 one byte is one character,
// so the size of a text is also its length in characters. RefusalMessage relies on that to centre
// its count: under a headline of 36 characters, "1 file" with 6 is indented by (36 - 6) / 2 = 15
// spaces.
std::string_view CatalogueText(TextRow row, std::uint8_t language)
{
    return InLanguage(kRowTexts[static_cast<std::size_t>(row)], language);
}

// Phrases are not copied into the text table; callers fetch them here when needed and name the
// language themselves. RelabelMenu depends on that: during a switch it passes the new language
// while state.language still holds the old one. It also copies the view into a std::string before
// handing it to Windows, since a string_view does not promise a terminating zero. The phrase must
// be a real enumerator, below kPhraseCount.
std::string_view CatalogueText(Phrase phrase, std::uint8_t language)
{
    return InLanguage(kPhraseTexts[static_cast<std::size_t>(phrase)], language);
}
