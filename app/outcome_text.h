// Why a file was refused or failed, told in a short phrase.
#pragma once

#include <cstdint>
#include <string>

#include "records/file_outcome.h"

// language 0 is German, 1 English, as AppState::language; the command line
// speaks English.
std::string DescribeOutcome(const FileOutcome& outcome, std::uint8_t language = 1);

// The box's text when the list of a drop's files could not be read.
std::string UnreadableDropText(std::uint8_t language);

// The system's own text for an error code, without a closing line end.
std::string SystemErrorText(DWORD code);
