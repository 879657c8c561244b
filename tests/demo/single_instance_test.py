"""One program per working folder, with real processes: a second start in the same folder hands its
address to the running program and ends at once, writing nothing; another folder runs its own program;
after the first is killed (SIGKILL) the next start runs and takes the folder over.

Usage: single_instance_test.py PROGRAM
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

program = os.path.abspath(sys.argv[1])
LIST = "aaaaaaaaaaa/First clip/done/1.51 KB\n"


def make_folder(root, name):
    folder = os.path.join(root, name)
    os.mkdir(folder)
    with open(os.path.join(folder, "GlimmerFetch.conf"), "w", newline="") as conf:
        conf.write(f"using_proxy = false\r\nproxy = http://127.0.0.1:9\r\nsave_folder = {folder}\r\n"
                   "list_maximum = 100\r\nlog_out = false\r\n")
    with open(os.path.join(folder, "glimmerfetch.lst"), "w") as listed:
        listed.write(LIST)
    return folder


def snapshot(folder):
    return {name: (os.stat(os.path.join(folder, name)).st_mtime_ns, open(os.path.join(folder, name), "rb").read())
            for name in sorted(os.listdir(folder))}


def channels(runtime):
    return sorted(name for name in os.listdir(runtime) if not name.endswith(".flock"))


def wait_for(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def start(folder, env):
    return subprocess.Popen([program], cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def second_start(folder, env, address):
    """address None: a bare command line, which reads the list before it knows whether the folder is free."""
    began = time.monotonic()
    command = [program] if address is None else [program, address]
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True, timeout=10)
    return done, time.monotonic() - began


def main():
    root = tempfile.mkdtemp(prefix="gf-single.")
    runtime = os.path.join(root, "runtime")
    os.mkdir(runtime, 0o700)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)
    one, other = make_folder(root, "one"), make_folder(root, "other")
    running = []
    failures = []
    try:
        first = start(one, env)
        running.append(first)
        wait_for("the first program's channel", lambda: len(channels(runtime)) == 1, 20)
        mode = os.stat(os.path.join(runtime, channels(runtime)[0])).st_mode & 0o777
        if mode & 0o077:
            failures.append(f"the channel can be reached by other users (mode {mode:o})")
        before = snapshot(one)

        done, took = second_start(one, env, "https://youtu.be/dQw4w9WgXcQ")
        if done.returncode != 0 or took > 2 or done.stdout or done.stderr:
            failures.append(f"the second start in the same folder: status {done.returncode} after {took:.2f} s, "
                            f"printed {done.stdout + done.stderr!r}")
        time.sleep(0.3)
        if first.poll() is not None:
            failures.append(f"the first program ended ({first.returncode}) when the address arrived")
        if snapshot(one) != before:
            failures.append("the folder's files changed during the hand-over")

        done, took = second_start(one, env, None)
        if done.returncode != 0 or took > 2 or done.stdout or done.stderr:
            failures.append(f"a second start with a bare command line: status {done.returncode} after {took:.2f} s, "
                            f"printed {done.stdout + done.stderr!r}")
        if first.poll() is not None or snapshot(one) != before:
            failures.append("a second start with a bare command line ended the first or changed the folder")

        elsewhere = start(other, env)
        running.append(elsewhere)
        wait_for("the other folder's channel", lambda: len(channels(runtime)) == 2, 20)
        if elsewhere.poll() is not None:
            failures.append("a start in another folder did not run its own program")

        first.send_signal(signal.SIGKILL)
        first.wait(10)
        after_kill = start(one, env)
        running.append(after_kill)
        time.sleep(1.5)
        if after_kill.poll() is not None:
            failures.append(f"after the first was killed, the next start ended ({after_kill.returncode}): "
                            f"{after_kill.stderr.read()!r}")
        done, took = second_start(one, env, "")
        if done.returncode != 0 or took > 2:
            failures.append(f"a start after the takeover did not hand over: status {done.returncode}, {took:.2f} s")
    except AssertionError as problem:
        failures.append(str(problem))
    finally:
        for process in running:
            if process.poll() is None:
                process.kill()
                process.wait(10)
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("one program per folder: hand-over, another folder, takeover after SIGKILL")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
