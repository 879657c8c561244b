"""Closing the window while a download runs: the program saves the list and ends at once, without
waiting for the transfer; the task's partial file (".part") stays and its entry reads "fail" at the next
start.

Usage: close_while_running_test.py SOURCE_DIR PROGRAM STANDIN_PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

source_dir, program, standin = sys.argv[1:4]
sys.path.insert(0, os.path.join(source_dir, "scripts"))
import demo_drive as drive  # noqa: E402  (found through the path above)

ADDRESS = "http://www.youtube.com/watch?v=stall300000"  # sends half of its 300,000 bytes, then nothing


def main():
    work = tempfile.mkdtemp(prefix="gf-close.")
    service = subprocess.Popen([standin], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    session = drive.Session(tempfile.mkdtemp(prefix="gf-close-drive."))
    try:
        origin = service.stdout.readline().strip()
        if not origin.startswith("http://127.0.0.1:"):
            raise drive.Failure(f"the stand-in printed {origin!r}")
        with open(os.path.join(work, "GlimmerFetch.conf"), "w", newline="") as conf:
            conf.write(f"using_proxy = true\r\nproxy = {origin}\r\nsave_folder = {work}\r\n"
                       "list_maximum = 100\r\nlog_out = false\r\n")
        session.start_display()
        session.start_bus()
        window = drive.Window(session)
        session.start_program(os.path.abspath(program), work)
        atspi = window.atspi
        frames = (atspi.ROLE_FRAME, atspi.ROLE_WINDOW)
        dialogs = (atspi.ROLE_DIALOG, atspi.ROLE_FRAME, atspi.ROLE_WINDOW)

        main_window = window.wait("the main window", lambda: window.top_level("GlimmerFetch", frames), 30)
        grid = window.wait("the grid", lambda: window.control(main_window, atspi.ROLE_TABLE, "AdvStringGrid1"), 10)
        window.click(window.need(main_window, atspi.ROLE_PUSH_BUTTON, "Add a new task"))
        add = window.wait("\"Add Youtube URL\"", lambda: window.top_level("Add Youtube URL", dialogs), 10)
        box = window.need(add, atspi.ROLE_TEXT, "YoutubeURL")
        window.click(box)
        window.type(ADDRESS)
        window.wait("the address", lambda: window.text_of(box) == ADDRESS, 5)
        window.click(window.need(add, atspi.ROLE_PUSH_BUTTON, "OK"))
        pick = window.wait("\"Select\"", lambda: window.top_level("Select", dialogs), 30)
        drive.pick_first_line(window, window.need(pick, atspi.ROLE_COMBO_BOX, description="Choice"),
                              window.need(pick, atspi.ROLE_TEXT, "FullName"))
        saved = window.text_of(window.need(pick, atspi.ROLE_TEXT, "FullName"))
        window.click(window.need(pick, atspi.ROLE_PUSH_BUTTON, "OK"))
        status = drive.grid_column(grid, "Status")
        window.wait("the transfer at 50 %",
                    lambda: any(row[status] == "50 %" for row in drive.grid_rows(window, grid)), 30)

        window_id = drive.screenshot(session, os.path.join(work, "running.png"))
        started = time.monotonic()
        exit_status = drive.close_window(session, window_id)
        took = time.monotonic() - started

        failures = []
        if exit_status != 0:
            failures.append(f"the program ended with status {exit_status}")
        if took > 3:
            failures.append(f"the program took {took:.1f} s to end")
        with open(os.path.join(work, "glimmerfetch.lst")) as listed:
            lines = listed.read().splitlines()
        if not any(line.startswith("stall300000/") and "/fail/" in line for line in lines):
            failures.append(f"the list file holds {lines!r}")
        partial = os.path.join(work, saved + ".part")
        if not os.path.isfile(partial) or os.path.getsize(partial) != 150000:
            failures.append(f"the partial file {partial} is missing or not half the stream")
        if os.path.exists(os.path.join(work, saved)):
            failures.append(f"a file under the chosen name {saved} before the download was done")
        for failure in failures:
            print("FAIL:", failure)
        if not failures:
            print(f"closing with a running transfer: ended in {took:.2f} s, list saved, partial file kept")
        return 1 if failures else 0
    except (drive.Failure, subprocess.TimeoutExpired) as problem:
        print("FAIL:", problem)
        return 1
    finally:
        session.stop()
        service.terminate()
        service.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
