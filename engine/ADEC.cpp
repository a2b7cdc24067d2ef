#include "ADEC.h"

int CADEC::GetOutputFormat(int* sampleRate, int* channels) {
    // Speech codings are 8000 samples per second, one channel.
    if (sampleRate)
        *sampleRate = 8000;
    if (channels)
        *channels = 1;
    return 1;
}
