# Debian packages the project needs; sourced by scripts/test and scripts/run.
CALDX_PACKAGES="cmake ninja-build g++ ccache pkg-config llvm-14 clang-14 libclang-rt-14-dev lld
 zlib1g-dev libxml2-dev libxslt1-dev
 qt6-base-dev qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev libgl-dev libqscintilla2-qt6-dev
 libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev
 python3-pymodbus python3-serial python3-serial-asyncio socat mbpoll libxml2-utils poppler-utils locales xvfb x11-utils
 bison python3-scipy
 openbox xdotool python3-pyatspi at-spi2-core dbus imagemagick valgrind"

caldx_install_deps() {
  local missing=()
  local p
  for p in $CALDX_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
