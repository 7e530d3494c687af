"""A private JACK dummy server for the tests that drive the real program, started so that a loaded
machine cannot fail it: seconds to come up, and a server that ends before it answers is started
again."""
import os
import subprocess
import time


class NotStarted(Exception):
    pass


def start(name, logs, command, watch):
    """Starts `command` (a jackd serving `name`) with its output in the open file `logs`, and a
    watchdog that runs the shell text `watch` on it (%(server)d is its process id) if this process
    dies. Three tries at most, each given a minute; the failure quotes the end of the log."""
    env = dict(os.environ, JACK_DEFAULT_SERVER=name, JACK_NO_START_SERVER="1")
    for _ in range(3):
        server = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=logs, stderr=subprocess.STDOUT)
        watchdog = subprocess.Popen(
            ["sh", "-c", "while kill -0 %d 2>/dev/null; do sleep 0.5; done; " % os.getpid()
             + watch % {"server": server.pid}], stdin=subprocess.DEVNULL)
        deadline = time.time() + 60
        while subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode != 0:
            if server.poll() is not None:
                break
            if time.time() > deadline:
                raise NotStarted("jackd %s did not answer within 60 s" % name)
            time.sleep(0.1)
        else:
            return server, watchdog
        watchdog.kill()
        watchdog.wait()
        time.sleep(1)
    logs.flush()
    with open(logs.name, "rb") as log:
        tail = log.read()[-600:].decode("utf-8", "replace")
    raise NotStarted("jackd %s ended before it answered, three times: %s" % (name, tail))
