#!/usr/bin/env bash
# Installs the build tools a fresh machine lacks (bison and flex generate the
# parsers and scanners; sqlite3 is the oracle of the SQL differential test).
# As root it installs them; otherwise it prints the command to run and stops.
set -e
missing=()
for tool in bison flex cmake g++ make sqlite3; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# GoogleTest headers for the unit tests.
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ ${#missing[@]} -eq 0 ] && exit 0
pkgs=()
for m in "${missing[@]}"; do
  case "$m" in g++) pkgs+=(g++) ;; *) pkgs+=("$m") ;; esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing build tools. Run as root: apt-get install -y ${pkgs[*]}" >&2
  exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${pkgs[@]}" >/dev/null
