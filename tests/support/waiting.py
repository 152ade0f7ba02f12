"""The one bounded wait of the Python tests and benchmarks: a check made again and again until it
holds, at most a bound, and then a failure that says what was awaited and what was seen last;
with it the waits until a process is blocked in a read or a write, which a test needs before it
takes away what the read waits on or sends what the write should be cut short by."""
import time

# Long enough for a loaded machine; a wait ends as soon as what it waits for holds.
WAIT_SECONDS = 30
POLL_SECONDS = 0.02
READ_CALL, WRITE_CALL = 0, 1  # the system calls' numbers on x86-64, as /proc/PID/syscall gives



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
    wait_in_call(pid, READ_CALL, "read", fd, ready, seconds)


def wait_writing(pid, fd, seconds=WAIT_SECONDS):
    """Waits until process pid is blocked in a write to its descriptor fd."""
    wait_in_call(pid, WRITE_CALL, "write", fd, lambda: True, seconds)


def wait_in_call(pid, number, name, fd, ready, seconds):
    def call():
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split()

    def in_call():
        fields = call()
        return (ready() and len(fields) > 1 and fields[0] == str(number)
                and int(fields[1], 16) == fd)

    wait_for(in_call, f"process {pid} to block in a {name} of descriptor {fd}",
             lambda: "the system call " + " ".join(call()), seconds)
