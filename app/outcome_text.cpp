#include "app/outcome_text.h"

#include "platform/win_api.h"

namespace {

std::string DamageText(Damage damage, unsigned track)
{
    std::string inTrack(1, ' ');
    inTrack += std::to_string(track);
    switch (damage) {
    case Damage::EndsInHeader:
        return "the file ends inside its header";
    case Damage::EndsInTrackHeader:
        return "the file ends inside the header of track" + inTrack;
    case Damage::EndsInsideTrack:
        return "the file ends inside track" + inTrack;
    case Damage::DeltaTooLong:
        return "a delta time of more than four bytes in track" + inTrack;
    case Damage::LengthTooLong:
        return "an event length of more than four bytes in track" + inTrack;
    case Damage::DeltaTooLarge:
        return "a removed lyric's time makes a delta time too large in track" + inTrack;
    case Damage::MissingStatus:
        return "an event without a status byte in track" + inTrack;
    case Damage::TrackTooLong:
        return "track" + inTrack + " grows too long for a MIDI file";
    case Damage::None:
        break;
    }
    return "unknown damage";
}

std::string WithError(std::string text, DWORD code)
{
    if (code != ERROR_SUCCESS)
        text += ": " + SystemErrorText(code);
    return text;
}

} // namespace

std::string SystemErrorText(DWORD code)
{
    char buffer[256];
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                 buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "system error " + std::to_string(code);
    return text;
}

std::string DescribeOutcome(const FileOutcome& outcome)
{
    switch (outcome.reason) {
    case OutcomeReason::None:
        return "converted";
    case OutcomeReason::NotMakerFile:
        return "not a Tunari file";
    case OutcomeReason::FormatTwoOrHigher:
        return "format 2 or higher";
    case OutcomeReason::Damaged:
        return "damaged at byte " + std::to_string(outcome.damageOffset) + " ("
            + DamageText(outcome.damage, outcome.track) + ")";
    case OutcomeReason::SourceIsFolder:
        return "is a folder";
    case OutcomeReason::CannotOpenSource:
        return WithError("cannot open", outcome.systemError);
    case OutcomeReason::CannotReadSource:
        return WithError("cannot read", outcome.systemError);
    case OutcomeReason::DestinationIsSource:
        return "the copy " + outcome.subject + " would replace the file itself";
    case OutcomeReason::DestinationIsFolder:
        return "cannot write " + outcome.subject + ": a folder of that name is in the way";
    case OutcomeReason::OutputFolderIsFile:
        return "cannot create folder " + outcome.subject + ": a file of that name is in the way";
    case OutcomeReason::CannotCreateFolder:
        return WithError("cannot create folder " + outcome.subject, outcome.systemError);
    case OutcomeReason::CannotCreateFile:
        return WithError("cannot create a file beside " + outcome.subject, outcome.systemError);
    case OutcomeReason::CannotWriteFile:
        return WithError("cannot write " + outcome.subject, outcome.systemError);
    case OutcomeReason::CannotReplaceFile:
        return WithError("cannot put the copy in place at " + outcome.subject, outcome.systemError);
    }
    return "unknown outcome";
}
