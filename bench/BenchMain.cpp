#include "app/FailedWriteSignals.h"

#include <benchmark/benchmark.h>

// Google Benchmark's own main, with the program's handling of failed writes: a plug-in client that stops reading
// makes the pipe's writes fail, as in the program, rather than end the run.
int main (int argc, char** argv)
{
    FailedWriteSignals::catchInThisProcess();
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
