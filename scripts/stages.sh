# The one-line reports of scripts/test and scripts/fuzz, sourced by both.

# Seconds since a time of date +%s%N, with one decimal.
seconds_since() {
  local tenths=$((($(date +%s%N) - $1) / 100000000))
  echo "$((tenths / 10)).$((tenths % 10))"
}

# The line of a stage: ok or FAIL, its name, what it counted, its time in seconds.
line() { printf '%-4s  %-22s %-34s %7s s\n' "$1" "$2" "$3" "$4"; }

# The steps a build's log shows ninja taking, or that it had none to take.
build_steps() {
  if grep -q '^ninja: no work to do' "$1"; then
    echo "up to date"
    return
  fi
  local steps
  steps=$(grep -o '^\[[0-9]*/[0-9]*\]' "$1" | tail -1 | sed 's|.*/||; s|\]||') || true
  echo "${steps:-0} steps"
}

# What failed in a build's log: from its first failed step on, or all of it when it failed
# before one (as a configure does).
build_failure() {
  if grep -q '^FAILED: ' "$1"; then sed -n '/^FAILED: /,$p' "$1"; else cat "$1"; fi
}
