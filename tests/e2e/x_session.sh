# Sourced by the scripts that drive the real window: a session of their own, and
# a look inside a window process that stopped answering.

# Re-runs the calling script in an Xvfb display and a D-Bus session bus of its
# own, as a desktop session has. Without a session bus GLib looks for one by
# forking the whole window process (several threads by then) to run dbus-launch,
# three times during start-up; a desktop never does that.
#   in_x_session "$0" ARGS...
in_x_session() {
  [[ -n "${ORVIK_IN_X_SESSION:-}" ]] && return 0
  export ORVIK_IN_X_SESSION=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x900x24" "$@"
}

# Prints on standard error where each thread of process $1 stands, when gdb is
# there: a window that never appears or never ends says why.
print_stacks() {
  local pid=$1
  [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null || return 0
  command -v gdb >/dev/null 2>&1 || return 0
  echo "  threads of process $pid:" >&2
  timeout 60 gdb -p "$pid" -batch -ex "thread apply all bt 30" 2>/dev/null |
    grep -E '^(Thread|#)' | sed 's/^/    /' >&2 || true
}

# Ends a window test with its message, a picture of the screen when the script
# names a folder in $shots, where the window process $pid stands, and the
# window's log ($work/app.log).
fail() {
  echo "FAIL: $*" >&2
  if [[ -n "${shots:-}" ]]; then import -window root "$shots/failure.png" 2>/dev/null || true; fi
  print_stacks "${pid:-}"
  if [[ -f "${work:-}/app.log" ]]; then sed 's/^/  app: /' "$work/app.log" >&2; fi
  exit 1
}
