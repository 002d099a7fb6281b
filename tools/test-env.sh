# Sourced by tools/run-tests.sh and bench/run.sh: a test run that depends on nothing the
# machine happens to have configured, starts the services its suites need, and leaves no
# process behind.
#
# A script calls `test_session "$0" "$@"` first. The outer call gives the run its own
# environment (a C.UTF-8 locale, an empty home and XDG folders, its own temporary folder, a
# marker that every process of the run inherits), runs the script again inside its own
# session bus (dbus-run-session), and once that has ended checks that no process carrying
# the marker remains: those are named, ended and fail the run. Inside, the script starts
# services with `start_service` and runs its suites; `stop_services` runs on exit.

# Seconds the processes of a finished run get to end by themselves before they count as left behind.
LEFTOVER_GRACE_S=${LEFTOVER_GRACE_S:-15}

# The processes, other than this shell, whose environment carries this run's marker.
run_processes() {
  local dir pid entry
  local -a vars
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$pid" = "$$" ] && continue
    # Built-ins only: a child started here would carry the marker itself.
    mapfile -d '' -t vars 2>/dev/null <"$dir/environ" || continue
    for entry in "${vars[@]}"; do
      if [ "$entry" = "TESSAPLAN_TEST_RUN=$TESSAPLAN_TEST_RUN" ]; then
        echo "$pid"
        break
      fi
    done
  done
  return 0
}

# Waits for the run's processes to end; names, ends and reports (status 1) those that do not.
check_leftovers() {
  local deadline=$((SECONDS + LEFTOVER_GRACE_S)) pids pid round
  while :; do
    pids=$(run_processes)
    [ -z "$pids" ] && return 0
    [ $SECONDS -ge $deadline ] && break
    sleep 0.5
  done
  echo "==== LEFTOVER PROCESSES: the run left these behind (they are ended now):" >&2
  # Stopped before they are killed, so that none starts another in between; again until none is left.
  for round in 1 2 3 4 5; do
    for pid in $pids; do
      echo "  $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
      kill -STOP "$pid" 2>/dev/null
    done
    for pid in $pids; do kill -KILL "$pid" 2>/dev/null; done
    sleep 0.5
    pids=$(run_processes)
    [ -z "$pids" ] && break
  done
  return 1
}

# The outer call: the run's environment and session bus around the script, then the check.
# Inside the session it only arranges for the services to stop on exit.
test_session() {
  if [ -n "${TESSAPLAN_TEST_SESSION:-}" ] && [ "$TESSAPLAN_TEST_SESSION" = "${TESSAPLAN_TEST_RUN:-}" ]; then
    trap stop_services EXIT
    return 0
  fi
  local script=$1
  shift
  export TESSAPLAN_TEST_RUN="$$-$(date +%s%N)"
  local root
  root=$(mktemp -d "${TMPDIR:-/tmp}/tessaplan-run-XXXXXX")

  # The language of the program under test is each test's own choice; by default none that
  # needs a generated system locale.
  unset LANGUAGE LC_ALL LC_MESSAGES LC_CTYPE LC_COLLATE LC_NUMERIC LC_TIME LC_MONETARY
  export LANG=C.UTF-8
  # Nothing of the user's settings (fonts, GTK, D-Bus, caches) and no display of the machine.
  export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share" \
    XDG_CACHE_HOME="$root/home/.cache" XDG_STATE_HOME="$root/home/.local/state" XDG_RUNTIME_DIR="$root/run" \
    TMPDIR="$root/tmp"
  mkdir -p -m 0700 "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
    "$XDG_RUNTIME_DIR"
  # The temporary folder is shared like /tmp: tests that run a step as another user reach it.
  chmod 0755 "$root"
  mkdir -m 1777 "$TMPDIR"
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
  unset FONTCONFIG_FILE FONTCONFIG_PATH GTK_THEME GTK_MODULES GDK_BACKEND

  local status=0
  TESSAPLAN_TEST_SESSION=$TESSAPLAN_TEST_RUN dbus-run-session -- "$BASH" "$script" "$@" || status=$?
  check_leftovers || status=1
  if [ "${TESSAPLAN_E2E_KEEP:-}" = 1 ]; then
    echo "the run's files are kept in $root"
  else
    rm -rf "$root"
  fi
  exit $status
}

_service_pids=()
_service_names=()

# start_service NAME COMMAND...: starts a service the suites need, in its own process
# group, for the rest of the run; its output goes to test-artifacts/services/NAME.log. Wait
# for it to be ready with wait_until, and end the run when it is not, e.g.
#   start_service sound pulseaudio --daemonize=no --exit-idle-time=-1
#   wait_until 'the sound server' 60 pactl info || exit 1
# Services run in the run's session bus and XDG_RUNTIME_DIR; programs under test get fresh
# runtime folders, so export the address a client needs (PULSE_SERVER=unix:...).
start_service() {
  local name=$1
  shift
  local logs
  logs="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/test-artifacts/services"
  mkdir -p "$logs"
  setsid "$@" >"$logs/$name.log" 2>&1 </dev/null &
  _service_pids+=($!)
  _service_names+=("$name")
}

# wait_until WHAT SECONDS COMMAND...: polls COMMAND until it succeeds; fails after SECONDS.
wait_until() {
  local what=$1 limit=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
      echo "timed out after ${limit} s waiting for $what" >&2
      return 1
    fi
    sleep 0.2
  done
}

# Whether a process runs (a zombie, ended but not yet reaped, does not).
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ]
}

# Ends the services in the reverse order of their start: TERM, then KILL after 5 s.
stop_services() {
  local i pid
  for ((i = ${#_service_pids[@]} - 1; i >= 0; i--)); do
    pid=${_service_pids[$i]}
    kill -TERM -- "-$pid" 2>/dev/null
    for _ in $(seq 50); do
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid"; then
      echo "service ${_service_names[$i]} did not stop on TERM" >&2
      kill -KILL -- "-$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
  done
  _service_pids=()
  _service_names=()
}

# Worker counts from the cores this process may use (as `taskset` sets them): at least 1.
cores() { nproc; }
workers_per() {
  local n=$(($(cores) / $1))
  [ $n -lt 1 ] && n=1
  echo $n
}
