#pragma once

// The peak resident size of this process, for measuring what a piece of work adds to it.

namespace testsupport {

// The peak resident size in KiB since the process started or the peak was last reset; -1
// when it cannot be read.
long PeakResidentKiB();

// Hands the heap's free memory back to the system and resets the peak resident size to the
// present one, so that what is allocated next shows as new resident memory. False when the
// peak cannot be reset here.
bool ResetPeakResident();

}  // namespace testsupport
