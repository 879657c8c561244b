#!/usr/bin/python3
"""Drives one whole download through GlimmerFetch's real window on a virtual X server.

Starts Xvfb, a D-Bus session with the accessibility bus, and the program in its working folder; then, as a
person would, presses "Add a new task", types the address, presses OK, picks the first format line in
"Select", presses OK and waits until the task's Status cell reads "Done". The controls are found through
AT-SPI by their accessible names and roles; clicks and keys go through the X server (xdotool). Saves a
screenshot of the main window, closes the program and stops everything it started.

Exit status: 0 when the task reached "Done" and the screenshot is saved, 1 with the reason on any failure,
2 on bad arguments.
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36
SCREEN = "1280x800x24"


class Failure(Exception):
    """A step that did not happen; the message says what was missing or what was seen instead."""


def say(text):
    print(f"demo-drive: {text}", flush=True)


def read_line(fd, timeout, what):
    """The first line written to fd within timeout seconds."""
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Failure(f"{what} did not start within {timeout} s")
        chunk = os.read(fd, 256)
        if not chunk:
            raise Failure(f"{what} ended before it started")
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class Session:
    """The processes one drive starts, stopped in reverse order, with whatever they left behind."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.processes = []
        self.env = dict(os.environ)
        # The accessibility bus and Qt's runtime files stay in our scratch folder, apart from the user's.
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        self.env["XDG_RUNTIME_DIR"] = os.environ["XDG_RUNTIME_DIR"] = runtime
        # Orphans of what we start (the accessibility bus launcher's daemons) come back to us for cleaning.
        libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    def log(self, name):
        return open(os.path.join(self.scratch, f"{name}.log"), "ab")

    def start_display(self):
        reader, writer = os.pipe()
        with self.log("xvfb") as log:
            # -noreset: the server would otherwise reset, refusing clients for a moment, each time its last
            # client leaves (the probe below, the accessibility bus launcher).
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", SCREEN, "-nolisten", "tcp",
                                     "-nocursor", "-noreset"], pass_fds=(writer,), stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, start_new_session=True)
        self.processes.append(("Xvfb", xvfb))
        os.close(writer)
        try:
            number = read_line(reader, 15, "Xvfb")
        finally:
            os.close(reader)
        self.env["DISPLAY"] = f":{number}"
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("XAUTHORITY", None)
        # The number comes before the server takes clients; wait until one gets in.
        deadline = time.monotonic() + 10
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=10).returncode != 0:
            if xvfb.poll() is not None or time.monotonic() > deadline:
                raise Failure(f"Xvfb on :{number} takes no clients")
            time.sleep(0.1)
        say(f"virtual display :{number}")

    def start_bus(self):
        reader, writer = os.pipe()
        with self.log("dbus") as log:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={writer}"],
                                   pass_fds=(writer,), env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=log, start_new_session=True)
        self.processes.append(("dbus-daemon", bus))
        os.close(writer)
        try:
            address = read_line(reader, 15, "dbus-daemon")
        finally:
            os.close(reader)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The AT-SPI library reads the session bus from our own environment.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def start_program(self, program, folder, dark=False, language=None):
        env = dict(self.env)
        env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb",
                   NO_AT_BRIDGE="0")
        if dark:
            # A dark desktop theme as a person sets one up: qt6ct with one of its dark colour schemes.
            config = os.path.join(self.scratch, "dark-config")
            os.makedirs(os.path.join(config, "qt6ct"), exist_ok=True)
            with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w") as conf:
                conf.write("[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                           "custom_palette=true\nstyle=Fusion\n")
            env.update(QT_QPA_PLATFORMTHEME="qt6ct", XDG_CONFIG_HOME=config)
        # A dialog from the desktop (Help, Open folder) must not reach the user's own session.
        env.pop("XDG_SESSION_TYPE", None)
        # The controls and cells are found by their English texts (and the pictures show them), whatever
        # the language of the desktop this runs on; a picture in another language asks for it.
        env.pop("LANGUAGE", None)
        env.pop("LC_MESSAGES", None)
        if language:
            env.pop("LC_ALL", None)
            env["LANG"] = language
        else:
            env["LC_ALL"] = "C.UTF-8"
        with self.log("program") as log:
            self.program = subprocess.Popen([program], cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=log, start_new_session=True)
        self.processes.append(("glimmerfetch", self.program))

    def run(self, command, timeout=10):
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    def program_log_tail(self, lines=15):
        try:
            with open(os.path.join(self.scratch, "program.log"), errors="replace") as f:
                return f.readlines()[-lines:]
        except OSError:
            return []

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        self.processes.clear()
        self.sweep_orphans()

    def sweep_orphans(self):
        """Stops, by id, the processes that our own started and left behind (they are our children now)."""
        me = os.getpid()
        deadline = time.monotonic() + 5
        sent = {}
        while time.monotonic() < deadline:
            try:
                while os.waitpid(-1, os.WNOHANG)[0] > 0:
                    pass
            except ChildProcessError:
                pass
            children = [pid for pid in self.children_of(me)]
            if not children:
                return
            for pid in children:
                strong = time.monotonic() - sent.setdefault(pid, time.monotonic()) > 2
                try:
                    os.kill(pid, signal.SIGKILL if strong else signal.SIGTERM)
                except ProcessLookupError:
                    pass
            time.sleep(0.1)

    @staticmethod
    def children_of(parent):
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            # fields: state ppid ...; zombies are reaped above, not killed
            if int(fields[1]) == parent and fields[0] != "Z":
                found.append(int(entry))
        return found


class Window:
    """AT-SPI lookups and X input for the program's windows."""

    def __init__(self, session):
        import pyatspi  # only now: it connects to the session bus started above

        self.atspi = pyatspi
        self.session = session
        self.app = None

    # --- lookups -------------------------------------------------------------------------------------

    def wait(self, what, find, timeout, watch_messages=True):
        deadline = time.monotonic() + timeout
        while True:
            if self.session.program.poll() is not None:
                raise Failure(f"the program ended (status {self.session.program.returncode}) while waiting for "
                              f"{what}")
            if watch_messages:
                message = self.message_box()
                if message is not None:
                    raise Failure(f"a message box said \"{message}\" while waiting for {what}")
            try:
                found = find()
            except Exception:  # a window closing while we look at it; look again
                found = None
            if found:
                return found
            if time.monotonic() > deadline:
                raise Failure(f"{what} was not found within {timeout} s")
            time.sleep(0.1)

    def application(self):
        if self.app is None:
            desktop = self.atspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == self.session.program.pid:
                    self.app = app
        return self.app

    def top_levels(self):
        app = self.application()
        if app is None:
            return []
        windows = []
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.getState().contains(self.atspi.STATE_SHOWING):
                windows.append(window)
        return windows

    def top_level(self, name, roles):
        for window in self.top_levels():
            if window.name == name and window.getRole() in roles:
                return window
        return None

    def message_box(self):
        for window in self.top_levels():
            if window.getRole() == self.atspi.ROLE_ALERT or (
                    window.getRole() == self.atspi.ROLE_DIALOG and window.name == "GlimmerFetch"):
                text = window.description or self.texts(window) or "(no text)"
                return " / ".join(line.strip() for line in text.splitlines() if line.strip())
        return None

    def texts(self, root):
        found = []
        for node in self.descendants(root):
            if node.getRole() == self.atspi.ROLE_LABEL and node.name:
                found.append(node.name)
        return " ".join(found)

    def descendants(self, root, depth=12):
        if depth == 0:
            return
        for i in range(root.childCount):
            child = root.getChildAtIndex(i)
            if child is None:
                continue
            yield child
            # A table's cells are looked at through the table itself.
            if child.getRole() != self.atspi.ROLE_TABLE:
                yield from self.descendants(child, depth - 1)

    def control(self, root, role, name=None, description=None):
        for node in self.descendants(root):
            if node.getRole() != role:
                continue
            if name is not None and node.name != name:
                continue
            if description is not None and node.description != description:
                continue
            return node
        return None

    def need(self, root, role, name=None, description=None, where=""):
        node = self.control(root, role, name, description)
        if node is None:
            label = name if name is not None else description
            raise Failure(f"no {self.atspi.Role(role).value_nick} \"{label}\" in {where or root.name}")
        return node

    @staticmethod
    def text_of(node):
        try:
            return node.queryText().getText(0, -1)
        except NotImplementedError:
            return node.name

    # --- input ---------------------------------------------------------------------------------------

    def extents(self, node):
        box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        if box.width <= 0 or box.height <= 0:
            raise Failure(f"\"{node.name}\" has no area on the screen")
        return box

    def click_at(self, x, y):
        self.session.run(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.05)
        self.session.run(["xdotool", "click", "1"])

    def click(self, node):
        box = self.extents(node)
        self.click_at(box.x + box.width // 2, box.y + box.height // 2)

    def keys(self, *names):
        self.session.run(["xdotool", "key", "--delay", "30", *names])

    def type(self, text):
        self.session.run(["xdotool", "type", "--delay", "15", text], timeout=30)

    def move_pointer_away(self):
        width, height = (int(v) for v in SCREEN.split("x")[:2])
        self.session.run(["xdotool", "mousemove", str(width - 1), str(height - 1)])


def grid_rows(window, grid):
    """Every row's cell texts of the task grid."""
    table = grid.queryTable()
    rows = []
    for r in range(table.nRows):
        rows.append([window.text_of(table.getAccessibleAt(r, c)) for c in range(table.nColumns)])
    return rows


def grid_column(grid, title):
    table = grid.queryTable()
    for c in range(table.nColumns):
        header = table.getColumnHeader(c)
        if (header is not None and header.name == title) or table.getColumnDescription(c) == title:
            return c
    raise Failure(f"the grid has no \"{title}\" column")


def drive(session, window, address, timeout):
    atspi = window.atspi
    frames = (atspi.ROLE_FRAME, atspi.ROLE_WINDOW)
    dialogs = (atspi.ROLE_DIALOG, atspi.ROLE_FRAME, atspi.ROLE_WINDOW)

    main = window.wait("the window \"GlimmerFetch\"", lambda: window.top_level("GlimmerFetch", frames), 30)
    grid = window.wait("the grid \"AdvStringGrid1\"",
                       lambda: window.control(main, atspi.ROLE_TABLE, "AdvStringGrid1"), 10)
    status, title_column = grid_column(grid, "Status"), grid_column(grid, "Title")
    before = grid_rows(window, grid)
    filled_before = sum(1 for row in before if any(row))
    started = time.monotonic()

    window.click(window.need(main, atspi.ROLE_PUSH_BUTTON, "Add a new task", where="the toolbar"))
    add = window.wait("the dialog \"Add Youtube URL\"", lambda: window.top_level("Add Youtube URL", dialogs), 10)
    box = window.need(add, atspi.ROLE_TEXT, "YoutubeURL", where="\"Add Youtube URL\"")
    window.click(box)
    window.keys("ctrl+a")
    window.type(address)
    window.wait("the address in \"YoutubeURL\"", lambda: window.text_of(box) == address, 5)
    window.click(window.need(add, atspi.ROLE_PUSH_BUTTON, "OK", where="\"Add Youtube URL\""))
    say(f"asked for {address}")

    pick = window.wait("the dialog \"Select\"", lambda: window.top_level("Select", dialogs), 30)
    choice = window.need(pick, atspi.ROLE_COMBO_BOX, description="Choice", where="\"Select\"")
    full_name = window.need(pick, atspi.ROLE_TEXT, "FullName", where="\"Select\"")
    pick_first_line(window, choice, full_name)
    title = window.text_of(window.need(pick, atspi.ROLE_TEXT, "Title", where="\"Select\""))
    file_name = window.text_of(full_name)
    save_to = window.need(pick, atspi.ROLE_COMBO_BOX, description="SaveTo", where="\"Select\"")
    folder = combo_text(window, save_to)
    window.click(window.need(pick, atspi.ROLE_PUSH_BUTTON, "OK", where="\"Select\""))
    window.wait("\"Select\" to close", lambda: window.top_level("Select", dialogs) is None, 10)
    say(f"downloading \"{title}\" as {file_name}")

    # A task added in this run shows the path of its file as its title; until the worker has filled the row,
    # the task's row is the one appended after the rows that were filled before.
    saved = folder + "/" + file_name  # as the dialog hands it over
    seen = None
    deadline = time.monotonic() + timeout
    while True:
        if session.program.poll() is not None:
            raise Failure(f"the program ended (status {session.program.returncode}) during the download")
        message = window.message_box()
        if message is not None:
            raise Failure(f"a message box said \"{message}\" during the download")
        rows = grid_rows(window, grid)
        ours = [i for i, cells in enumerate(rows) if cells[title_column] == saved]
        row = ours[-1] if ours else filled_before
        seen = rows[row][status] if row < len(rows) else None
        if seen == "Done":
            break
        if seen in ("Fail", "Time out"):
            raise Failure(f"the task's Status cell reads \"{seen}\"")
        if time.monotonic() > deadline:
            shown = "no row" if seen is None else f"\"{seen}\""
            raise Failure(f"the task's Status cell reads {shown} after {timeout} s, not \"Done\"")
        time.sleep(0.1)
    elapsed = time.monotonic() - started
    say(f"\"Done\" {elapsed:.1f} s after pressing \"Add a new task\"")
    return main, saved, elapsed


def combo_text(window, combo):
    for node in window.descendants(combo, 2):
        if node.getRole() == window.atspi.ROLE_TEXT:
            return window.text_of(node)
    return combo.name


def pick_first_line(window, choice, full_name):
    """Opens the choice list with its arrow and clicks the first line, as a mouse user would; the
    keyboard (Down in the box) when no list came up."""
    atspi = window.atspi
    box = window.extents(choice)
    window.click_at(box.x + box.width - max(6, box.height // 3), box.y + box.height // 2)

    def first_line():
        for node in window.descendants(choice, 3):
            if node.getRole() == atspi.ROLE_LIST_ITEM and node.getState().contains(atspi.STATE_SHOWING):
                return node
        return None

    try:
        line = window.wait("the first line of \"Choice\"", first_line, 5, watch_messages=False)
        say(f"picked \"{line.name}\" from the list of \"Choice\"")
        window.click(line)
    except Failure:
        say("no list came up under \"Choice\"; picking its first line with the Down key")
        window.keys("Escape")
        window.click_at(box.x + box.width // 3, box.y + box.height // 2)
        window.keys("Down")
    window.wait("a file name in \"FullName\" after picking a format", lambda: window.text_of(full_name), 5)


def screenshot(session, path):
    ids = session.run(["xdotool", "search", "--onlyvisible", "--name", "^GlimmerFetch$"]).split()
    if not ids:
        raise Failure("no visible X window named \"GlimmerFetch\" to take a picture of")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    part = f"{path}.part.png"
    session.run(["import", "-window", ids[0], part], timeout=30)
    os.replace(part, path)
    return ids[0]


def close_window(session, window_id):
    """Asks the window to close the way a window manager's close box does (WM_DELETE_WINDOW)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = xlib.XOpenDisplay(session.env["DISPLAY"].encode())
    if not display:
        raise Failure("cannot open the virtual display to close the window")
    try:
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = int(window_id)
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        xlib.XSendEvent(display, int(window_id), 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)
    try:
        return session.program.wait(10)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end within 10 s after its window was closed") from None


def set_save_folder(folder, save_folder):
    """Points the configuration in `folder` at `save_folder`, keeping every other line."""
    os.makedirs(save_folder, exist_ok=True)
    conf = os.path.join(folder, "GlimmerFetch.conf")
    with open(conf, newline="") as f:
        lines = f.read().split("\r\n")
    lines = [f"save_folder = {save_folder}" if line.startswith("save_folder") else line for line in lines]
    with open(conf, "w", newline="") as f:
        f.write("\r\n".join(lines))


def main():
    parser = argparse.ArgumentParser(
        prog="demo-drive", description="Drives one whole download through GlimmerFetch's window on a virtual "
        "X server and saves a screenshot of the window with the finished task.")
    # Each value is given either in this order or by its option.
    values = (("program", "the glimmerfetch program"),
              ("folder", "its working folder (GlimmerFetch.conf, glimmerfetch.lst, gh.chm)"),
              ("address", "the video's address to type into \"Add Youtube URL\""),
              ("screenshot", "where to save the PNG picture of the main window"))
    for name, text in values:
        parser.add_argument(f"_{name}", nargs="?", metavar=name.upper(), help=text)
    for name, text in values:
        parser.add_argument(f"--{name}", help=f"the same as {name.upper()}")
    parser.add_argument("--timeout", type=float, default=60, help="seconds to wait for \"Done\" (default 60)")
    parser.add_argument("--dark-screenshot", help="also save a picture of the window under a dark desktop theme")
    parser.add_argument("--german-screenshot", help="also save a picture of the window in German")
    parser.add_argument("--save-folder", help="download into this folder (made if missing) instead of the one "
                        "FOLDER's configuration names, so that the pictures show no path of this machine")
    args = parser.parse_args()
    for name, _ in values:
        given = [v for v in (getattr(args, f"_{name}"), getattr(args, name)) if v is not None]
        if len(given) != 1:
            parser.error(f"give {name.upper()} once, in its place or as --{name}")
        setattr(args, name, given[0])

    program = shutil.which(args.program) or args.program
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        parser.error(f"not a program: {args.program}")
    if not os.path.isdir(args.folder):
        parser.error(f"not a folder: {args.folder}")
    for tool in ("Xvfb", "dbus-daemon", "xdotool", "import"):
        if shutil.which(tool) is None:
            print(f"demo-drive: {tool} is missing; scripts/bootstrap installs it", file=sys.stderr)
            return 1

    def stopped(number, frame):
        raise Failure(f"stopped by signal {signal.Signals(number).name}")

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, stopped)

    if args.save_folder:
        set_save_folder(args.folder, args.save_folder)
    scratch = tempfile.mkdtemp(prefix="demo-drive.")
    session = Session(scratch)
    ok = False
    try:
        session.start_display()
        session.start_bus()
        window = Window(session)
        session.start_program(os.path.abspath(program), args.folder)
        main_window, downloaded, elapsed = drive(session, window, args.address, args.timeout)
        window.move_pointer_away()
        time.sleep(0.5)  # the last row write and any tooltip settle before the picture
        window_id = screenshot(session, args.screenshot)
        status = close_window(session, window_id)
        if status != 0:
            raise Failure(f"the program ended with status {status} after its window was closed")
        # The same list once more, under a dark desktop theme and in German.
        for kind, path, how in (("dark", args.dark_screenshot, {"dark": True}),
                                ("German", args.german_screenshot, {"language": "de_DE.UTF-8"})):
            if not path:
                continue
            session.start_program(os.path.abspath(program), args.folder, **how)
            window.app = None  # the accessible application of the program that has ended
            frames = (window.atspi.ROLE_FRAME, window.atspi.ROLE_WINDOW)
            window.wait(f"the window \"GlimmerFetch\" ({kind})",
                        lambda: window.top_level("GlimmerFetch", frames), 30)
            window.move_pointer_away()
            time.sleep(0.5)
            window_id = screenshot(session, path)
            status = close_window(session, window_id)
            if status != 0:
                raise Failure(f"the program ended with status {status} after its {kind} window was closed")
            print(f"{kind.capitalize()} screenshot: {os.path.abspath(path)}")
        if not os.path.isfile(downloaded):
            raise Failure(f"the task is \"Done\" but {downloaded} is not there")
        print(f"Screenshot: {os.path.abspath(args.screenshot)}")
        print(f"Downloaded: {downloaded} ({os.path.getsize(downloaded)} bytes, \"Done\" after {elapsed:.1f} s)")
        ok = True
        return 0
    except (Failure, subprocess.TimeoutExpired) as problem:
        print(f"demo-drive: {problem}", file=sys.stderr)
        tail = session.program_log_tail()
        if tail:
            print("demo-drive: the program's last output:", file=sys.stderr)
            sys.stderr.writelines("  " + line for line in tail)
        return 1
    finally:
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        session.stop()
        if ok:
            shutil.rmtree(scratch, ignore_errors=True)
        else:
            print(f"demo-drive: logs kept in {scratch}", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())
