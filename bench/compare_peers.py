#!/usr/bin/env python3
"""Measures the whole app in a window on a private Xvfb server, and beside it GNOME Aisleriot's and
KDE KPatience's FreeCell when they are installed (they are only detected and measured here, never
installed by this script), and prints the figures and the ratios.

For each program: the time from starting it to its first mapped window (found by polling the X
server for a viewable top-level window whose _NET_WM_PID is the program's or one of its
children's), the peak memory (VmHWM in /proc/PID/status), the CPU it uses over 10 s of idling
(utime + stime from /proc/PID/stat) and the CPU of a drag: the same pointer path for every program,
pressed on the last card of the first column, moved for 5 s at 60 moves a second through a figure
eight of 240 x 160 pixels and released where it was pressed, counted up to 1 s after the release.
Our app is idled twice: with the game clock paused (nothing touched since the deal) and running
(after the drag, whose press started the clock); it also reports the frames it stepped and drew in
each stretch (QK_FRAME_STATS, read with SIGUSR1).

Then the time from closing the window to the end of the process, over a few fresh starts: the
window gets WM_DELETE_WINDOW as a window manager's close button sends it, and the end is when the
script, the program's parent, collects its exit status. (A program started detached is reaped by
whatever adopted it, which may take a second or more after it has ended: polling /proc or `kill -0`
then times the reaper, not the program.) Our app is closed with its game clock running, so the
exit writes the settings it had deferred.

    bench/compare_peers.py [--app build/app/freecell] [--idle 10] [--settle 6] [--exits 5] [--exit-only]

Needs Xvfb (package xvfb) and the X11 and XTest client libraries that SDL already pulls in.
"""

import argparse
import ctypes
import ctypes.util
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CLK_TCK = os.sysconf("SC_CLK_TCK")

# Reference figures for the peers from an earlier measurement, printed when they cannot be measured here.
QUOTED = {
    "Aisleriot": "starts in about 0.13 to 0.19 s, holds about 111 MB, idles at 0 to 10 ms of CPU per 10 s",
    "KPatience": "starts in about 0.35 s, holds about 170 MB, idles at 0 to 10 ms of CPU per 10 s",
}

# Our game's scene, and how long its deal takes once the scene has started.
GAME_SCENE = "Screens.ScreenGame.ScreenGame"
DEAL_S = 4.3

# How each peer starts straight into FreeCell, the name of its program, what it is started through
# (KPatience needs a session bus, which a bare X server does not have), and where its first column
# stands in its window at its opening size, as fractions of the window's width (the column's
# middle) and height (just below its cards, whatever their number).
PEERS = [
    ("Aisleriot", "sol", ["--variation", "freecell"], [], (0.0625, 0.85)),
    ("KPatience", "kpat", ["--gametype", "freecell"], ["dbus-run-session", "--"], (0.107, 0.87)),
]
# Debian installs both in /usr/games, which is not on every PATH.
PEER_PATH = os.pathsep.join([os.environ.get("PATH", ""), "/usr/games"])

# The drag: moves a second, seconds, and the figure eight's half width and half height in pixels.
DRAG_RATE = 60
DRAG_S = 5.0
DRAG_SIZE = (120, 80)
# Our first column's last card, in content units of the 320 x 480 screen.
OUR_CARD = (22, 255)


# ---------------------------------------------------------------- the X server


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


IS_VIEWABLE = 2
CLIENT_MESSAGE = 33


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
    ]


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


class XEvent(ctypes.Union):
    # Xlib's XEvent is a union padded to 24 longs.
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XServer:
    """A private Xvfb display and a client connection to it for polling windows and clicking."""

    def __init__(self, width=1280, height=1024):
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            sys.exit("compare_peers: Xvfb is not installed (apt-get install xvfb)")
        self.number = self._free_display()
        self.name = ":%d" % self.number
        self.process = subprocess.Popen(
            [xvfb, self.name, "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                        ctypes.POINTER(ctypes.c_uint)]
        self.x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                  ctypes.POINTER(XWindowAttributes)]
        self.x11.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                        ctypes.POINTER(XEvent)]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        # XDestroyImage is a macro over the image's own destroy function; XFree of the image and of
        # its data does the same for an image that XGetImage made.
        self.x11.XDestroyImage = lambda image: (
            self.x11.XFree(ctypes.cast(image, ctypes.POINTER(XImage)).contents.data), self.x11.XFree(image))
        self.display = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not self.display:
            if self.process.poll() is not None:
                sys.exit("compare_peers: Xvfb did not start on " + self.name)
            self.display = self.x11.XOpenDisplay(self.name.encode()) or None
            if not self.display:
                time.sleep(0.02)
        if not self.display:
            self.close()
            sys.exit("compare_peers: cannot reach Xvfb on " + self.name)
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.pid_atom = self.x11.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self.protocols_atom = self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.delete_atom = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        xtst_name = ctypes.util.find_library("Xtst")
        self.xtst = ctypes.CDLL(xtst_name) if xtst_name else None
        if self.xtst:
            self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                       ctypes.c_ulong]
            self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    @staticmethod
    def _free_display():
        for n in range(91, 200):
            if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
                return n
        sys.exit("compare_peers: no free X display number")

    def _pid_of(self, window):
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        status = self.x11.XGetWindowProperty(self.display, window, self.pid_atom, 0, 1, 0, 0,
                                             ctypes.byref(actual_type), ctypes.byref(actual_format),
                                             ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
        pid = None
        if status == 0 and data and count.value == 1 and actual_format.value == 32:
            pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        if data:
            self.x11.XFree(data)
        return pid

    def viewable_window_of(self, pid):
        """A viewable top-level window of the process `pid` or of one of its descendants, as
        (window, attributes, pid of its process), or None (a window manager's frame is looked
        through one level)."""
        self.x11.XSync(self.display, 0)
        family = descendants(pid)
        for top in self._children(self.root):
            for window in [top] + self._children(top):
                owner = self._pid_of(window)
                if owner not in family:
                    continue
                attributes = XWindowAttributes()
                if self.x11.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)) and \
                        attributes.map_state == IS_VIEWABLE:
                    return window, attributes, owner
        return None

    def _children(self, window):
        root = ctypes.c_ulong()
        parent = ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x11.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(children), ctypes.byref(count)):
            return []
        out = [children[i] for i in range(count.value)]
        if children:
            self.x11.XFree(children)
        return out

    def column_pixels(self, x, top, bottom):
        """The (r, g, b) of the screen pixels (x, top .. bottom - 1), top first."""
        height = bottom - top
        image = self.x11.XGetImage(self.display, self.root, int(x), int(top), 1, height, 0xffffffff, 2)
        if not image:
            return []
        try:
            ximage = ctypes.cast(image, ctypes.POINTER(XImage)).contents
            data = ctypes.string_at(ximage.data, ximage.bytes_per_line * height)
            # 32 bits a pixel on a 24-bit screen, blue first.
            return [(data[y * ximage.bytes_per_line + 2], data[y * ximage.bytes_per_line + 1],
                     data[y * ximage.bytes_per_line]) for y in range(height)]
        finally:
            self.x11.XDestroyImage(image)

    def press(self, x, y):
        if not self.xtst:
            return False
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x11.XFlush(self.display)
        return True

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(round(x)), int(round(y)), 0)
        self.x11.XFlush(self.display)

    def release(self):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)

    def click(self, x, y):
        """A left click at screen pixel (x, y); False when XTest is missing."""
        if not self.xtst:
            return False
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.05)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)
        return True

    def close_window(self, window):
        """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.protocols_atom
        event.xclient.format = 32
        event.xclient.data[0] = self.delete_atom
        event.xclient.data[1] = 0  # CurrentTime
        self.x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.display)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()


# ---------------------------------------------------------------- one program


def descendants(pid):
    """The process `pid` and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = {pid}, [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in found:
                found.add(child)
                todo.append(child)
    return found


def cpu_ms(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of the file (utime, stime), counted after the command's closing parenthesis.
    return (int(fields[11]) + int(fields[12])) * 1000.0 / CLK_TCK


def card_point(server, program, column):
    """Where to press on the last card of a peer's first column: the column's middle at
    `column`[0] of the window's width, 6 % of the window's height (about a third of a card) above
    the lowest card pixel found going up from `column`[1] of its height (card faces are light, the
    felt is not). None when no card is found."""
    window, attributes = program.window
    x = attributes.x + column[0] * attributes.width
    top = attributes.y + int(0.3 * attributes.height)
    bottom = attributes.y + int(column[1] * attributes.height)
    pixels = server.column_pixels(x, top, bottom)
    for offset in range(len(pixels) - 1, -1, -1):
        if min(pixels[offset]) >= 170:
            return x, top + offset - int(0.06 * attributes.height)
    return None


def peak_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


class Program:
    def __init__(self, name, command, env, stats=False):
        self.name = name
        self.command = command
        self.env = env
        self.stats = stats
        self.log = tempfile.NamedTemporaryFile(prefix="qk-peer-", suffix=".log", delete=False)
        self.process = None
        self.window = None
        self.pid = None  # the process that owns the window (the program, or what its launcher started)
        self.started = None
        self.stats_seen = 0

    def start(self, server, timeout=30):
        """Starts the program and answers the seconds to its first viewable window, or None."""
        started = self.started = time.monotonic()
        self.process = subprocess.Popen(self.command, env=self.env, stdout=subprocess.DEVNULL, stderr=self.log)
        while time.monotonic() - started < timeout:
            if self.process.poll() is not None:
                return None
            found = server.viewable_window_of(self.process.pid)
            if found:
                self.window = found[:2]
                self.pid = found[2]
                return time.monotonic() - started
            time.sleep(0.001)
        return None

    def frame_stats(self):
        """Our app's frame counters and scene (stepped, drawn, scene name), asked for with SIGUSR1
        and printed by the app after its frame in progress."""
        if not self.stats or self.process.poll() is not None:
            return None
        self.process.send_signal(signal.SIGUSR1)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            with open(self.log.name, errors="replace") as f:
                found = re.findall(r"qk-frame-stats stepped=(\d+) drawn=(\d+) time=\S+ scene=(.*)", f.read())
            if len(found) > self.stats_seen:
                self.stats_seen = len(found)
                return int(found[-1][0]), int(found[-1][1]), found[-1][2].strip()
            time.sleep(0.002)
        return None

    def wait_for_scene(self, name, started, timeout):
        """Seconds from `started` to the first frame drawn with the scene `name` current, or None."""
        while time.monotonic() - started < timeout:
            stats = self.frame_stats()
            if stats is None:
                # No answer yet: the start-up may still be busy before its first frame.
                if self.process.poll() is not None:
                    return None
                continue
            if stats[2] == name:
                return time.monotonic() - started
            time.sleep(0.005)
        return None

    def idle(self, seconds):
        """CPU ms used over `seconds` of idling, and the frames stepped and drawn meanwhile."""
        before_frames = self.frame_stats()
        before = cpu_ms(self.pid)
        time.sleep(seconds)
        after = cpu_ms(self.pid)
        after_frames = self.frame_stats()
        frames = None
        if before_frames and after_frames:
            frames = (after_frames[0] - before_frames[0], after_frames[1] - before_frames[1])
        return (after - before) * 10.0 / seconds, frames

    def drag(self, server, x, y):
        """Presses at screen pixel (x, y), moves through the figure eight for DRAG_S seconds at
        DRAG_RATE moves a second, releases where it pressed, and answers the CPU ms used from the
        press to 1 s after the release and the frames stepped and drawn meanwhile (or None when
        XTest is missing)."""
        before_frames = self.frame_stats()
        before = cpu_ms(self.pid)
        if not server.press(x, y):
            return None, None
        moves = int(DRAG_S * DRAG_RATE)
        start = time.monotonic()
        for i in range(1, moves + 1):
            # On a fixed schedule, so that a late move does not slow the rest down.
            delay = start + i / DRAG_RATE - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            phase = 2 * math.pi * i / moves
            server.move(x + DRAG_SIZE[0] * math.sin(phase), y + DRAG_SIZE[1] * math.sin(2 * phase))
        server.move(x, y)
        server.release()
        time.sleep(1)
        after = cpu_ms(self.pid)
        after_frames = self.frame_stats()
        frames = None
        if before_frames and after_frames:
            frames = (after_frames[0] - before_frames[0], after_frames[1] - before_frames[1])
        return after - before, frames

    def close_and_wait(self, server, timeout=10):
        """Closes the window and answers the seconds until the process has ended, or None when it
        is still running after `timeout`."""
        if not self.window or self.process.poll() is not None:
            return None
        server.close_window(self.window[0])
        closed = time.monotonic()
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        return time.monotonic() - closed

    def stop(self):
        if self.pid and self.process and self.pid != self.process.pid and self.process.poll() is None:
            # What a launcher started is ended first; the launcher then ends by itself and takes
            # what it set up along (a session bus), which it would leave behind if it were ended.
            try:
                os.kill(self.pid, signal.SIGTERM)
                self.process.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                pass
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        os.unlink(self.log.name)


def measure(server, name, command, env, idle_s, settle_s, ours=False, column=None):
    program = Program(name, command, env, stats=ours)
    result = {"name": name}
    try:
        result["window_s"] = program.start(server)
        if result["window_s"] is None:
            result["error"] = "no window appeared (exit status %s)" % program.process.poll()
            return result
        if ours:
            result["scene_s"] = program.wait_for_scene(GAME_SCENE, program.started, 20)
        if program.process.poll() is not None:
            result["error"] = "ended before it could be measured (exit status %s)" % program.process.poll()
            return result
        # The table is dealt, the loading content gone: what is left is idling.
        time.sleep(DEAL_S + 1 if result.get("scene_s") else settle_s)
        result["paused_ms"], result["paused_frames"] = program.idle(idle_s)
        point = content_point(program, OUR_CARD) if ours else card_point(server, program, column)
        if point is None:
            result["drag_error"] = "no card found to press on"
        else:
            result["drag_ms"], result["drag_frames"] = program.drag(server, *point)
        if ours and result.get("scene_s") and result.get("drag_ms") is not None:
            # The drag's press started the game clock.
            result["running_ms"], result["running_frames"] = program.idle(idle_s)
        result["peak_mb"] = peak_mb(program.pid)
    finally:
        program.stop()
    return result


def content_point(program, at):
    """The screen pixel of our app's content point `at` (the 320 x 480 screen, letterboxed in the
    window)."""
    window, attributes = program.window
    scale = min(attributes.width / 320.0, attributes.height / 480.0)
    left = attributes.x + (attributes.width - 320 * scale) / 2
    top = attributes.y + (attributes.height - 480 * scale) / 2
    return left + at[0] * scale, top + at[1] * scale


def click_first_column(server, program):
    """A click on the top card of the first column: it starts the game clock."""
    return server.click(*content_point(program, OUR_CARD))


def measure_exits(server, name, command, env, runs, settle_s, ours=False):
    """Seconds from the window's close to the process's end, for each of `runs` fresh starts (None
    for a run that did not get that far)."""
    times = []
    for _ in range(runs):
        data_dir = tempfile.mkdtemp(prefix="qk-exit-data-") if ours else None
        program = Program(name, command + (["--data-dir", data_dir] if data_dir else []), env, stats=ours)
        try:
            if program.start(server) is None:
                times.append(None)
                continue
            scene = program.wait_for_scene(GAME_SCENE, program.started, 20) if ours else None
            time.sleep(DEAL_S + 1 if scene else settle_s)
            if scene and click_first_column(server, program):
                time.sleep(1.5)
            times.append(program.close_and_wait(server))
        finally:
            program.stop()
            if data_dir:
                shutil.rmtree(data_dir, ignore_errors=True)
    return times


def describe_exits(name, times):
    done = sorted(t for t in times if t is not None)
    runs = " ".join("-" if t is None else "%.0f" % (t * 1000) for t in times)
    if not done:
        return "%s: close to process end: no run got that far (%s)" % (name, runs)
    median = done[len(done) // 2] if len(done) % 2 else (done[len(done) // 2 - 1] + done[len(done) // 2]) / 2
    return "%s:\n  close to process end        %7.0f ms median, %.0f ms at most   (runs: %s ms)" % (
        name, median * 1000, done[-1] * 1000, runs)


# ---------------------------------------------------------------- the report


def describe(result):
    if "error" in result:
        return "%s: %s" % (result["name"], result["error"])
    lines = ["%s:" % result["name"],
             "  start-up to first window   %7.0f ms" % (result["window_s"] * 1000),
             ] + ([] if "scene_s" not in result else [
                 "  start-up to the game scene  %s" % ("(this build shows no game scene)" if result["scene_s"] is None
                                                     else "%6.0f ms" % (result["scene_s"] * 1000))]) + [
             "  peak memory (VmHWM)        %7.1f MB" % result["peak_mb"],
             "  idle CPU per 10 s          %7.0f ms%s" % (result["paused_ms"], frames_text(result.get("paused_frames")))]
    if "drag_error" in result:
        lines.append("  drag of a card              (%s)" % result["drag_error"])
    elif result.get("drag_ms") is None:
        lines.append("  drag of a card              (no XTest: not measured)")
    else:
        lines.append("  CPU of a %.0f s drag          %7.0f ms%s" % (DRAG_S, result["drag_ms"],
                                                                  frames_text(result.get("drag_frames"))))
    if "scene_s" in result and result["scene_s"] is None:
        lines.append("  idle CPU per 10 s, clock   (no game clock in this build)")
    elif "running_ms" in result:
        lines.append("  idle CPU per 10 s, clock   %7.0f ms%s" % (result["running_ms"],
                                                                  frames_text(result.get("running_frames"))))
    return "\n".join(lines)


def frames_text(frames):
    return "" if not frames else "   (%d frames stepped, %d drawn)" % frames[:2]


def ratio(ours, theirs):
    return "n/a" if not theirs else "%.2f" % (ours / theirs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "app", "freecell"))
    parser.add_argument("--idle", type=float, default=10, help="seconds of each idle stretch")
    parser.add_argument("--settle", type=float, default=6,
                        help="seconds between the window and the first idle stretch when no game scene comes "
                             "(with one, the idling starts 1 s after its 4.3 s deal)")
    parser.add_argument("--exits", type=int, default=5, help="fresh starts whose close is timed (0: none)")
    parser.add_argument("--exit-only", action="store_true", help="time the closes only")
    args = parser.parse_args()
    if not os.access(args.app, os.X_OK):
        sys.exit("compare_peers: no app at %s (build it first)" % args.app)

    server = XServer()
    failed = False
    try:
        env = dict(os.environ, DISPLAY=server.name, QK_FRAME_STATS="1")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        programs = [("FreeCell (this app)", [args.app], env, True, None)]
        for name, program, options, launcher, column in PEERS:
            path = shutil.which(program, path=PEER_PATH)
            launcher_path = shutil.which(launcher[0]) if launcher else None
            if not path or (launcher and not launcher_path):
                missing = program if not path else launcher[0]
                print("%s: not installed (%s not found); quoted: %s" % (name, missing, QUOTED[name]))
                continue
            peer_env = dict(os.environ, DISPLAY=server.name)
            peer_env.pop("WAYLAND_DISPLAY", None)
            command = ([launcher_path] + launcher[1:] if launcher else []) + [path] + options
            programs.append((name + " FreeCell", command, peer_env, False, column))

        if not args.exit_only:
            results = []
            for name, command, program_env, ours, column in programs:
                data_dir = tempfile.mkdtemp(prefix="qk-peer-data-") if ours else None
                result = measure(server, name, command + (["--data-dir", data_dir] if data_dir else []),
                                 program_env, args.idle, args.settle, ours=ours, column=column)
                if data_dir:
                    shutil.rmtree(data_dir, ignore_errors=True)
                print(describe(result))
                results.append(result)
            failed = "error" in results[0]
            for peer in results[1:]:
                if failed or "error" in peer:
                    continue
                print("ratio this app / %s: start-up %s, memory %s, idle CPU %s (clock running: %s), drag CPU %s" % (
                    peer["name"], ratio(results[0]["window_s"], peer["window_s"]),
                    ratio(results[0]["peak_mb"], peer["peak_mb"]), ratio(results[0]["paused_ms"], peer["paused_ms"]),
                    ratio(results[0]["running_ms"], peer["paused_ms"]) if "running_ms" in results[0] else "n/a",
                    ratio(results[0].get("drag_ms") or 0, peer.get("drag_ms"))
                    if results[0].get("drag_ms") is not None else "n/a"))

        if args.exits > 0:
            for name, command, program_env, ours, column in programs:
                times = measure_exits(server, name, command, program_env, args.exits, args.settle, ours=ours)
                print(describe_exits(name, times))
                failed = failed or (ours and all(t is None for t in times))
    finally:
        server.close()
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
