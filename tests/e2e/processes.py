"""The processes an end-to-end test starts, and waiting on what can be seen of them."""

import os
import pwd
import signal
import subprocess
import time

# A slow machine (an emulator) gets this many times the room.
ROOM = int(os.environ.get("JB_ROOM", "1"))
# Seconds any one wait may take on a loaded machine: only a stuck program or desktop misses it.
PATIENCE = 30


def fail(message):
    """The one way a check fails."""
    raise AssertionError(message)


def poll(predicate, seconds=PATIENCE, every=0.1):
    """predicate's first true value, or None once the seconds are up."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(every)


def wait_for(missing, predicate, seconds=PATIENCE):
    """predicate's first true value; fails with `missing in N s` when it does not come."""
    return poll(predicate, seconds) or fail(f"{missing} in {seconds:g} s")


def session_members(session):
    """The live processes of a process session, its leader among them."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session and fields[0] != "Z":
            members.append(int(entry))
    return members


def wakeups(pid, seconds):
    """Voluntary context switches of all pid's threads a second, as powertop counts wake-ups."""
    def switches():
        total = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/status") as f:
                    total += sum(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
            except OSError:
                pass
        return total
    before = switches()
    time.sleep(seconds)
    return (switches() - before) / seconds


class Processes:
    """Each started in a process session of its own, so that what it starts in turn (a bus's
    services, a shell's helpers) ends with it; stop() ends them all, the last started first."""

    def __init__(self):
        self.started = []
        self.nobody = os.getuid() == 0

    def spawn(self, command, log, env, as_desktop=False, **options):
        """command with exactly env; as the desktop's user where as_desktop (nobody, where the
        test runs as root: the compositors refuse root or expect a user's session)."""
        user = {}
        if as_desktop and self.nobody:
            user = dict(user="nobody", group="nogroup", extra_groups=[])
        with open(log, "ab") as out:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=options.pop("stdout", out),
                                       stderr=out, env=env, start_new_session=True, **user, **options)
        self.started.append(process)
        return process

    def owned_by_desktop(self, *paths):
        if self.nobody:
            entry = pwd.getpwnam("nobody")
            for path in paths:
                os.chown(path, entry.pw_uid, entry.pw_gid)

    def stop(self, process):
        """Asks the process and its session to end, then insists."""
        def members():
            process.poll()  # a leader that has ended is reaped, and no longer counts
            return session_members(process.pid)
        for sig in (signal.SIGCONT, signal.SIGTERM, None):
            if sig is None:
                poll(lambda: not members(), 5)
                sig = signal.SIGKILL
            for pid in members():
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
        process.wait()
        if process in self.started:
            self.started.remove(process)

    def stop_all(self):
        for process in reversed(list(self.started)):
            self.stop(process)
