#include "app/outcome_text.h"

#include "platform/api/win_api.h"

namespace {

// The phrases of one language, in Windows-1252; "#" stands for a track number, "@" for the
// file or folder concerned.
struct Phrases {
    const char* endsInHeader;
    const char* endsInTrackHeader;
    const char* endsInsideTrack;
    const char* deltaTooLong;
    const char* lengthTooLong;
    const char* deltaTooLarge;
    const char* missingStatus;
    const char* trackTooLong;
    const char* unknownDamage;
    const char* converted;
    const char* notMakerFile;
    const char* formatTwoOrHigher;
    const char* damagedAt; // followed by the offset and the damage in brackets
    const char* isFolder;
    const char* notRegular;
    const char* cannotOpen;
    const char* cannotRead;
    const char* destinationIsSource;
    const char* destinationIsFolder;
    const char* outputFolderIsFile;
    const char* outputFolderForeignLink;
    const char* cannotCreateFolder;
    const char* cannotCreateFile;
    const char* cannotWrite;
    const char* cannotReplace;
    const char* notMidFile;
    const char* abandoned;
    const char* unknownOutcome;
};

constexpr Phrases kEnglishPhrases {
    "the file ends inside its header",
    "the file ends inside the header of track #",
    "the file ends inside track #",
    "a delta time of more than four bytes in track #",
    "an event length of more than four bytes in track #",
    "a removed lyric's time makes a delta time too large in track #",
    "an event without a status byte in track #",
    "track # grows too long for a MIDI file",
    "unknown damage",
    "converted",
    "not a Tunari file",
    "format 2 or higher",
    "damaged at byte ",
    "is a folder",
    "not a regular file",
    "cannot open",
    "cannot read",
    "the copy @ would replace the file itself",
    "cannot write @: a folder of that name is in the way",
    "cannot create folder @: a file of that name is in the way",
    "will not write into @: it is a link that another user made",
    "cannot create folder @",
    "cannot create a file beside @",
    "cannot write @",
    "cannot put the copy in place at @",
    "not a .mid file",
    "left unfinished as the program ended",
    "unknown outcome",
};

constexpr Phrases kGermanPhrases {
    // clang-format off
    "die Datei endet in ihrem Kopf",
    "die Datei endet im Kopf von Spur #",
    "die Datei endet in Spur #",
    "eine Deltazeit von mehr als vier Bytes in Spur #",
    "eine Ereignisl\xE4nge von mehr als vier Bytes in Spur #",
    "die Zeit eines entfernten Lyrics macht eine Deltazeit zu gro\xDF in Spur #",
    "ein Ereignis ohne Statusbyte in Spur #",
    "Spur # wird zu lang f\xFCr ein Midi File",
    "unbekannter Schaden",
    "konvertiert",
    "kein Tunari Midi File",
    "Format 2 oder h\xF6her",
    "besch\xE4" "digt bei Byte ",
    "ist ein Verzeichnis",
    "keine gew\xF6hnliche Datei",
    "kann nicht ge\xF6" "ffnet werden",
    // clang-format on
    "kann nicht gelesen werden",
    "die Kopie @ w\xFCrde die Datei selbst ersetzen",
    "kann @ nicht schreiben: ein Verzeichnis dieses Namens steht im Weg",
    "kann Verzeichnis @ nicht anlegen: eine Datei dieses Namens steht im Weg",
    "schreibt nicht in @: ein Verweis, den ein anderer Benutzer angelegt hat",
    "kann Verzeichnis @ nicht anlegen",
    "kann keine Datei neben @ anlegen",
    "kann @ nicht schreiben",
    "kann die Kopie nicht nach @ stellen",
    "keine .mid-Datei",
    "nicht fertig, weil das Programm endete",
    "unbekanntes Ergebnis",
};

std::string Fill(const char* phrase, const std::string& subject, unsigned track)
{
    std::string text;
    for (const char* c = phrase; *c; ++c) {
        if (*c == '#')
            text += std::to_string(track);
        else if (*c == '@')
            text += subject;
        else
            text += *c;
    }
    return text;
}

std::string DamageText(const Phrases& p, Damage damage, unsigned track)
{
    switch (damage) {
    case Damage::EndsInHeader:
        return p.endsInHeader;
    case Damage::EndsInTrackHeader:
        return Fill(p.endsInTrackHeader, {}, track);
    case Damage::EndsInsideTrack:
        return Fill(p.endsInsideTrack, {}, track);
    case Damage::DeltaTooLong:
        return Fill(p.deltaTooLong, {}, track);
    case Damage::LengthTooLong:
        return Fill(p.lengthTooLong, {}, track);
    case Damage::DeltaTooLarge:
        return Fill(p.deltaTooLarge, {}, track);
    case Damage::MissingStatus:
        return Fill(p.missingStatus, {}, track);
    case Damage::TrackTooLong:
        return Fill(p.trackTooLong, {}, track);
    case Damage::None:
        break;
    }
    return p.unknownDamage;
}

std::string WithError(std::string text, DWORD code)
{
    if (code != ERROR_SUCCESS)
        text += ": " + SystemErrorText(code);
    return text;
}

} // namespace

std::string UnreadableDropText(std::uint8_t language)
{
    return language == 0 ? "Die Liste der abgelegten Dateien konnte nicht gelesen werden."
                         : "The list of dropped files could not be read.";
}

std::string SystemErrorText(DWORD code)
{
    char buffer[256];
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                 sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "system error " + std::to_string(code);
    return text;
}

std::string DescribeOutcome(const FileOutcome& outcome, std::uint8_t language)
{
    const Phrases& p = language == 0 ? kGermanPhrases : kEnglishPhrases;
    const std::string& subject = outcome.subject;
    switch (outcome.reason) {
    case OutcomeReason::None:
        return p.converted;
    case OutcomeReason::NotMakerFile:
        return p.notMakerFile;
    case OutcomeReason::FormatTwoOrHigher:
        return p.formatTwoOrHigher;
    case OutcomeReason::Damaged:
        return p.damagedAt + std::to_string(outcome.damageOffset) + " (" +
            DamageText(p, outcome.damage, outcome.track) + ")";
    case OutcomeReason::SourceIsFolder:
        return p.isFolder;
    case OutcomeReason::SourceNotRegular:
        return p.notRegular;
    case OutcomeReason::CannotOpenSource:
        return WithError(p.cannotOpen, outcome.systemError);
    case OutcomeReason::CannotReadSource:
        return WithError(p.cannotRead, outcome.systemError);
    case OutcomeReason::DestinationIsSource:
        return Fill(p.destinationIsSource, subject, 0);
    case OutcomeReason::DestinationIsFolder:
        return Fill(p.destinationIsFolder, subject, 0);
    case OutcomeReason::OutputFolderIsFile:
        return Fill(p.outputFolderIsFile, subject, 0);
    case OutcomeReason::OutputFolderForeignLink:
        return Fill(p.outputFolderForeignLink, subject, 0);
    case OutcomeReason::CannotCreateFolder:
        return WithError(Fill(p.cannotCreateFolder, subject, 0), outcome.systemError);
    case OutcomeReason::CannotCreateFile:
        return WithError(Fill(p.cannotCreateFile, subject, 0), outcome.systemError);
    case OutcomeReason::CannotWriteFile:
        return WithError(Fill(p.cannotWrite, subject, 0), outcome.systemError);
    case OutcomeReason::CannotReplaceFile:
        return WithError(Fill(p.cannotReplace, subject, 0), outcome.systemError);
    case OutcomeReason::NotMidFile:
        return p.notMidFile;
    case OutcomeReason::Abandoned:
        return p.abandoned;
    }
    return p.unknownOutcome;
}
