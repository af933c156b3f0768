# The project's build in ROOT/build, as scripts/test makes it; used by every script that builds.
#
#   pavora_build ROOT [TARGET...]   configure once (Ninja when available), then build the targets
#                                   (all when none is given) with two jobs
# shellcheck shell=bash

pavora_build() {
    local root=$1 build=$1/build generator=() targets=()
    shift
    if [[ ! -f $build/CMakeCache.txt || ! (-f $build/build.ninja || -f $build/Makefile) ]]; then
        [[ -f $build/CMakeCache.txt ]] || ! command -v ninja >/dev/null || generator=(-G Ninja)
        cmake -S "$root" -B "$build" "${generator[@]}"
    fi
    (($# == 0)) || targets=(--target "$@")
    # Afterwards the build tool re-runs CMake by itself when its inputs change.
    cmake --build "$build" -j2 "${targets[@]}"
}
