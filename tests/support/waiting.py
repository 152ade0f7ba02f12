"""The one bounded wait of the Python tests and benchmarks: a check made again and again until it
holds, at most a bound, and then a failure that says what was awaited and what was seen last;
with it the wait until a process is blocked in a read, which a test needs before it takes away
what the read waits on."""
import time

# Long enough for a loaded machine; a wait ends as soon as what it waits for holds.
WAIT_SECONDS = 30
POLL_SECONDS = 0.02
READ_CALL = 0  # read's system call number on x86-64, as /proc/PID/syscall gives it


class WaitFailed(AssertionError):
    """A wait that ended without what it awaited."""


def pause(left):
    """The default between two checks: a poll's time, or what is left of the bound."""
    time.sleep(min(POLL_SECONDS, left))


def wait_for(check, what, seen, seconds=WAIT_SECONDS, between=pause):
    """Calls check() until it gives a true value, and gives that value. Between two calls,
    between(left) waits at most left seconds, the rest of the bound. Once seconds have passed,
    fails naming what and seen(), what there was to see last."""
    deadline = time.monotonic() + seconds
    while True:
        result = check()
        if result:
            return result
        left = deadline - time.monotonic()
        if left <= 0:
            raise WaitFailed(f"waited {seconds:g} s for {what}; seen last: {seen()}")
        between(left)


def wait_reading(pid, fd, ready=lambda: True, seconds=WAIT_SECONDS):
    """Waits until process pid is blocked in a read of its descriptor fd, with ready() holding
    as well."""
    def call():
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split()

    def reading():
        fields = call()
        return (ready() and len(fields) > 1 and fields[0] == str(READ_CALL)
                and int(fields[1], 16) == fd)

    wait_for(reading, f"process {pid} to block in a read of descriptor {fd}",
             lambda: "the system call " + " ".join(call()), seconds)
