#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need.
# Idempotent and non-interactive: packages already present are skipped.
#   scripts/install-deps.sh          build and test packages
#   scripts/install-deps.sh --fuzz   also the clang toolchain for the fuzz targets
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # tests and benchmarks (nettle: digests of the sample packages; valgrind: the
  # media-library suite, whose reads inside FFmpeg no sanitizer of ours sees)
  libgtest-dev libgmock-dev libbenchmark-dev nettle-dev valgrind
  # foundation and container
  zlib1g-dev libicu-dev
  # viewer shell (message boxes, display checks; xdg-open hands documents, web
  # sites and e-mail addresses to the desktop's programs)
  libsdl2-dev xdg-utils
  # rendering: GL through libepoxy; EGL without a surface on Mesa's software
  # renderer off screen, and a virtual X server for the window tests
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri xvfb xauth
  # window tests read what the virtual screen shows; the viewer asks X11 for
  # the window manager's frame; placement and window states are tested under
  # a real window manager
  libx11-dev openbox
  # printing through CUPS; the printing tests start a CUPS daemon of their own
  # and add queues to it with lpadmin
  libcups2-dev cups-daemon cups-client
  # Save asks the desktop's file chooser portal over D-Bus; its test runs a
  # private session bus with a portal of its own written in Python
  libdbus-1-dev dbus-daemon python3-dbus python3-gi
  # vivtool
  nlohmann-json3-dev libcli11-dev
  # pictures and colour (djpeg of libjpeg-turbo-progs is the benchmarks' peer)
  libjpeg62-turbo-dev libpng-dev libgif-dev liblcms2-dev libexiv2-dev libjpeg-turbo-progs
  # transitions: the benchmarks' peer, FFmpeg's xfade filter
  ffmpeg
  # sound decoders; the benchmarks make their sound files with sox, lame and
  # oggenc and run the mpg123 and oggdec programs beside ours
  libmpg123-dev libvorbis-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libswscale-dev
  sox lame mpg123 vorbis-tools
  # text: outlines, shaping and family lookup; faces for "Arial" and for substitutes
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
)

if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
