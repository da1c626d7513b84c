// Why a file was refused or failed, told in a short English phrase.
#pragma once

#include <string>

#include "app/file_outcome.h"

std::string DescribeOutcome(const FileOutcome& outcome);

// The system's own text for an error code, without a closing line end.
std::string SystemErrorText(DWORD code);
