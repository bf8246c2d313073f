#include "app/FailedWriteSignals.h"

namespace
{
    // The signal has done its part once it arrives: the write that raised it fails with EPIPE or EFBIG.
    void takeFailedWriteSignal (int) {}
}

void FailedWriteSignals::catchInThisProcess()
{
    struct sigaction action {};
    action.sa_handler = takeFailedWriteSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (auto s : signals)
        ::sigaction (s, &action, nullptr);
}
