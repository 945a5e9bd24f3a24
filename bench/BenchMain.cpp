#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <cstdlib>

// The benchmarks run with HOME in a fresh temporary folder, so building a processor never touches
// the user's real data folder.
int main (int argc, char** argv)
{
    auto home = juce::File::createTempFile ("quarvo-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    home.deleteRecursively();
    return 0;
}
