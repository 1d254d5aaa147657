# Sourced by the bench scripts: a scratch folder and, on request, a private Xvfb, both
# gone when the script exits; and check_commands.

# shellcheck source=bench/lib/check_commands.sh
. "$(dirname "${BASH_SOURCE[0]}")/check_commands.sh"

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# start_private_xvfb NAME: starts Xvfb on a free display and exports DISPLAY; exits with a
# message under NAME when it does not start.
start_private_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" \
    2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
  done
  [ -s "$scratch/display" ] || { echo "$1: Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(tr -d '\n' <"$scratch/display")"
  export DISPLAY
}
