#!/usr/bin/env bash
# Run as root after the test command (CI does): runs the tests it built again as an unprivileged
# user. Root's rights hide what an ordinary user meets: files of mode 000 and read-only folders
# that refuse it, the tests' /dev/shm entered through a user namespace, JACK's and the X server's
# files made as that user. Every test runs but those that only draw pictures into the build folder
# (alike for every user, and the folder is root's); the JACK round trips run alone after the
# others, as in the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-display.sh

# Run by an ordinary user (.ci/run on a user's machine), the test command already was this run.
if [[ $(id -u) != 0 ]]; then
    echo "test-unprivileged.sh: not root: the tests ran as user $(id -u) already (scripts/test.sh), nothing to add"
    exit 0
fi

checkout=$PWD
build_dir=$(realpath "${QUARVO_BUILD_DIR:-build}")

# A user id that no account and no group has: not nobody's, which a user namespace shows as the
# owner of every file of a user it does not map (root's too), so that the tests would take them
# for their own.
uid=64000
while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do
    uid=$((uid + 1))
done
as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)

# Its own folder, for ctest's files (its CTestTestfile leads to the build's tests) and as HOME.
work=$(mktemp -d)
opened=()
restore() {
    for folder in "${opened[@]}"; do
        chmod o-x "$folder"
    done
    rm -rf "$work"
}
trap restore EXIT
chown "$uid:$uid" "$work"
echo "subdirs(\"$build_dir\")" >"$work/CTestTestfile.cmake"

# The user must reach the checkout and the build: a folder on the way that others may not enter
# (a checkout under /root, say) is opened to them for this run, and closed again after it.
for target in "$checkout" "$build_dir"; do
    path=""
    IFS=/ read -ra parts <<<"${target#/}"
    for part in "${parts[@]}"; do
        path="$path/$part"
        if ! "${as_user[@]}" test -x "$path"; then
            echo "test-unprivileged.sh: $path opened to other users for this run (o+x)"
            chmod o+x "$path"
            opened+=("$path")
        fi
    done
done
for needed in "$build_dir/tests/QuarvoTests" "$build_dir/app/Quarvo" "$checkout/tests/PluginProcessor/RenderTable.txt"; do
    if ! "${as_user[@]}" test -r "$needed"; then
        echo "test-unprivileged.sh: user $uid cannot read $needed: the checkout and the build must be readable by other users" >&2
        exit 1
    fi
done

echo "== the tests as user $uid, without root's rights"
start=$SECONDS
cd "$work"
run_as_user() {
    "${as_user[@]}" env HOME="$work" QUARVO_REQUIRE_JACK=1 "$@"
}
# Says in one line where the tests get no /dev/shm of their own (the JACK and app cases then fail).
run_as_user "$build_dir/tests/QuarvoTests" --gtest_list_tests >/dev/null
drawing_into_build='^(ControlsGalleryTest|PanelGalleryTest|EditorPictureTest|PresetBrowserPictureTest)\.'
jack_round_trip='^([A-Za-z]+/)?JackEndToEnd\.'
run_as_user "${test_display[@]}" \
    ctest --output-on-failure --parallel "${QUARVO_JOBS:-$(nproc)}" --timeout 600 -E "$drawing_into_build|$jack_round_trip"
run_as_user "${test_display[@]}" \
    ctest --output-on-failure --timeout 600 -R "$jack_round_trip"
echo "== the tests as user $uid ran in $((SECONDS - start)) s"
