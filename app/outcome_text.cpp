/*
 * Turns the recorded outcome of a file into one sentence in the chosen language. DescribeOutcome
 * picks a catalogue phrase by the outcome's reason, Fill puts the subject or track number into it,
 * and WithError adds the system's own message where a system call's error code was kept. The text
 * has no closing line break, so callers can set it into a line or a message box.
 */
#include "app/outcome_text.h"

#include "platform/api/win_api.h"
#include "ui/text_catalogue.h"

namespace {

std::string Say(Phrase phrase, std::uint8_t language)
{
    return std::string(CatalogueText(phrase, language));
}

// The phrase with "#" replaced by the track number and "@" by the subject.
std::string Fill(const std::string& phrase, const std::string& subject, unsigned track)
{
    std::string text;
    for (const char c : phrase) {
        if (c == '#')
            text += std::to_string(track);
        else if (c == '@')
            text += subject;
        else
            text += c;
    }
    return text;
}

// Damage in the header belongs to no track, so that phrase skips Fill; the others get the track
// number and an empty subject. Damage::None, or a value without a case, ends at the phrase for
// unknown damage.
std::string DamageText(Damage damage, unsigned track, std::uint8_t language)
{
    switch (damage) {
    case Damage::EndsInHeader:
        return Say(Phrase::EndsInHeader, language);
    case Damage::EndsInTrackHeader:
        return Fill(Say(Phrase::EndsInTrackHeader, language), {}, track);
    case Damage::EndsInsideTrack:
        return Fill(Say(Phrase::EndsInsideTrack, language), {}, track);
    case Damage::DeltaTooLong:
        return Fill(Say(Phrase::DeltaTooLong, language), {}, track);
    case Damage::LengthTooLong:
        return Fill(Say(Phrase::LengthTooLong, language), {}, track);
    case Damage::DeltaTooLarge:
        return Fill(Say(Phrase::DeltaTooLarge, language), {}, track);
    case Damage::MissingStatus:
        return Fill(Say(Phrase::MissingStatus, language), {}, track);
    case Damage::TrackTooLong:
        return Fill(Say(Phrase::TrackTooLong, language), {}, track);
    case Damage::None:
        break;
    }
    return Say(Phrase::UnknownDamage, language);
}

std::string WithError(std::string text, DWORD code)
{
    // A code of ERROR_SUCCESS means there is no system reason to give, and the text stays as it
    // is.
    if (code != ERROR_SUCCESS)
        text += ": " + SystemErrorText(code);
    return text;
}

} // namespace

// For a drop that yielded no names: RunPendingBatches shows this instead of starting the batch, so
// there is no FileOutcome to describe.
std::string UnreadableDropText(std::uint8_t language)
{
    return Say(Phrase::UnreadableDrop, language);
}

std::string SystemErrorText(DWORD code)
{
    char buffer[256];
    // No arguments are passed for inserts, so the flag to ignore them is needed: a message
    // containing "%1" is then left as it stands. A length of 0 means no text was found and leads
    // to the fallback below.
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                 sizeof buffer, nullptr);
    std::string text(buffer, length);
    // System messages usually end in a full stop and a line break; "Access is denied.\r\n" becomes
    // "Access is denied", which fits inside a longer line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "system error " + std::to_string(code);
    return text;
}

// The subject goes in unescaped, so callers that show it pass a copy of the outcome with the
// subject already made fit for display.
std::string DescribeOutcome(const FileOutcome& outcome, std::uint8_t language)
{
    const std::string& subject = outcome.subject;
    switch (outcome.reason) {
    case OutcomeReason::None:
        return Say(Phrase::Converted, language);
    case OutcomeReason::NotMakerFile:
        return Say(Phrase::NotMakerFile, language);
    case OutcomeReason::FormatTwoOrHigher:
        return Say(Phrase::FormatTwoOrHigher, language);
    case OutcomeReason::Damaged:
        // The offset follows the phrase directly and the kind of damage stands in brackets: offset
        // 22 gives the phrase, then "22 (", the damage text and ")".
        return Say(Phrase::DamagedAt, language) + std::to_string(outcome.damageOffset) + " (" +
            DamageText(outcome.damage, outcome.track, language) + ")";
    case OutcomeReason::SourceIsFolder:
        return Say(Phrase::IsFolder, language);
    case OutcomeReason::SourceNotRegular:
        return Say(Phrase::NotRegular, language);
    case OutcomeReason::CannotOpenSource:
        return WithError(Say(Phrase::CannotOpen, language), outcome.systemError);
    case OutcomeReason::CannotReadSource:
        return WithError(Say(Phrase::CannotRead, language), outcome.systemError);
    case OutcomeReason::DestinationIsSource:
        // These reasons concern the output side and name the path through "@"; the track is a mere
        // filler, so a "#" in such a phrase would show as 0.
        return Fill(Say(Phrase::DestinationIsSource, language), subject, 0);
    case OutcomeReason::DestinationIsFolder:
        return Fill(Say(Phrase::DestinationIsFolder, language), subject, 0);
    case OutcomeReason::OutputFolderIsFile:
        return Fill(Say(Phrase::OutputFolderIsFile, language), subject, 0);
    case OutcomeReason::OutputFolderForeignLink:
        return Fill(Say(Phrase::OutputFolderForeignLink, language), subject, 0);
    case OutcomeReason::CannotCreateFolder:
        return WithError(Fill(Say(Phrase::CannotCreateFolder, language), subject, 0), outcome.systemError);
    case OutcomeReason::CannotCreateFile:
        return WithError(Fill(Say(Phrase::CannotCreateFile, language), subject, 0), outcome.systemError);
    case OutcomeReason::CannotWriteFile:
        return WithError(Fill(Say(Phrase::CannotWrite, language), subject, 0), outcome.systemError);
    case OutcomeReason::CannotReplaceFile:
        return WithError(Fill(Say(Phrase::CannotReplace, language), subject, 0), outcome.systemError);
    case OutcomeReason::NotMidFile:
        return Say(Phrase::NotMidFile, language);
    case OutcomeReason::Abandoned:
        return Say(Phrase::Abandoned, language);
    }
    // Reached only by a reason that has no case above, so the caller still gets a sentence.
    return Say(Phrase::UnknownOutcome, language);
}
