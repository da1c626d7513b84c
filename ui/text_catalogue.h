// Every text the program shows the user in German and English, in one
// place: the rows of the text table, the menu's labels, the progress
// line's share sign and the phrases that tell how a file ended, in the
// boxes and on the command line.  Not here: what the program writes to
// standard output and error apart from those phrases (the usage, the
// version, the "odelix: " lines and why no window opened), which is
// English only, the same on every system, for scripts and logs to read.
#pragma once

#include <cstdint>
#include <string_view>

#include "records/text_rows.h"

// The texts beside the text table's rows, by their role.
enum class Phrase : std::uint8_t {
    // The pop-up menu's labels; "&&" shows as one ampersand.
    MenuGerman,
    MenuEnglish,
    MenuHelp,
    MenuOnTop,
    MenuLanguage,
    MenuExtractLyrics,
    MenuWebSite,
    MenuExit,
    // Follows the share in the progress line.
    ShareSign,
    // The box of files that could not be converted: the count's line for
    // one file and for several, and the line that counts the files it does
    // not name (before and after the number).
    OneFileFailed,
    ManyFilesFailed,
    MoreFailedBefore,
    MoreFailedAfter,
    // The box for a drop whose list of files could not be read.
    UnreadableDrop,
    // How a file ended: "#" stands for a track number, "@" for the file or
    // folder concerned.  What a damaged file's damage is...
    EndsInHeader,
    EndsInTrackHeader,
    EndsInsideTrack,
    DeltaTooLong,
    LengthTooLong,
    DeltaTooLarge,
    MissingStatus,
    TrackTooLong,
    UnknownDamage,
    // ...and the outcome itself.
    Converted,
    NotMakerFile,
    FormatTwoOrHigher,
    DamagedAt, // followed by the offset and the damage in brackets
    IsFolder,
    NotRegular,
    CannotOpen,
    CannotRead,
    DestinationIsSource,
    DestinationIsFolder,
    OutputFolderIsFile,
    OutputFolderForeignLink,
    CannotCreateFolder,
    CannotCreateFile,
    CannotWrite,
    CannotReplace,
    NotMidFile,
    Abandoned,
    UnknownOutcome,
};

inline constexpr int kPhraseCount = static_cast<int>(Phrase::UnknownOutcome) + 1;

// A text in a language: kGerman, or else English.  Windows-1252 bytes.
std::string_view CatalogueText(TextRow row, std::uint8_t language);
std::string_view CatalogueText(Phrase phrase, std::uint8_t language);
