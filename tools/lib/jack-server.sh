# Sourced by the test runners: starts a JACK server with the dummy backend for the live-audio tests
# (unless one already answers), its output going to the file named by $1, and stops it when the
# sourcing script exits.
jack_pid=""
if command -v jackd >/dev/null && ! jack_lsp >/dev/null 2>&1; then
  jackd --no-realtime -d dummy -r 48000 -p 256 >"$1" 2>&1 &
  jack_pid=$!
  for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
fi
stop_jack_server() { [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null || true; }
trap stop_jack_server EXIT
