# Shared by scripts/run and scripts/test: install what a fresh Debian 12
# machine lacks, then configure and build. Both steps are idempotent: a second
# run installs nothing and rebuilds only what changed.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

qlxbs_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  libudev-dev libgtest-dev libgmock-dev
  libcli11-dev nlohmann-json3-dev
  umockdev libumockdev-dev
  fonts-wqy-microhei qt6-translations-l10n
)

# The fuzz targets: clang with libFuzzer (scripts/fuzz, scripts/test-fuzz).
qlxbs_fuzz_packages=(clang-14 libclang-rt-14-dev llvm-14)

qlxbs_install() {
  local missing=()
  for p in "${qlxbs_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# qlxbs_build DIR [cmake options...]
# Builds every target, or only those named in QLXBS_TARGETS (scripts/run
# needs just the programs, not the tests). With QLXBS_WERROR=ON (the test and
# fuzz scripts set it) warnings are errors, also in a folder configured
# earlier without it; otherwise the folder keeps what it was configured with.
qlxbs_build() {
  local dir=$1; shift
  local werror=()
  if [ -n "${QLXBS_WERROR:-}" ]; then werror=(-DQLXBS_WERROR="$QLXBS_WERROR"); fi
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$dir" "${werror[@]}" "$@" || return 1
  elif [ ${#werror[@]} -gt 0 ] &&
    ! grep -qx "QLXBS_WERROR:BOOL=$QLXBS_WERROR" "$dir/CMakeCache.txt"; then
    cmake "$dir" "${werror[@]}" >/dev/null || return 1
  fi
  local targets=()
  for t in ${QLXBS_TARGETS:-}; do targets+=(--target "$t"); done
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
