#pragma once

namespace testsupport {

// True when the sound library has started its audio in this process already: it reads the
// name of its driver (SDL_AUDIODRIVER) only then.
bool SoundStartedInProcess();

}  // namespace testsupport
