"""An X server of a test's own (Xvfb, listening on TCP too), so that the test may stop
it, and name it every way a client can."""
import os
import signal
import socket
import subprocess

from blackbox_lib import stop


class OwnServer:
    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            # -noreset: a server whose last client went would reset meanwhile, and turn the
            # next one away while it does.
            ["Xvfb", "-displayfd", str(write), "-listen", "tcp", "-noreset", "-screen", "0",
             "1024x768x24"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as r:
            self.number = int(r.readline())
        self.display = f":{self.number}"

    def names(self):
        """Every spelling of this server's name that reaches it."""
        n = self.number
        return [f":{n}", f":{n}.0", f"unix:{n}", f"localhost:{n}", f"127.0.0.1:{n}",
                f"{socket.gethostname()}:{n}"]

    def shows(self, proc):
        """Whether the process shows its mascot on this server."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid),
                                "--name", "^Flonkie$"], capture_output=True, text=True,
                               env={**os.environ, "DISPLAY": self.display})
        return bool(found.stdout.strip())

    def close(self):
        # Asked to end, it takes its socket file and lock file with it; a killed one leaves
        # them, and the file turns away the clients of the next server of that number.
        stop(self.proc, signal.SIGTERM)
