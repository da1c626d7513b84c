// How the conversion of one file ended, and why.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/win_api.h"

enum class FileResult : std::uint8_t {
    NotProcessed, // the name was passed over (not ".mid")
    Converted,
    Refused,
    Failed,
};

enum class OutcomeReason : std::uint8_t {
    None,
    // Refusals.
    NotMakerFile,
    FormatTwoOrHigher,
    // Failures.
    Damaged,
    SourceIsFolder,
    SourceNotRegular,
    CannotOpenSource,
    CannotReadSource,
    DestinationIsSource,
    DestinationIsFolder,
    OutputFolderIsFile,
    OutputFolderForeignLink,
    CannotCreateFolder,
    CannotCreateFile,
    CannotWriteFile,
    CannotReplaceFile,
    // A name chosen by the user that is passed over; counted nowhere.
    NotMidFile,
    // Left unfinished because the program was asked to end; counted nowhere.
    Abandoned,
};

// What is wrong with a damaged source.
enum class Damage : std::uint8_t {
    None,
    EndsInHeader,
    EndsInTrackHeader,
    EndsInsideTrack,
    DeltaTooLong,  // a delta time of five or more bytes
    LengthTooLong, // an event length of five or more bytes
    DeltaTooLarge, // a removed lyric's time makes the next delta too large
    MissingStatus, // a data byte before any status byte of its track
    TrackTooLong,  // the copy of a track outgrows a 32-bit length
};

struct FileOutcome {
    FileResult result = FileResult::NotProcessed;
    OutcomeReason reason = OutcomeReason::None;
    Damage damage = Damage::None;
    // For Damaged: the source offset at which the damage shows, and the
    // 1-based track it lies in (0 for the file header).
    std::uint64_t damageOffset = 0;
    unsigned track = 0;
    // The file or folder a failure concerns, and the system's error code.
    std::string subject;
    DWORD systemError = ERROR_SUCCESS;
};

// A file of a batch that could not be converted, and why.
struct FailedFile {
    std::string path; // as the file system names it
    FileOutcome outcome;
};
