# Sourced by the bench scripts that time commands: they check each command runs at all.
# Needs $scratch, a folder for the output of a failing run.

# check_commands NAME COMMAND...: runs each command once (they are eval'd); a failing one
# is reported under NAME with its output, and the script exits.
check_commands() {
  local name=$1 command
  shift
  for command in "$@"; do
    if ! eval "$command" >"$scratch/check.log" 2>&1; then
      echo "$name: this run fails: $command" >&2
      cat "$scratch/check.log" >&2
      exit 1
    fi
  done
}
