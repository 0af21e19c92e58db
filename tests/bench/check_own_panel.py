"""A panel builder's own panel.cfg, as they write one (several windows, a
background bitmap, a virtual cockpit, gauges of modules that are not here,
comments of both kinds, Windows line ends, a Windows-1252 title), opened by
render, run and serve: placeholders at the places of the gauges that cannot
be loaded, one summary, every window a picture; --strict refuses as before,
--skip draws a gauge as a placeholder. And `layout`, which changes the
numbers and lines it is asked to and no other byte.

usage: check_own_panel.py WORK_DIR GAUGES_DIR PROGRAM [LAUNCHER]
"""
import json
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support  # noqa: E402

WORK, GAUGES, PROGRAM = sys.argv[1:4]
LAUNCHER = sys.argv[4:5]

BUILDER_PANEL = (
    b"\xef\xbb\xbf// My twin's panel, fitted with ZEL gauges\r\n"
    b"[Window Titles]\r\n"
    b"Window00=Main panel \xb0\r\n"
    b"Window01=Overhead\r\n"
    b"\r\n"
    b"[VIEWS]\r\n"
    b"VIEW_FORWARD_WINDOWS=MAIN_PANEL\r\n"
    b"\r\n"
    b"[Window00]\r\n"
    b"file=Panel_Background.BMP\r\n"
    b"size_mm=600\r\n"
    b"position=7\r\n"
    b"window_pos=0,0\r\n"
    b"Gauge00=Other_Maker!Airspeed,  10, 20 , 200,200 ; theirs\r\n"
    b"gauge01=ZEL2_VSI!ZEL2_VSI, 250, 20, 200, 200\r\n"
    b"gauge02=ZEL2_Clock!ZEL2_Clock, 480, 40, 100 // ours\r\n"
    b"\r\n"
    b"[Window01]\r\n"
    b"size_mm=400,300\r\n"
    b"gauge00=ZEL2_Compass!ZEL2_Compass, 10, 10, 200, 170\r\n"
    b"\r\n"
    b"[Vcockpit01]\r\n"
    b"Background_color=10,10,40\r\n"
    b"size_mm=512,512\r\n"
    b"pixel_size=256,256\r\n"
    b"texture=$VC01\r\n"
    b"gauge00=Other_Maker!Radio, 0, 0, 256, 128\r\n"
    b"gauge01=ZEL2_RMI!ZEL2_RMI, 256, 0, 256, 256\r\n")

BACKGROUND = (0x30, 0x50, 0x70)  # R, G, B of every pixel of the bitmap


def bitmap(width, height, colour):
    """A 24-bit BMP with its file header, of one colour."""
    row = (width * 3 + 3) // 4 * 4
    pixels = (bytes([colour[2], colour[1], colour[0]]) * width + b"\0" * (row - width * 3)) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<iiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def bench(*arguments, expect=0):
    command = LAUNCHER + [PROGRAM] + [str(a) for a in arguments]
    done = subprocess.run(command, cwd=WORK, capture_output=True, timeout=600)
    out, err = done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")
    if expect is not None and done.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstdout:\n%s\nstderr:\n%s" % (
            " ".join(command), done.returncode, expect, out[-4000:], err[-4000:]))
    return out, err


def read(name):
    with open(os.path.join(WORK, name), "rb") as source:
        return source.read()


def write(name, data):
    path = os.path.join(WORK, name)
    if os.path.exists(path):
        os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
    with open(path, "wb") as out:
        out.write(data)
    return name


def png_pixels(name):
    """(width, height, rows of (r, g, b, a)) of a PNG the bench wrote (8-bit RGBA)."""
    return bench_support.read_png(os.path.join(WORK, name))


def pixel(picture, x, y):
    _, _, rows = picture
    return tuple(rows[y][x * 4:x * 4 + 4])


def workbench(*arguments):
    """gauge-bench serve of `arguments`, on a free port."""
    return bench_support.workbench(LAUNCHER + [PROGRAM, "serve"] + list(arguments) + ["--port", "0", "--gauges", GAUGES],
                                   WORK)


def setUpModule():
    os.makedirs(WORK, exist_ok=True)
    # Written on Windows: the letter case of the file need not match the line's.
    with open(os.path.join(WORK, "panel_background.bmp"), "wb") as out:
        out.write(bitmap(300, 200, BACKGROUND))


SUMMARY = re.compile(r"^2 gauges drawn as placeholders: Other_Maker!Airspeed \(Window00/Gauge00, [^)]*panel\.cfg:14\): "
                     r"not in the gauges folder; Other_Maker!Radio \(Vcockpit01/gauge00, [^)]*panel\.cfg:27\): not in "
                     r"the gauges folder$", re.M)


class opening(unittest.TestCase):
    def setUp(self):
        write("panel.cfg", BUILDER_PANEL)

    def test_render_draws_every_window_with_placeholders_and_one_summary(self):
        shutil.rmtree(os.path.join(WORK, "pictures"), ignore_errors=True)
        out, err = bench("render", "panel.cfg", "--gauges", GAUGES, "--out", "pictures")
        self.assertRegex(out, SUMMARY)
        self.assertEqual(len(SUMMARY.findall(out)), 1, "one summary")
        self.assertIn("panel.cfg:6: [VIEWS] is not used by the bench", err)
        self.assertIn("panel.cfg:13: [Window00] window_pos= is not used by the bench", err)
        self.assertEqual(err.count("[VIEWS]"), 1, "noted once")
        for window, size in (("Window00", (600, 400)), ("Window01", (400, 300)), ("VC01", (256, 256))):
            picture = png_pixels(os.path.join("pictures", window + ".png"))
            self.assertEqual(picture[:2], size, window + ": size_mm of one number takes the background's proportions")
        main = png_pixels("pictures/Window00.png")
        self.assertEqual(pixel(main, 590, 390), BACKGROUND + (255,), "the background under the gauges")
        self.assertEqual(pixel(main, 10, 20), (0xE0, 0xA0, 0x40, 255), "the placeholder's frame at its place")
        cockpit = png_pixels("pictures/VC01.png")
        self.assertEqual(pixel(cockpit, 200, 200), (10, 10, 40, 255), "the cockpit's background colour")
        self.assertEqual(pixel(cockpit, 0, 0), (0xE0, 0xA0, 0x40, 255), "its placeholder, placed in size_mm units")
        self.assertEqual(pixel(cockpit, 127, 63)[3], 255, "the placeholder reaches 128 x 64 texture pixels")

    def test_render_json_lists_the_placeholders_and_the_window_pictures(self):
        shutil.rmtree(os.path.join(WORK, "json-pictures"), ignore_errors=True)
        out, _ = bench("render", "panel.cfg", "--gauges", GAUGES, "--json", "--out", "json-pictures")
        report = json.loads(out)
        self.assertEqual([(p["window"], p["key"], p["place"], p["reason"]) for p in report["placeholders"]],
                         [("Window00", "Gauge00", [10, 20, 200, 200], "not in the gauges folder"),
                          ("Vcockpit01", "gauge00", [0, 0, 128, 64], "not in the gauges folder")])
        self.assertEqual(sorted(report["window_pictures"]), ["Vcockpit01", "Window00", "Window01"])
        self.assertEqual([g["name"] for g in report["gauges"]], ["ZEL2_VSI", "ZEL2_Clock", "ZEL2_Compass", "ZEL2_RMI"])

    def test_windows_1252_names_reach_the_json_as_text(self):
        write("names.cfg", b"[Window00]\r\nsize=300,300\r\ngauge00=Jauge_\xe9!Alti\xe8tre, 0, 0, 100, 100\r\n"
                           b"gauge01=ZEL2_VSI!ZEL2_VSI, 100, 0\r\n[Vcockpit01]\r\npixel_size=64,64\r\ntexture=$T\xe9\r\n"
                           b"gauge00=ZEL2_Clock!ZEL2_Clock, 0, 0, 64, 64\r\n")
        shutil.rmtree(os.path.join(WORK, "names-pictures"), ignore_errors=True)
        out, _ = bench("render", "names.cfg", "--gauges", GAUGES, "--json", "--out", "names-pictures")
        (placeholder,) = json.loads(out)["placeholders"]
        self.assertEqual((placeholder["module"], placeholder["gauge"]), ("Jauge_\\xE9", "Alti\\xE8tre"))
        self.assertTrue(os.path.exists(os.path.join(WORK, "names-pictures", "T-xE9.png")), "named after its texture")

    def test_strict_refuses_as_before_and_skip_draws_a_placeholder(self):
        _, err = bench("render", "panel.cfg", "--gauges", GAUGES, "--strict", "--no-pictures", expect=1)
        self.assertIn("panel.cfg:14: Other_Maker: no module file Other_Maker.gau in the gauges folder", err)
        out, _ = bench("render", "panel.cfg", "--gauges", GAUGES, "--skip", "ZEL2_Clock", "--no-pictures")
        self.assertIn("3 gauges drawn as placeholders: ", out)
        self.assertIn("ZEL2_Clock!ZEL2_Clock (Window00/gauge02, ", out)
        self.assertIn("): skipped (--skip)", out)

    def test_run_reports_every_window_with_a_picker(self):
        scenario = write("short.json", b'{"rate": 18, "duration": 0.5, "keyframes": [{"time": 0, "values": {}}]}')
        out, _ = bench("run", "--panel", "panel.cfg", "--scenario", scenario, "--gauges", GAUGES, "--out", "report",
                       "--force", "--quiet", "--allow-unknown")
        self.assertRegex(out, SUMMARY)
        report = json.loads(read("report/report.json"))
        self.assertEqual([(w["section"], w["title"], w["width"], w["height"]) for w in report["windows"]],
                         [("Window00", "Main panel \u00b0", 600, 400), ("Window01", "Overhead", 400, 300),
                          ("Vcockpit01", "", 256, 256)])
        self.assertEqual(report["windows"][2]["still"], "VC01.png")
        self.assertEqual([w.get("background") for w in report["windows"]],
                         ["backgrounds/Window00.png", None, "backgrounds/VC01.png"])
        self.assertEqual(pixel(png_pixels("report/backgrounds/Window00.png"), 0, 0), BACKGROUND + (255,))
        self.assertEqual(len(report["placeholders"]), 2)
        page = read("report/index.html").decode("utf-8")
        self.assertIn('picker.id = "window-picker"', page)

    def test_run_of_the_built_in_scenario_leaves_out_clicks_on_gauges_the_panel_lacks(self):
        _, err = bench("run", "--panel", "panel.cfg", "--gauges", GAUGES, "--out", "report-builtin", "--force",
                       "--quiet", "--every", "90")
        self.assertIn("clicks on ZEL2_Landing_Gear left out: the panel has no such gauge", err)

    def test_serve_answers_with_the_placeholders_and_every_window(self):
        server = workbench("panel.cfg")
        try:
            self.assertRegex(server.output, SUMMARY)
            state = server.state()
            self.assertEqual([w["section"] for w in state["live"]["windows"]], ["Window00", "Window01", "Vcockpit01"])
            self.assertEqual([p["key"] for p in state["placeholders"]], ["Gauge00", "gauge00"])
            status, background = server.request("GET", "/api/background/0")
            self.assertEqual((status, background[:8]), (200, b"\x89PNG\r\n\x1a\n"))
        finally:
            self.assertEqual(server.quit()[0], 0)
        self.assertEqual(read("panel.cfg"), BUILDER_PANEL, "serve writes nothing unless asked to save")
        self.assertFalse(os.path.exists(os.path.join(WORK, "panel.cfg.bak")))

    def test_serve_edits_only_what_it_is_asked_and_saves_only_its_panel_file(self):
        write("edited.cfg", BUILDER_PANEL)
        for name in ("edited.cfg.bak",):
            if os.path.exists(os.path.join(WORK, name)):
                os.remove(os.path.join(WORK, name))
        server = workbench("edited.cfg")
        try:
            post = server.answer
            for body, words in (
                    ({"window": "Window00", "module": "../../elsewhere/x", "x": 0, "y": 0},
                     "/module: expected the name of a module of the gauges folder"),
                    ({"window": "Window00", "module": "ZEL2_AOA", "x": 0, "y": 0, "width": 0},
                     "expected a width and height from 1 to 16384"),
                    ({"window": "Window09", "module": "ZEL2_AOA", "x": 0, "y": 0},
                     "/window: no window 'Window09' (the panel has Window00, Window01, Vcockpit01)"),
                    ({"window": "Window00", "module": "ZEL2_Nothing", "x": 0, "y": 0}, "ZEL2_Nothing"),
                    ({"window": "Window00", "module": "ZEL2_AOA", "x": 0, "y": 0, "path": "/etc/passwd"},
                     "/path: unknown key")):
                status, answer = post("layout_add", body)
                self.assertEqual(status, 400, body)
                self.assertIn(words, answer["error"], body)
            status, answer = post("layout_move", {"window": "Window00", "key": "gauge07", "x": 1, "y": 1,
                                                  "width": 10, "height": 10})
            self.assertEqual((status, answer["error"]), (400, "/key: no gauge line 'gauge07' in [Window00]"))
            # A page of another origin cannot save: the guard refuses a body that is not JSON.
            status, _ = post("layout_move", {"window": "Window00", "key": "gauge01", "x": 5, "y": 5,
                                             "width": 200, "height": 200}, content_type="text/plain")
            self.assertNotEqual(status, 200)
            status, _ = post("layout_save", {}, content_type="text/plain")
            self.assertNotEqual(status, 200)
            self.assertEqual(read("edited.cfg"), BUILDER_PANEL, "nothing refused changed the file")
            self.assertFalse(os.path.exists(os.path.join(WORK, "edited.cfg.bak")))

            status, answer = post("layout_move", {"window": "Window00", "key": "gauge01", "x": 5, "y": 6,
                                                  "width": 200, "height": 200})
            self.assertEqual(status, 200, answer)
            self.assertTrue(answer["layout"]["edited"])
            status, answer = post("layout_save", {})
            self.assertEqual(status, 200, answer)
            self.assertEqual(answer["saved"]["written"], True)
            self.assertEqual(read("edited.cfg"), BUILDER_PANEL.replace(b"gauge01=ZEL2_VSI!ZEL2_VSI, 250, 20,",
                                                                       b"gauge01=ZEL2_VSI!ZEL2_VSI, 5, 6,"))
            self.assertEqual(read("edited.cfg.bak"), BUILDER_PANEL)
            # Changed on disk since it was saved: the next Save is refused and the file kept.
            write("edited.cfg", BUILDER_PANEL)
            post("layout_move", {"window": "Window00", "key": "gauge01", "x": 7, "y": 6, "width": 200, "height": 200})
            status, answer = post("layout_save", {})
            self.assertEqual(status, 400)
            self.assertIn("changed on disk since it was opened", answer["error"])
            self.assertEqual(read("edited.cfg"), BUILDER_PANEL)
            # Moved to another window: its line leaves one section and joins the other, numbered on.
            write("edited.cfg", read("edited.cfg.bak"))
            status, answer = post("layout_text", {})
            status, answer = post("layout_move", {"window": "Window00", "key": "gauge02", "to_window": "Window01",
                                                  "x": 220, "y": 10, "width": 100, "height": 100})
            self.assertEqual(status, 200, answer)
            moved = [i for i in answer["layout"]["items"] if i["name"] == "ZEL2_Clock"]
            self.assertEqual([(i["window"], i["key"], i["place"]) for i in moved], [(1, "gauge01", [220, 10, 100, 100])])
            # Read-only: refused with the reason, the file kept.
            os.chmod(os.path.join(WORK, "edited.cfg"), stat.S_IRUSR)
            status, answer = post("layout_save", {})
            os.chmod(os.path.join(WORK, "edited.cfg"), stat.S_IRUSR | stat.S_IWUSR)
            self.assertEqual(status, 400)
            self.assertIn("read-only", answer["error"])
            files = sorted(name for name in os.listdir(WORK) if name.startswith("edited"))
            self.assertEqual(files, ["edited.cfg", "edited.cfg.bak"], "serve wrote no other file")
        finally:
            self.assertEqual(server.quit()[0], 0)


class built_in_panel(unittest.TestCase):
    def test_the_built_in_panel_is_saved_as_a_new_file_only(self):
        server = workbench()
        try:
            post = server.answer
            status, answer = post("layout", {})
            self.assertIsNone(answer["layout"]["file"])
            self.assertIn("Save as", answer["layout"]["save_refused"])
            post("layout_move", {"window": "Window00", "key": "gauge03", "x": 700, "y": 21, "width": 200, "height": 200})
            status, answer = post("layout_save", {})
            self.assertEqual(status, 400)
            self.assertIn("not saved: the bench opened no panel file (the built-in panel)", answer["error"])
            status, answer = post("layout_text", {})
            text = answer["bytes"].encode("latin-1")
            self.assertIn(b"gauge03=ZEL2_VSI!ZEL2_VSI, 700, 21, 200, 200\n", text)
            self.assertIn(b"// Flight instruments and the heading and course indicator\n", text)
        finally:
            self.assertEqual(server.quit()[0], 0)


class layout_command(unittest.TestCase):
    def setUp(self):
        write("layout.cfg", BUILDER_PANEL)
        if os.path.exists(os.path.join(WORK, "layout.cfg.bak")):
            os.remove(os.path.join(WORK, "layout.cfg.bak"))

    def test_move_add_and_remove_change_those_lines_only(self):
        out, _ = bench("layout", "layout.cfg", "--move", "Window00/gauge01", "260,30",
                       "--move", "Vcockpit01/gauge01", "200,0,300,300", "--remove", "window00/GAUGE00",
                       "--add", "Window01/ZEL2_AOA!ZEL2_AOA", "220,10,150,150")
        self.assertIn("Window00/gauge01: 250,20,200,200 -> 260,30", out)
        self.assertIn("Window01/gauge01: added, ZEL2_AOA!ZEL2_AOA at 220,10,150,150", out)
        expected = (BUILDER_PANEL
                    .replace(b"gauge01=ZEL2_VSI!ZEL2_VSI, 250, 20, 200, 200", b"gauge01=ZEL2_VSI!ZEL2_VSI, 260, 30, 200, 200")
                    .replace(b"Gauge00=Other_Maker!Airspeed,  10, 20 , 200,200 ; theirs\r\n", b"")
                    .replace(b"gauge00=ZEL2_Compass!ZEL2_Compass, 10, 10, 200, 170\r\n",
                             b"gauge00=ZEL2_Compass!ZEL2_Compass, 10, 10, 200, 170\r\n"
                             b"gauge01=ZEL2_AOA!ZEL2_AOA, 220, 10, 150, 150\r\n")
                    .replace(b"gauge01=ZEL2_RMI!ZEL2_RMI, 256, 0, 256, 256", b"gauge01=ZEL2_RMI!ZEL2_RMI, 200, 0, 300, 300"))
        self.assertEqual(read("layout.cfg"), expected)
        self.assertEqual(read("layout.cfg.bak"), BUILDER_PANEL)
        leftovers = [name for name in os.listdir(WORK) if name.startswith("layout.cfg") and
                     name not in ("layout.cfg", "layout.cfg.bak")]
        self.assertEqual(leftovers, [], "no temporary file left")
        # What the command wrote, render reads: the moved gauge at its new place.
        out, _ = bench("render", "layout.cfg", "--gauges", GAUGES, "--json", "--no-pictures")
        self.assertEqual(json.loads(out)["placeholders"][0]["window"], "Vcockpit01")

    def test_a_move_to_where_it_is_writes_nothing(self):
        out, _ = bench("layout", "layout.cfg", "--move", "Window00/gauge02", "480,40")
        self.assertIn("nothing changed, not written", out)
        self.assertEqual(read("layout.cfg"), BUILDER_PANEL)
        self.assertFalse(os.path.exists(os.path.join(WORK, "layout.cfg.bak")))

    def test_refusals_name_what_is_wrong_and_change_nothing(self):
        for arguments, message in (
                (("--move", "Window00/gauge09", "1,2"), "no line gauge09= in [Window00] (it has Gauge00, gauge01, gauge02)"),
                (("--move", "Window07/gauge01", "1,2"), "no section [Window07]"),
                (("--move", "Window00/gauge01", "1,x"), "--move Window00/gauge01: expected x,y or x,y,w,h"),
                (("--move", "Window00/gauge01", "1,2,3"), "--move Window00/gauge01: expected x,y or x,y,w,h"),
                (("--move", "Window00/gauge01", "1,2,0,5"), "w and h from 1 to 16384"),
                (("--add", "Window00/A!B\r\n[Window09]", "1,2"), "expected module!gauge (no commas"),
                (("--remove", "Window00"), "--remove: expected WINDOW/gaugeNN")):
            _, err = bench("layout", "layout.cfg", *arguments, expect=1)
            self.assertIn(message, err, arguments)
            self.assertEqual(read("layout.cfg"), BUILDER_PANEL)

    def test_a_read_only_panel_file_is_not_written(self):
        os.chmod(os.path.join(WORK, "layout.cfg"), stat.S_IRUSR)
        _, err = bench("layout", "layout.cfg", "--move", "Window00/gauge01", "1,2", expect=1)
        self.assertIn("layout.cfg: not saved: the file is read-only", err)
        os.chmod(os.path.join(WORK, "layout.cfg"), stat.S_IRUSR | stat.S_IWUSR)
        self.assertEqual(read("layout.cfg"), BUILDER_PANEL)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
