# Sourced by the test runners: starts a JACK server with the dummy backend for the live-audio tests
# (unless one already answers), its output going to the file named by $1, and stops it when the
# sourcing script exits.
jack_pid=""
if command -v jackd >/dev/null && ! jack_lsp >/dev/null 2>&1; then
  jackd --no-realtime -d dummy -r 48000 -p 256 >"$1" 2>&1 &
  jack_pid=$!
  for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
fi
# It waits for the server to end (at most 10 s, then kills it): a run started right after this one
# would otherwise find the name still taken ("server already active") and run without a server.
stop_jack_server() {
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null || return 0
  (sleep 10; kill -KILL "$jack_pid") >/dev/null 2>&1 &
  local guard=$!
  wait "$jack_pid" 2>/dev/null || true
  kill "$guard" 2>/dev/null || true
  return 0
}
trap stop_jack_server EXIT
