#!/usr/bin/env bash
# Runs a command with a desktop secret service of its own: a private session
# bus (run this under dbus-run-session), a keyring daemon in a fresh folder,
# unlocked. The person's own keyrings are never touched.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'test-keyring' | gnome-keyring-daemon --unlock --components=secrets)"
export VXQB_TEST_SESSION_BUS=1
"$@"
