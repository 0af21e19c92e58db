"""gauge-bench's command-line bounds on both sides of their edges: the last
value accepted and the first refused (--frames, --every, --max-pictures,
--max-megabytes, --tolerance), and compare's tolerance meeting a picture
that differs by exactly that many levels in one pixel.

usage: check_limit_edges.py WORK_DIR GAUGES_DIR PROGRAM [LAUNCHER]
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support  # noqa: E402

WORK, GAUGES, PROGRAM = sys.argv[1:4]
LAUNCHER = sys.argv[4:5]


def bench(*arguments, expect=0):
    command = LAUNCHER + [PROGRAM] + [str(a) for a in arguments]
    done = subprocess.run(command, cwd=WORK, capture_output=True, timeout=600)
    out = done.stdout.decode("utf-8", "replace")
    err = done.stderr.decode("utf-8", "replace")
    if expect is not None and done.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstdout:\n%s\nstderr:\n%s" %
                             (" ".join(command), done.returncode, expect, out[-3000:], err[-3000:]))
    return out, err


def write(name, text):
    with open(os.path.join(WORK, name), "w") as out:
        out.write(text)
    return name


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class command_line_bounds(unittest.TestCase):
    def test_frames_from_1_to_100000(self):
        for frames, accepted in ((1, True), (100000, True), (0, False), (100001, False)):
            out, err = bench("render", "ZEL2_VSI", "--gauges", GAUGES, "--no-pictures", "--frames", frames,
                             expect=0 if accepted else 1)
            if not accepted:
                self.assertIn("--frames %d: expected from 1 to 100000 update-and-draw cycles" % frames, err)

    def test_every_from_1(self):
        panel = write("one.cfg", "[Window00]\nsize=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n")
        scenario = write("short.json", json.dumps({"duration": 0.2, "keyframes": [{"time": 0, "values": {"65": 0}}]}))
        bench("run", "--panel", panel, "--scenario", scenario, "--gauges", GAUGES, "--out", "every-1", "--quiet",
              "--every", 1)
        _, err = bench("run", "--panel", panel, "--scenario", scenario, "--gauges", GAUGES, "--out", "every-0",
                       "--quiet", "--every", 0, expect=1)
        self.assertIn("--every 0: expected a whole number of frames, 1 or more", err)

    def test_budgets_from_1_to_a_billion(self):
        panel = write("one.cfg", "[Window00]\nsize=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n")
        scenario = write("short.json", json.dumps({"duration": 0.2, "keyframes": [{"time": 0, "values": {"65": 0}}]}))
        for option in ("--max-pictures", "--max-megabytes"):
            for value, accepted in ((1000000000, True), (0, False), (1000000001, False)):
                out_folder = "budget%s%d" % (option, value)
                _, err = bench("run", "--panel", panel, "--scenario", scenario, "--gauges", GAUGES, "--quiet",
                               "--out", out_folder, option, value, expect=0 if accepted else 1)
                if not accepted:
                    self.assertIn("%s %d: expected a whole number from 1 to 1000000000" % (option, value), err)

    def test_the_picture_budget_holds_exactly_the_pictures_a_run_can_write(self):
        panel = write("two.cfg", "[Window00]\nsize=600,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n"
                      "gauge01=ZEL2_AOA!ZEL2_AOA, 300, 0\n")
        scenario = write("half.json", json.dumps({"duration": 0.5, "keyframes": [{"time": 0, "values": {"65": 0}}]}))
        _, err = bench("run", "--panel", panel, "--scenario", scenario, "--gauges", GAUGES, "--quiet", "--every", 1,
                       "--out", "budget-probe", "--max-pictures", 1, expect=1)
        most = int(re.search(r"would write up to (\d+) gauge pictures", err).group(1))
        self.assertEqual(most, 10 * 2)  # 10 frames at 18 a second in half a second, two gauges
        bench("run", "--panel", panel, "--scenario", scenario, "--gauges", GAUGES, "--quiet", "--every", 1,
              "--out", "budget-at", "--max-pictures", most)
        _, err = bench("run", "--panel", panel, "--scenario", scenario, "--gauges", GAUGES, "--quiet", "--every", 1,
                       "--out", "budget-under", "--max-pictures", most - 1, expect=1)
        self.assertIn("more than the budget of %d" % (most - 1), err)

    def test_tolerance_from_0_to_255(self):
        report = self.small_report("tolerance-range")
        for value, accepted in ((0, True), (255, True), (-1, False), (256, False)):
            _, err = bench("compare", report, report, "--out", "cmp-range%d" % value, "--tolerance", value,
                           expect=0 if accepted else 2)
            if not accepted:
                self.assertIn("--tolerance %d: expected levels from 0 to 255" % value, err)

    def small_report(self, name):
        panel = write("one.cfg", "[Window00]\nsize=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n")
        scenario = write("short.json", json.dumps({"duration": 0.1, "keyframes": [{"time": 0, "values": {"65": 0}}]}))
        shutil.rmtree(os.path.join(WORK, name), ignore_errors=True)
        bench("run", "--panel", panel, "--scenario", scenario, "--gauges", GAUGES, "--quiet", "--every", 1,
              "--lossless", "--out", name)
        return name

    def test_compare_passes_a_pixel_off_by_the_tolerance_and_fails_it_one_level_tighter(self):
        a = self.small_report("tolerance-a")
        b = os.path.join(WORK, "tolerance-b")
        shutil.rmtree(b, ignore_errors=True)
        os.makedirs(os.path.join(b, "frames"))
        shutil.copy(os.path.join(WORK, a, "report.json"), b)
        pictures = sorted(os.listdir(os.path.join(WORK, a, "frames")))
        for name in pictures:
            shutil.copy(os.path.join(WORK, a, "frames", name), os.path.join(b, "frames"))
        # One pixel of the first picture, its red moved by 7 levels (within 0 to 255 either way).
        first = os.path.join(b, "frames", pictures[0])
        width, height, rows = bench_support.read_png(first)
        x, y = width // 2, height // 2
        red = rows[y][x * 4]
        rows[y][x * 4] = red + 7 if red <= 248 else red - 7
        write_png(first, width, height, rows)
        out, _ = bench("compare", a, "tolerance-b", "--out", "cmp-7", "--tolerance", 7)
        out, _ = bench("compare", a, "tolerance-b", "--out", "cmp-6", "--tolerance", 6, expect=1)
        self.assertIn("1 pixel differs, by up to 7 levels", out)
        self.assertIn("differ beyond 6 levels (1 distinct pair of pictures compared)", out)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
