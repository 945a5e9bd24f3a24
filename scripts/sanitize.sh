#!/usr/bin/env bash
# Builds the tests with a sanitizer, each kind in a folder of its own, and runs them under the
# virtual X server as the test command does:
#   address  AddressSanitizer with UndefinedBehaviorSanitizer, every test but   (build-asan/)
#            those that only draw (below)
#   thread   ThreadSanitizer, the tests that run more than one thread          (build-tsan/)
# Usage: bash scripts/sanitize.sh [address] [thread]   (both when none is named)
# Reports from inside the framework or the system's libraries that are not ours to mend are
# suppressed by name in scripts/sanitizers/, each with the reason (and one test's exit leak check,
# below, where no name is left to match).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-display.sh

kinds=("$@")
((${#kinds[@]})) || kinds=(address thread)

bash scripts/install-deps.sh

# JACK was installed above: a test's JACK server that does not start is a failure, as in the test
# command.
export QUARVO_REQUIRE_JACK=1

supp="$PWD/scripts/sanitizers"
# The build runs programs of ours too (the picture and speaker generators), so the options hold
# for it as well as for the tests.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:print_suppressions=0:second_deadlock_stack=1"

# Suites that start threads of their own or through the processor (file watcher, convolution
# loader, parameter changes from other threads, an audio thread beside the editor and the
# spectrum's analysis thread, the app), parameterised ones under any instance name.
thread_suites='^([A-Za-z]+/)?(StandaloneApp|JackGraphProbe|JackStartLook|JackChannelWatcher|JackServerLook|TeardownWatchdog|JackDeviceType|JackAudioDevice|JackHelperRun|StandaloneAppWayOut|IRDspEffect|IRMixer|SampleFIFO|ParameterManagerTest|PreferencesTest|PresetLibrary|CurrentPreset|Favourites|ModuleOrderTest|CallbacksTest|SpaceCallbacksTest|ReAmpCallbacksTest|GainLinkTest|CrossoverRestoreTest|ProcessorTest|ProcessorStateFuzz|ProcessorStateTest|NonFiniteRecovery|TwoThumbSliderAttachmentTest|HelpTextTest|FFTComponentTest|ModulePanelTest|MultiBandComponentTest|EditorContentTest|EditorPictureTest)\.'

# Left out of the AddressSanitizer run, to keep a cold CI run short: suites that only draw,
# lay out or compute geometry, taking no outside input (files, states, names), starting no thread
# and driving no audio thread. The test command runs them as ever.
drawing_only='^([A-Za-z]+/)?(ButtonGeometryTest|ControlsGalleryTest|CorrelationMeterTest|DruboModuleSliderTest|EmbeddedPicturesTest|FourStateButtonTest|InfoIconTest|MeterScaleTest|MetersTest|ModeComboBoxTest|ModeComboGeometryTest|ModuleButtonsTest|MultiBandGeometryTest|PanelGalleryTest|PanelGeometryTest|PresetBrowserRulesTest|PresetLayoutTest|ScalableTest|SliderGeometryTest|SpaceComponentTest|SpeakerSelectGeometryTest|SpectrumCurveTest|StylesheetTest|WidthPanelTest|WidthPanelText|ContentLayoutTest|SlotReorderTest|WindowScaleTest)\.'

# Runs without the leak check at exit: the blocks the Mesa GL driver leaves are found only once
# the driver is unloaded, so their stacks carry no name a suppression could match.
unnamed_leaks='^EditorOpenGLTest\.'

# Left out of the ThreadSanitizer run: its runtime writes a file of its own before the program
# starts, which the file-size limit of 0 these tests set ends with SIGXFSZ before the app can
# ignore it. The test command and the AddressSanitizer run keep them.
under_file_size_limit='^StandaloneApp\.(WritesPastAFileSizeLimitFailAsOnAFullDisk|UnderAFileSizeLimitLeavesJacksStoreAsItFoundIt|AStartThatLosesItsDisplayEndsInOneLineAndChangesNoFile|RemovesAStoreThatAKilledStartLeftCutShort)$'

# Runs alone, after the others, as in the test command.
jack_round_trip='^([A-Za-z]+/)?JackEndToEnd\.'

for kind in "${kinds[@]}"; do
    case "$kind" in
        address) build_dir=build-asan; select=(-E "$unnamed_leaks|$drawing_only|$jack_round_trip") ;;
        thread) build_dir=build-tsan; select=(-R "$thread_suites" -E "$under_file_size_limit") ;;
        *) echo "sanitize.sh: unknown sanitizer \"$kind\" (address or thread)" >&2; exit 2 ;;
    esac

    echo "== $kind: building into $build_dir/"
    start=$SECONDS
    QUARVO_BUILD_DIR="$build_dir" \
        QUARVO_CMAKE_ARGS="-DQUARVO_SANITIZER=$kind -DQUARVO_BUILD_BENCHMARKS=OFF" \
        bash scripts/build.sh QuarvoTests
    echo "== $kind: built in $((SECONDS - start)) s"

    start=$SECONDS
    # Says in one line where the tests get no /dev/shm of their own (those touching JACK then fail).
    (cd "$build_dir" && tests/QuarvoTests --gtest_list_tests >/dev/null)
    (cd "$build_dir" && "${test_display[@]}" \
        ctest --output-on-failure --parallel "${QUARVO_JOBS:-$(nproc)}" --timeout 1800 "${select[@]}")
    if [[ $kind == address ]]; then
        (cd "$build_dir" && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "${test_display[@]}" \
            ctest --output-on-failure --timeout 1800 -R "$unnamed_leaks")
        (cd "$build_dir" && "${test_display[@]}" \
            ctest --output-on-failure --timeout 1800 -R "$jack_round_trip")
    fi
    echo "== $kind: tests ran in $((SECONDS - start)) s"
done
