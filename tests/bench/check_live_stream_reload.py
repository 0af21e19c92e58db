"""gauge-bench serve's stream of changed-only frames and its reloading of a
rebuilt module, through the protocol alone (natively, and under Wine for the
win32 build):
- a client that reads /api/stream and applies each frame's changes holds the
  state /api/state answers and, from the boxes of raw pixels, the very
  pixels of each gauge's PNG;
- a module file rebuilt under the running workbench is reloaded (its gauge
  shows the new build's needle, host variables kept), a damaged one refused
  with the module loaded still running, a removed one noted.

usage: check_live_stream_reload.py WORK_DIR GAUGES_DIR FIXTURES_DIR PROGRAM [LAUNCHER]
"""
import http.client
import json
import os
import shutil
import struct
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support  # noqa: E402

WORK, GAUGES, FIXTURES, PROGRAM = sys.argv[1:5]
LAUNCHER = sys.argv[5:6]


class workbench(bench_support.workbench):
    def __init__(self, gauges, *extra):
        super().__init__(LAUNCHER + [PROGRAM, "serve", "--port", "0", "--gauges", gauges] + list(extra), WORK)


def apply_change(value, change):
    """What the page does with a frame's changes."""
    if change is None:
        return value
    if "=" in change:
        return change["="]
    if "{" in change or "-" in change:
        for key in change.get("-", []):
            del value[key]
        for key, item in change.get("{", {}).items():
            value[key] = apply_change(value.get(key), item)
        return value
    if "<" in change:
        del value[:change["<"]]
    for index, item in change.get("[", {}).items():
        value[int(index)] = apply_change(value[int(index)], item)
    value.extend(change.get("+", []))
    if "#" in change:
        del value[change["#"]:]
    return value


class page_copy:
    """A client of /api/stream on a connection of its own."""

    def __init__(self, port):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        self.connection.request("GET", "/api/stream")
        self.response = self.connection.getresponse()
        assert self.response.status == 200, self.response.read()
        self.state = None
        self.pictures = {}  # gauge index: (width, height, bytearray RGBA)
        self.serial = 0

    def read_frame(self):
        while True:
            (length,) = struct.unpack("<I", self.response.read(4))
            if length:
                break  # 0: a heartbeat
        frame = self.response.read(length)
        (text,) = struct.unpack("<I", frame[:4])
        message = json.loads(frame[4:4 + text])
        pixels = frame[4 + text:]
        self.state = message["state"] if message["full"] else apply_change(self.state, message["changes"])
        for picture in message["pictures"]:
            width, height = picture["size"]
            x, y, w, h = picture["box"]
            assert 0 <= x and 0 <= y and w > 0 and h > 0 and x + w <= width and y + h <= height, picture
            g = picture["gauge"]
            if g not in self.pictures or self.pictures[g][:2] != (width, height):
                self.pictures[g] = (width, height, bytearray(width * height * 4))
            rows = self.pictures[g][2]
            for row in range(h):
                start = picture["offset"] + row * w * 4
                at = ((y + row) * width + x) * 4
                rows[at:at + w * 4] = pixels[start:start + w * 4]
        self.serial = message["serial"]
        return message

    def read_until(self, serial):
        while self.serial < serial:
            self.read_frame()

    def close(self):
        self.connection.close()


def png_rgba(data):
    """A PNG's width, height and RGBA bytes (8-bit RGBA or RGB, any row filter)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = bytearray(stride * height)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        for x in range(stride):
            left = rows[y * stride + x - channels] if x >= channels else 0
            up = rows[(y - 1) * stride + x] if y else 0
            corner = rows[(y - 1) * stride + x - channels] if x >= channels and y else 0
            if kind == 0:
                guess = 0
            elif kind == 1:
                guess = left
            elif kind == 2:
                guess = up
            elif kind == 3:
                guess = (left + up) >> 1
            else:
                p = left + up - corner
                a, b, c = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if a <= b and a <= c else up if b <= c else corner
            rows[y * stride + x] = (line[x] + guess) & 0xFF
    if channels == 4:
        return width, height, bytes(rows)
    rgba = bytearray()
    for i in range(width * height):
        rgba += rows[i * 3:i * 3 + 3] + b"\xff"
    return width, height, bytes(rgba)


class stream(unittest.TestCase):
    def test_a_client_of_the_stream_holds_the_state_and_the_pictures(self):
        bench = workbench(GAUGES)
        try:
            client = page_copy(bench.port)
            first = client.read_frame()
            self.assertTrue(first["full"])
            self.assertEqual(len(first["pictures"]), 14)
            bench.post("play", {"rate": 30})
            for value in (900, -1500, 2500):
                bench.post("set", {"variables": {"65": value, "74": value * 3}})
                time.sleep(0.15)
            serial = bench.post("pause")["live"]["serial"]
            client.read_until(serial)
            state = bench.state()
            self.assertEqual(client.state, state)
            for g, place in enumerate(state["live"]["places"]):
                status, png = bench.request("GET", "/api/picture/" + place["name"])
                self.assertEqual(status, 200)
                width, height, rgba = png_rgba(png)
                self.assertEqual(client.pictures[g][:2], (width, height), place["name"])
                self.assertTrue(client.pictures[g][2] == rgba, place["name"] + ": pixels differ from its PNG")
            client.close()
        finally:
            code, _, err = bench.quit()
            self.assertEqual(code, 0, err)


class reloading(unittest.TestCase):
    def test_a_rebuilt_module_is_reloaded_a_damaged_one_refused_a_removed_one_noted(self):
        folder = os.path.join(WORK, "reloaded-gauges")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        module = os.path.join(folder, "reload_probe.gau")
        shutil.copyfile(os.path.join(FIXTURES, "reload_probe.gau"), module)
        bench = workbench(folder, "reload_probe")

        def cycle_with(value):
            bench.post("pause")
            bench.post("set", {"variables": {"3": value}})
            return bench.post("cycle")

        def last_reload(outcome, previous):
            deadline = time.time() + 60
            while time.time() < deadline:
                reloads = bench.state()["live"]["reloads"]
                if len(reloads) > previous and reloads[-1]["outcome"] == outcome:
                    return reloads[-1]
                time.sleep(0.1)
            raise AssertionError("no %s after %d entries: %s" % (outcome, previous, bench.state()["live"]["reloads"]))

        try:
            state = cycle_with(12.5)
            gauge = state["gauges"][0]
            self.assertEqual(gauge["elements"][1]["values"], [0.0])
            with open(os.path.join(FIXTURES, "reload_probe_rebuilt.gau"), "rb") as rebuilt:
                data = rebuilt.read()
            with open(module, "wb") as out:  # written in place, as a linker does
                out.write(data)
            entry = last_reload("reloaded", 0)
            self.assertRegex(entry["message"], r"^reload_probe reloaded at \d\d:\d\d:\d\d$")
            state = bench.state()
            self.assertEqual(state["gauges"][0]["elements"][1]["values"], [15.0])
            self.assertEqual(state["gauges"][0]["elements"][2]["text"], "12.50", "host variables kept")
            self.assertEqual(os.path.basename(state["gauges"][0]["module"]), "reload_probe.gau")

            with open(module, "wb") as out:
                out.write(b"MZ" + b"\x00" * 200 + b"not a module")
            entry = last_reload("refused", 1)
            self.assertIn("reload_probe.gau refused at", entry["message"])
            self.assertTrue(entry["message"].endswith("; reload_probe keeps running as loaded"), entry["message"])
            self.assertNotIn("modules" + os.sep, entry["message"], "the message names the file, not its copy")
            state = cycle_with(7)
            self.assertEqual(state["gauges"][0]["elements"][1]["values"], [15.0], "the module loaded runs on")
            self.assertEqual(state["gauges"][0]["elements"][2]["text"], "7.00")

            os.remove(module)
            entry = last_reload("removed", 2)
            self.assertIn("reload_probe.gau was removed at", entry["message"])
            self.assertEqual(cycle_with(1)["gauges"][0]["elements"][2]["text"], "1.00")
        finally:
            code, _, err = bench.quit()
            self.assertEqual(code, 0, err)
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
