#!/usr/bin/env bash
# Installs the Debian packages the console, its simulator and its tests need,
# but only those that are missing, so a second run costs nothing.
# libsodium-dev: the named users' PINs are kept as Argon2id hashes
# (crypto_pwhash), never in the clear.
#
#   scripts/install_deps.sh          what building and running need
#   scripts/install_deps.sh --test   and what the tests need besides: the
#                                    browser that looks at the browser view
#                                    (large, so ./run does not ask for it),
#                                    clang with libFuzzer, and what builds,
#                                    checks and installs the Debian package
#                                    (dpkg-dev's dpkg-shlibdeps, lintian,
#                                    help2man, systemd's systemd-analyze and
#                                    systemd-sysusers), the kiosk's
#                                    compositor with what its test takes
#                                    pictures with (cage and the Xwayland it
#                                    needs, grim; sway, whose headless output
#                                    composes where cage's shows black), and
#                                    nginx and curl for the browser view
#                                    behind the README's TLS proxy
#   scripts/install_deps.sh --fuzz   and clang with libFuzzer only, for the
#                                    fuzz targets
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev
  libcpp-httplib-dev libsqlite3-dev libmosquitto-dev libssl-dev nlohmann-json3-dev libfmt-dev
  libsodium-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  console-setup-linux hershey-fonts-data
  xvfb xauth xdotool
  mosquitto mosquitto-clients openssl
)
fuzzing=(clang libclang-rt-14-dev)
packaging=(dpkg-dev lintian help2man systemd cage xwayland grim sway)
case "${1:-}" in
  --test) packages+=(chromium chromium-driver nginx curl "${fuzzing[@]}" "${packaging[@]}") ;;
  --fuzz) packages+=("${fuzzing[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
