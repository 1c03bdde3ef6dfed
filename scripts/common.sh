# Shared set-up for scripts/run and scripts/test: Debian packages, configure, build.
set -euo pipefail

BL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Paths relative to the checkout in compiler caches, so clones and worktrees share hits.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$BL_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# Parallel build jobs; several builds on one machine can each take fewer.
BL_JOBS="${BL_JOBS:-$(nproc)}"

BL_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-tools-dev qt6-tools-dev-tools
  qt6-svg-dev qt6-image-formats-plugins libgl-dev
  libfreeimage-dev libjpeg62-turbo-dev liblcms2-dev libzip-dev zlib1g-dev qtkeychain-qt6-dev libxcb1-dev
  libimage-exiftool-perl fonts-freefont-ttf
  libbenchmark-dev libopencv-imgproc-dev libvips-tools libvips-dev
  gnome-keyring dbus-daemon dbus-x11 xvfb xauth
)

bl_ensure_packages() {
  local missing=() p
  for p in "${BL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages. Install them with:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
}

# bl_build <build-dir> <build-type> [extra cmake args...]
# With BL_WARNINGS_FATAL=1 a compiler warning anywhere in the build output fails the build, also one
# that the compiler cache replays from an earlier compile.
bl_build() {
  local dir="$1" type="$2"
  shift 2
  cmake -S "$BL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  if [ "${BL_WARNINGS_FATAL:-}" != 1 ]; then
    cmake --build "$dir" --parallel "$BL_JOBS"
    return
  fi
  local output="$dir/build-output.log" status
  set +e
  cmake --build "$dir" --parallel "$BL_JOBS" 2>&1 | tee "$output"
  status=${PIPESTATUS[0]}
  set -e
  [ "$status" -eq 0 ] || return "$status"
  if grep -qE '^[^ ]+:[0-9]+:[0-9]+: warning: ' "$output"; then
    echo "Warnings are errors in this build:"
    grep -E '^[^ ]+:[0-9]+:[0-9]+: warning: ' "$output"
    return 1
  fi
}
