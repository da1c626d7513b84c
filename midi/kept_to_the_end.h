// What a transfer given up as the program ends leaves to the system, which
// may still write into it for as long as the process lives: its OVERLAPPED,
// its event and its buffer.  Kept, and never freed, to the process's end.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/api/win_api.h"
#include "platform/common/unique_handle.h"

void KeepToTheEnd(std::unique_ptr<OVERLAPPED> overlapped, UniqueHandle event);
void KeepToTheEnd(std::unique_ptr<std::uint8_t[]> buffer);
