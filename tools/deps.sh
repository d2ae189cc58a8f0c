# Installs the Debian packages the build, the tests and the game need.
# Sourced by tools/test.sh and tools/run.sh.
brannoch_packages=(
  build-essential cmake ninja-build pkg-config lld clang libclang-rt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libx11-dev libopenal-dev libopenal1 libasound2-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libfreetype-dev fonts-liberation zlib1g-dev libosmesa6-dev liblua5.4-dev libboost-graph-dev
  imagemagick sox ffmpeg xvfb xauth xdotool
)

brannoch_install_deps() {
  local missing=() name want ok state
  local -A installed=()
  # One query for the whole list: a start with everything in place stays quick.
  while read -r name want ok state; do
    [ "$ok" = ok ] && [ "$state" = installed ] && installed[$name]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${brannoch_packages[@]}" 2>/dev/null || true)
  for p in "${brannoch_packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
