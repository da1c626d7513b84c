// Small Standard MIDI Files put together byte by byte for tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace smf {

// Concatenates byte runs.
Bytes Join(std::initializer_list<Bytes> parts);

Bytes Text(std::string_view text);
Bytes VarLen(std::uint32_t value);

// "MThd", length 6, format, track count and division 96.
Bytes Header(std::uint16_t format, std::uint16_t tracks);
// "MTrk" with the length of events, then the events.
Bytes Track(const Bytes& events);
// As Track, with a declared length of its own.
Bytes TrackDeclared(std::uint32_t declaredLength, const Bytes& events);

// Events: a shortest delta time, then the body.
Bytes Meta(std::uint32_t delta, std::uint8_t type, const Bytes& data);
Bytes Lyric(std::uint32_t delta, std::string_view text);
Bytes NoteOn(std::uint32_t delta, std::uint8_t key, std::uint8_t velocity);
Bytes EndOfTrack(std::uint32_t delta = 0);
// The maker's marker in a copyright event at delta 0.
Bytes Marker();

// A whole file: format 0, one track holding the marker, events and End of Track.
Bytes MakerFile(const Bytes& events);

// A maker's file of at least size bytes whose one track is nearly all
// channel messages under running status, as sequencers write dense note
// runs and controller sweeps: runs of thousands of messages of one status,
// a third of them with one data byte, delta times of one or two bytes, and
// now and then a lyric.  The same seed gives the same file.
Bytes DenseRunningStatusFile(std::size_t size, std::uint32_t seed = 1);

// Whether a file's bytes are the ones expected; when not, the sizes and
// where they first differ, rather than megabytes of bytes.
testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected);

} // namespace smf
