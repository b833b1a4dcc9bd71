#!/usr/bin/env bash
# Installs everything the project needs on Debian 12: the Debian packages listed in
# scripts/debian-packages/*.txt (plus any list files given as arguments, e.g. the fuzzing
# tools of scripts/debian-packages/extra/) and the Node packages of each package-lock.json.
# Idempotent: a machine that already has everything is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t wanted < <(cat scripts/debian-packages/*.txt "$@" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Node.js and npm: the machine's own when present, else Debian's.
if ! command -v npm >/dev/null 2>&1; then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nodejs npm
fi

# Node packages, exactly as locked. Skipped when node_modules already matches the lock file.
# The real OpenClaw needs a newer Node than Debian's: tests/compat/node24 brings one, and the
# OpenClaw folder is installed with it first on PATH (its install scripts check the version).
for dir in ui devservice tests/compat tests/compat/node24 tests/compat/openclaw; do
  [[ -f "$dir/package-lock.json" ]] || continue
  stamp="$dir/node_modules/.bootstrap-lock"
  if [[ -f "$stamp" ]] && cmp -s "$stamp" "$dir/package-lock.json"; then
    continue
  fi
  node_path="$PATH"
  [[ "$dir" == tests/compat/openclaw ]] && node_path="$PWD/tests/compat/node24/node_modules/.bin:$PATH"
  if [[ "$dir" == tests/compat* ]]; then
    # The real clients list a native package per platform as optional; the registry need not
    # hold the other platforms' ones, which `npm ci` counts as a lock out of step. `npm install`
    # takes the same locked versions and skips what is missing.
    echo "bootstrap: npm install (as locked) in $dir"
    (cd "$dir" && PATH="$node_path" npm install --no-save --no-audit --no-fund)
  else
    echo "bootstrap: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
  cp "$dir/package-lock.json" "$stamp"
done
