#pragma once

// Copies a recording file: the copy is written beside the destination under a temporary
// name and then renamed into place, so a failed copy never leaves half a file. The source is
// only read; copying a file onto itself is refused. With `failIfExists` nonzero an existing
// destination is kept and the copy fails. The modification time is carried over (searches
// take it as the recording's start when the recording has none); the mode is that of a new
// file (0666 less the umask), not the source's. 0 success, 1 failure.
int CopyRecordingFile(const char* source, const char* destination, int failIfExists);
