#!/usr/bin/env python3
"""The page, as make web builds it, against the native program (make test-web).

  test_web.py WEB_DIR NATIVE_DIR

- stakko-snapshot built for WebAssembly, under Node, draws the native stakko-snapshot's
  picture pixel for pixel, for several seeds.
- The page in headless Chromium, driven over WebDriver (chromedriver; the protocol is
  plain JSON over HTTP): the canvas shows the native screen wherever the board's seed
  plays no part; a held Esc keeps the program running and its release ends it; the page
  then shows the run log, whose duration and frame rate fit the time it ran; two loads
  draw different boards; keys other than Esc change nothing.

The page is served on 127.0.0.1 only. Pictures are compared with Pillow. Each check is
one test; the last line says how many passed and failed. What the browser showed is
kept in WEB_DIR/test-web/ (PNG).
"""
import base64
import io
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.error
import urllib.request
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

from PIL import Image, ImageChops

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SEEDS = [1, 2, 77, 4000000000]
# The board's cells, the only part of the screen the seed changes (left, top, right,
# bottom, exclusive).
BOARD = (36, 74, 248, 343)
CHROMIUM_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--window-size=900,1000"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out after %g s waiting for %s" % (seconds, what))


def snapshot(command, seed, workdir, out):
    """Runs a stakko-snapshot in workdir (which holds bluewindow.bmp); returns the image."""
    result = subprocess.run(command + ["--seed", str(seed), "--out", out], cwd=workdir,
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError("%s --seed %d failed (%d): %s" % (command[-1], seed, result.returncode,
                                                               result.stderr[-2000:]))
    return Image.open(os.path.join(workdir, out)).convert("RGB")


def differing_pixels(a, b):
    if a.size != b.size:
        return -1
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    return diff.histogram()[255]


def outside_board(image):
    """The picture with the board blacked out: what no seed changes."""
    copy = image.copy()
    copy.paste((0, 0, 0), BOARD)
    return copy


class WebDriver:
    """The few WebDriver commands the tests need, over the standard library."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port
        self.session = None

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.load(response).get("value")
        except urllib.error.HTTPError as error:
            raise AssertionError("WebDriver %s %s: %s" % (method, path, error.read()[:2000].decode()))

    def start(self, user_data_dir):
        args = CHROMIUM_FLAGS + ["--user-data-dir=" + user_data_dir]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to run as root otherwise
        capabilities = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": shutil.which("chromium") or "/usr/bin/chromium", "args": args}}}}
        self.session = self.call("POST", "/session", capabilities)["sessionId"]

    def command(self, method, what, body=None):
        return self.call(method, "/session/%s/%s" % (self.session, what), body)

    def go(self, url):
        self.command("POST", "url", {"url": url})

    def script(self, source, *args):
        return self.command("POST", "execute/sync", {"script": source, "args": list(args)})

    def keys(self, *actions):
        """Key actions: ("down", key), ("up", key), ("pause", ms). A key left down stays
        down: releasing the actions' state would let it go."""
        steps = []
        for kind, value in actions:
            if kind == "pause":
                steps.append({"type": "pause", "duration": value})
            else:
                steps.append({"type": "keyDown" if kind == "down" else "keyUp", "value": value})
        self.command("POST", "actions", {"actions": [{"type": "key", "id": "keyboard", "actions": steps}]})

    def screenshot(self, path):
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.command("GET", "screenshot")))

    def quit(self):
        if self.session is not None:
            try:
                self.call("DELETE", "/session/" + self.session)
            except Exception:
                pass


ESC = "\ue00c"


class Page:
    """One load of the page in the browser."""

    def __init__(self, driver, url):
        self.driver = driver
        driver.go(url)
        self.loaded = time.monotonic()
        state = wait_until(lambda: self.state(), 60, "the program to start")
        if state != "running":
            raise AssertionError("the program ended at once: %s\n%s" % (self.text("result"), self.text("log")))
        # Running means the runtime is up; the screen is there once a frame is drawn.
        wait_until(lambda: self.driver.script(
            "return document.getElementById('screen').style.visibility == 'visible'"), 30,
            "the window to be shown")
        self.started = time.monotonic()

    def state(self):
        return self.driver.script("return document.body.dataset.state || ''")

    def canvas(self):
        data = self.driver.script("return document.getElementById('screen').toDataURL('image/png')")
        return Image.open(io.BytesIO(base64.b64decode(data.split(",", 1)[1]))).convert("RGB")

    def text(self, element):
        return self.driver.script("return document.getElementById(arguments[0]).textContent", element)


def statistic(log, name):
    match = re.search(r"^\s*%s:\s*([0-9.]+)\s*$" % re.escape(name), log, re.M)
    if match is None:
        raise AssertionError("the log has no %r line:\n%s" % (name, log))
    return float(match.group(1))


class Tests:
    def __init__(self, web_dir, native_dir):
        self.web_dir = os.path.abspath(web_dir)
        self.native_dir = os.path.abspath(native_dir)
        self.out_dir = os.path.join(self.web_dir, "test-web")
        os.makedirs(self.out_dir, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix="stakko-web-")
        shutil.copy(os.path.join(SOURCE_DIR, "assets", "bluewindow.bmp"), self.work)
        self.native_pictures = {}
        self.server = None
        self.driver_process = None
        self.driver = None

    # --- the picture under Node -------------------------------------------------------
    def native(self, seed):
        if seed not in self.native_pictures:
            self.native_pictures[seed] = snapshot([os.path.join(self.native_dir, "stakko-snapshot")], seed,
                                                  self.work, "native-%d.png" % seed)
        return self.native_pictures[seed]

    def test_wasm_snapshot_is_the_native_picture(self):
        node = [shutil.which("node") or "node", os.path.join(self.web_dir, "stakko-snapshot.js")]
        for seed in SEEDS:
            wasm = snapshot(node, seed, self.work, "wasm-%d.png" % seed)
            differ = differing_pixels(wasm, self.native(seed))
            assert differ == 0, "seed %d: %d pixels differ from the native picture (sizes %s, %s)" % (
                seed, differ, wasm.size, self.native(seed).size)
        # The seeds do draw different boards, so the comparison covers the board too.
        assert differing_pixels(self.native(SEEDS[0]), self.native(SEEDS[1])) > 0

    # --- the page in the browser ------------------------------------------------------
    def start_browser(self):
        handler = partial(QuietHandler, directory=self.web_dir)
        self.server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/index.html" % self.server.server_address[1]
        port = free_port()
        self.driver_log = open(os.path.join(self.out_dir, "chromedriver.log"), "w")
        self.driver_process = subprocess.Popen(
            [shutil.which("chromedriver") or "/usr/bin/chromedriver", "--port=%d" % port,
             "--allowed-ips=127.0.0.1"], stdout=self.driver_log, stderr=subprocess.STDOUT)
        self.driver = WebDriver(port)
        wait_until(lambda: self.driver_ready(), 30, "chromedriver")
        self.profile = tempfile.mkdtemp(prefix="stakko-chromium-")
        self.driver.start(self.profile)

    def driver_ready(self):
        try:
            return self.driver.call("GET", "/status").get("ready")
        except Exception:
            return False

    def stop_browser(self):
        if self.driver is not None:
            self.driver.quit()
        if self.driver_process is not None:
            self.driver_process.terminate()
            try:
                self.driver_process.wait(10)
            except subprocess.TimeoutExpired:
                self.driver_process.kill()
        if self.server is not None:
            self.server.shutdown()
        shutil.rmtree(getattr(self, "profile", ""), ignore_errors=True)

    def test_canvas_shows_the_native_screen_and_the_title(self):
        page = Page(self.driver, self.url)
        shown = page.canvas()
        shown.save(os.path.join(self.out_dir, "canvas.png"))
        self.driver.screenshot(os.path.join(self.out_dir, "running.png"))
        native = self.native(SEEDS[0])
        assert shown.size == native.size, "the canvas is %s, the native screen %s" % (shown.size, native.size)
        differ = differing_pixels(outside_board(shown), outside_board(native))
        assert differ == 0, "%d pixels outside the board differ from the native screen" % differ
        title = self.driver.script("return document.title")
        assert title == "Project Stakko DX", "the page's title is %r" % title

    def test_held_esc_runs_on_and_its_release_ends_with_the_statistics(self):
        page = Page(self.driver, self.url)
        # Pressed and held for three seconds, with the auto-repeat a browser sends for a
        # held key (WebDriver's own key actions send none, so the page is given them as
        # the browser would): the program must still be running.
        self.driver.keys(("down", ESC))
        for _ in range(10):
            time.sleep(0.3)
            self.driver.script("window.dispatchEvent(new KeyboardEvent('keydown', "
                               "{code: 'Escape', key: 'Escape', repeat: true}))")
        time.sleep(0.3)
        assert page.state() == "running", "a held Esc ended the program"
        self.driver.keys(("up", ESC))
        released = time.monotonic()
        wait_until(lambda: page.state() == "ended", 10, "the program to end on Esc's release")
        self.driver.screenshot(os.path.join(self.out_dir, "ended.png"))
        result = page.text("result")
        assert "exit code 0" in result, "the page says %r" % result
        log = page.text("log")
        with open(os.path.join(self.out_dir, "log.txt"), "w") as out:
            out.write(log)
        ran = released - page.started  # at most this long from the first frame shown
        whole = released - page.loaded  # and at most this long from the request
        duration = statistic(log, "Duration (s)")
        fps = statistic(log, "Average FPS")
        frames = statistic(log, "Total Frame Count")
        # Whole seconds, truncated, of a run that began before the first frame was seen
        # and ended before the page saw the release.
        assert ran - 1.5 <= duration <= whole + 1 and duration >= 2, \
            "the log says %g s; it ran %.2f s (%.2f s since the load)" % (duration, ran, whole)
        # The browser's frames, about 60 a second whatever the machine; the average is
        # the program's own, frames over whole seconds.
        assert 30 <= frames / ran <= 75, "%d frames in %.2f s" % (frames, ran)
        assert fps == frames // duration, "%g frames a second from %d frames in %d s" % (fps, frames, duration)
        href = self.driver.script("return document.getElementById('download').href")
        assert href.startswith("blob:"), "the download link is %r" % href
        offered = self.driver.command("POST", "execute/async", {
            "script": "const done = arguments[arguments.length - 1];"
                      "fetch(arguments[0]).then((r) => r.text()).then(done, (e) => done(String(e)));",
            "args": [href]})
        assert offered == log, "the download holds %r, the page shows %r" % (offered[:200], log[:200])

    def test_two_loads_draw_different_boards(self):
        first = Page(self.driver, self.url).canvas()
        second = Page(self.driver, self.url).canvas()
        second.save(os.path.join(self.out_dir, "second-load.png"))
        assert differing_pixels(outside_board(first), outside_board(second)) == 0
        board_first, board_second = first.crop(BOARD), second.crop(BOARD)
        assert differing_pixels(board_first, board_second) > 0, "two loads drew the same board"

    def test_other_keys_change_nothing(self):
        page = Page(self.driver, self.url)
        before = page.canvas()
        for key in ["a", " ", "\ue007", "\ue012", "\ue014", "\ue013", "\ue015", "q", "\ue03c", "1"]:
            self.driver.keys(("down", key), ("pause", 50), ("up", key))
        time.sleep(0.5)
        assert page.state() == "running", "a key other than Esc ended the program"
        after = page.canvas()
        differ = differing_pixels(before, after)
        assert differ == 0, "%d pixels changed after keys other than Esc" % differ
        # Esc still works afterwards: the keys were read, not lost with the focus.
        self.driver.keys(("down", ESC), ("pause", 50), ("up", ESC))
        wait_until(lambda: page.state() == "ended", 10, "the program to end on Esc")


class QuietHandler(SimpleHTTPRequestHandler):
    extensions_map = {**SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tests = Tests(sys.argv[1], sys.argv[2])
    passed = failed = 0

    def run(name):
        nonlocal passed, failed
        started = time.monotonic()
        try:
            getattr(tests, name)()
            passed += 1
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
        except Exception:
            failed += 1
            print("FAIL %s (%.1f s)\n%s" % (name, time.monotonic() - started, traceback.format_exc()), flush=True)

    run("test_wasm_snapshot_is_the_native_picture")
    browser = ["test_canvas_shows_the_native_screen_and_the_title",
               "test_held_esc_runs_on_and_its_release_ends_with_the_statistics",
               "test_two_loads_draw_different_boards",
               "test_other_keys_change_nothing"]
    try:
        tests.start_browser()
    except Exception:
        failed += len(browser)
        print("FAIL the browser could not be started\n%s" % traceback.format_exc(), flush=True)
        browser = []
    try:
        for name in browser:
            run(name)
    finally:
        tests.stop_browser()
        shutil.rmtree(tests.work, ignore_errors=True)
    print("web: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
