#pragma once

// The container reader: plain functions over a handle. Every function returns 0 (or a
// positive value) on success and a negative value on failure, and prints its diagnostics to
// the standard output. It takes no locks; its caller serialises the calls on one handle.
//
// Recordings are opened read-only. A recording that was never closed properly, or that lost
// its tail after closing, is indexed in memory from a scan of its packets; rc_birch_file_fix
// writes a repaired copy of it.

#include <cstdint>
#include <functional>
#include <memory>

#include "BirchFormat.h"
#include "BirchHandle.h"

constexpr int RC_BIRCH_OK = 0;
constexpr int RC_BIRCH_ERR = -1;           // cannot open, not this container, nothing to read
constexpr int RC_BIRCH_ERR_NEED_FIX = -2;  // open: needs repair and repair was not asked for
constexpr int RC_BIRCH_ERR_HEADER = -2;    // read: a bad packet header and no valid one after it
constexpr int RC_BIRCH_ERR_PAYLOAD = -3;   // read: the payload could not be read

// rc_birch_open mode that indexes a recording needing repair instead of refusing it.
constexpr int RC_BIRCH_MODE_REPAIR = 1;

// Chooses the index entries a seek or key-frame step may land on.
using BirchEntryFilter = std::function<bool(const BirchPacketHeader&)>;

// Opens a recording; on success *hand owns the handle and *info points at its file
// information (valid until the handle is closed). With RC_BIRCH_MODE_REPAIR, a recording
// that needs repair or ends before its header says is indexed from its packets and its last
// packet time becomes that of its last whole video packet. 0, -1 (cannot open, not this
// container, or so indexed without a whole video packet) or -2 (needs repair and mode is
// not RC_BIRCH_MODE_REPAIR).
int rc_birch_open(std::unique_ptr<BirchHandle>* hand, const char* path, const BirchFileInfo** info,
                  int mode);
int rc_birch_close(std::unique_ptr<BirchHandle>* hand);

// Reads the packet at the current position into `buffer`. A bad packet is passed over to
// the next valid one; a packet larger than the buffer is skipped. 0, -1 (no full header
// left), -2 (bad header and none valid after it), -3 (payload not read).
int rc_birch_read_frame(BirchHandle* hand, BirchPacketHeader* header, uint8_t* buffer,
                        uint32_t bufferSize);

// Positions at the last index entry at or before the time (microseconds) that `accept`
// takes (every entry when it is empty) and whose packet is intact. -1 when there is none;
// the position is then unchanged.
int rc_birch_seek(BirchHandle* hand, uint32_t timeLow, uint32_t timeHigh,
                  const BirchEntryFilter& accept = nullptr);
// Back to the first packet.
int rc_birch_seek_start(BirchHandle* hand);
// To index entry `i`, when its packet is intact. 0 or -1 (the position is then unchanged).
int rc_birch_seek_entry(BirchHandle* hand, size_t i);
// 0 when index entry `i` names an intact packet that fits a buffer of `bufferSize` bytes
// (0: any size), else -1.
int rc_birch_entry_intact(const BirchHandle* hand, size_t i, uint32_t bufferSize);
// Reads the packet of index entry `i` into `buffer`; reading goes on behind it. 0 or -1.
int rc_birch_read_indexed(BirchHandle* hand, size_t i, BirchPacketHeader* header, uint8_t* buffer,
                          uint32_t bufferSize);

// Key-frame steps over the index: forward delivers the entry at the cursor and moves past
// it, backward delivers the entry before the cursor and moves onto it. Entries that
// `accept` refuses, or whose packet does not match them, are passed over. 0 or -1 (nothing
// left; the cursor is then unchanged).
int rc_birch_read_forward_iframe(BirchHandle* hand, BirchPacketHeader* header, uint8_t* buffer,
                                 uint32_t bufferSize, const BirchEntryFilter& accept = nullptr);
int rc_birch_read_backward_iframe(BirchHandle* hand, BirchPacketHeader* header, uint8_t* buffer,
                                  uint32_t bufferSize, const BirchEntryFilter& accept = nullptr);

// Writes a copy of `sourcePath` to `repairedPath` whose header chunks are rebuilt from a
// scan of its packets. The source is only read; the copy appears under its name only when
// complete. 0, or -1 (also when the scan finds no key frame or status packet to index).
int rc_birch_file_fix(const char* sourcePath, const char* repairedPath);
