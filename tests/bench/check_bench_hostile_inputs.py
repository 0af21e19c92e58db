"""gauge-bench against hostile inputs: output places it must not touch, panel
and scenario files beyond the limits, module names that are paths, unbounded
work, and modules that fault. Each case asserts the one-line error and that
nothing outside the intended output changed.

usage: check_bench_hostile_inputs.py WORK_DIR GAUGES_DIR FIXTURES_DIR PROGRAM [LAUNCHER]
"""
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

WORK, GAUGES, FIXTURES, PROGRAM = sys.argv[1:5]
LAUNCHER = sys.argv[5:6]
UNDER_WINE = bool(LAUNCHER)


def bench(*arguments, expect=0, cwd=None, timeout=300):
    """Runs gauge-bench; returns (stdout, stderr, status)."""
    command = LAUNCHER + [PROGRAM] + [os.fsdecode(a) if isinstance(a, bytes) else str(a) for a in arguments]
    done = subprocess.run(command, cwd=cwd or WORK, capture_output=True, timeout=timeout)
    out = done.stdout.decode("utf-8", "replace")
    err = done.stderr.decode("utf-8", "replace")
    if expect is not None and done.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstdout:\n%s\nstderr:\n%s" % (
            " ".join(command), done.returncode, expect, out[-4000:], err[-4000:]))
    return out, err, done.returncode


def write(name, text, mode="w"):
    path = os.path.join(WORK, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as out:
        out.write(text)
    return name


def snapshot(root=WORK):
    """Every path under `root` with its kind, size, time and content hash."""
    seen = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            entry = (status.st_mode, status.st_size, status.st_mtime_ns)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as content:
                    entry += (hashlib.sha1(content.read()).hexdigest(),)
            seen[os.path.relpath(path, root)] = entry
    return seen


def outside(tree, *intended):
    """The snapshot without the intended outputs (and what lies inside them)."""
    return {path: entry for path, entry in tree.items()
            if not any(path == place or path.startswith(place + os.sep) for place in intended)}


# A small panel of one gauge, and a short scenario, so that each run is quick.
ONE_GAUGE = "[Window00]\nsize=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n"
SHORT = json.dumps({"rate": 18, "duration": 0.5, "keyframes": [{"time": 0, "values": {"65": 500}}]})


class hostile_case(unittest.TestCase):
    def setUp(self):
        write("one.cfg", ONE_GAUGE)
        write("short.json", SHORT)

    def refused(self, *arguments, message, changes=()):
        """Runs the bench expecting exit 1 (2 for a comparison it could not make), one line naming `message`,
        and no change but `changes`."""
        before = snapshot()
        started = time.monotonic()
        _, err, status = bench(*arguments, expect=None)
        self.assertEqual(status, 2 if arguments[0] == "compare" else 1, err)
        self.assertIn(message, err)
        lines = err.strip().splitlines()
        self.assertEqual(len(lines), 1, "one line: " + err)
        self.assertTrue(lines[0].startswith("gauge-bench: "), err)
        self.assertEqual(outside(snapshot(), *changes), outside(before, *changes), "nothing else changed")
        return err, time.monotonic() - started

    def run_report(self, out, *extra):
        return bench("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", out, "--quiet",
                     "--gauges", GAUGES, *extra)


class report_places(hostile_case):
    def test_a_folder_of_the_users_is_refused_and_kept(self):
        write("mine/notes.txt", "precious\n")
        self.refused("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", "mine", "--gauges", GAUGES,
                     message="mine: is a folder gauge-bench did not make (it holds other files)")
        self.refused("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", "mine", "--force",
                     "--gauges", GAUGES, message="mine: is a folder gauge-bench did not make", )

    def test_a_file_the_working_folder_and_the_gauges_folder_are_refused(self):
        write("file.txt", "precious\n")
        gauges = os.path.join(WORK, "gauges_copy")
        shutil.copytree(GAUGES, gauges, dirs_exist_ok=True)
        cases = [("file.txt", "file.txt: is a file or a link, not a report folder"),
                 (".", "expected a report folder that does not hold the current folder"),
                 ("gauges_copy", "gauges_copy: is a folder gauge-bench did not make")]
        for out, message in cases:
            with self.subTest(out=out):
                self.refused("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", out, "--force",
                             "--gauges", gauges, message=message)
        self.assertEqual(len([f for f in os.listdir(gauges) if f.endswith(".gau")]),
                         len([f for f in os.listdir(GAUGES) if f.endswith(".gau")]))

    def test_an_empty_out_is_refused_plainly(self):
        self.refused("run", "--out", "", "--gauges", GAUGES, message='--out "": expected a folder name for the report')
        self.refused("render", "ZEL2_VSI", "--out", "", "--gauges", GAUGES,
                     message='--out "": expected a folder name for the pictures')

    def test_a_previous_report_is_replaced_while_it_holds_only_what_the_bench_wrote(self):
        write("rep.part/mine.txt", "a folder of the user's\n")
        write("rep.old/mine.txt", "another\n")
        before = snapshot()
        self.run_report("rep")
        self.assertTrue(os.path.isfile(os.path.join(WORK, "rep", ".gauge-bench-output")), "the marker")
        self.assertEqual(outside(snapshot(), "rep"), outside(before, "rep"))
        # Unchanged, it is the bench's to replace: no --force needed.
        self.run_report("rep")
        self.run_report("rep", "--force")
        self.assertEqual(outside(snapshot(), "rep"), outside(before, "rep"), "rep.part and rep.old kept")
        self.assertTrue(os.path.isfile(os.path.join(WORK, "rep", "index.html")))

    def test_a_report_with_a_file_added_or_changed_is_kept_also_with_force(self):
        self.run_report("rep")
        cases = [("notes.txt", "notes.txt was not written there by the bench"),
                 ("mine/data.csv", "mine/data.csv was not written there by the bench"),
                 ("frames/extra.png", "frames/extra.png was not written there by the bench"),
                 ("index.html", "index.html was changed after the bench wrote it")]
        for name, message in cases:
            with self.subTest(name=name):
                path = os.path.join(WORK, "rep", name)
                kept = None
                if os.path.exists(path):
                    with open(path, "rb") as original:
                        kept = original.read()
                write("rep/" + name, "the user's\n", mode="a")
                for force in ([], ["--force"]):
                    self.refused("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", "rep",
                                 "--gauges", GAUGES, *force, message="rep: holds a report of gauge-bench, but " + message)
                    self.refused("compare", "rep", "rep", "--out", "rep", *force, message="--out rep: is the input rep")
                if kept is None:
                    os.remove(path)
                else:
                    with open(path, "wb") as restored:
                        restored.write(kept)
        self.run_report("rep")

    def test_a_copy_of_the_marker_makes_no_folder_the_benchs(self):
        self.run_report("rep")
        with open(os.path.join(WORK, "rep", ".gauge-bench-output")) as listing:
            written = listing.read()
        for marker in [written,
                       "This folder was made by gauge-bench for its output; gauge-bench may replace it.\n"]:
            with self.subTest(marker=marker[-40:]):
                write("mine/notes.txt", "precious\n")
                write("mine/index.html", "my page\n")
                write("mine/.gauge-bench-output", marker)
                self.refused("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", "mine", "--force",
                             "--gauges", GAUGES, message="mine: holds a report of gauge-bench, but ")
                with open(os.path.join(WORK, "mine", "notes.txt")) as notes:
                    self.assertEqual(notes.read(), "precious\n")
                shutil.rmtree(os.path.join(WORK, "mine"))

    def test_compare_writes_over_none_of_its_inputs(self):
        self.run_report("rep")
        self.run_report("other")
        for out in ["rep", "other", "rep/inside", "."]:
            with self.subTest(out=out):
                self.refused("compare", "rep", "other", "--out", out, "--force",
                             message="--out %s: is the input " % out)

    def test_a_report_from_before_the_marker_is_replaced_with_force_but_not_with_a_file_of_the_users_in_it(self):
        for name in ["index.html", "report.json", "Window00.png", "frames/ZEL2_VSI-00000.png"]:
            write("older/" + name, "from an earlier bench\n")
        self.refused("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", "older", "--gauges", GAUGES,
                     message="older: holds a previous report of gauge-bench that does not list its files; give --force")
        write("older/frames/notes.txt", "the user's\n")
        self.refused("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", "older", "--force",
                     "--gauges", GAUGES, message="older: is a folder gauge-bench did not make")
        os.remove(os.path.join(WORK, "older", "frames", "notes.txt"))
        self.run_report("older", "--force")
        self.assertTrue(os.path.isfile(os.path.join(WORK, "older", ".gauge-bench-output")))

    def test_an_empty_folder_is_taken(self):
        os.makedirs(os.path.join(WORK, "empty"), exist_ok=True)
        self.run_report("empty")
        self.assertTrue(os.path.isfile(os.path.join(WORK, "empty", "index.html")))

    def test_a_second_run_into_the_same_folder_is_refused_while_the_first_runs(self):
        # The first run would take long; it is killed once the second has been refused, which shows as well
        # that a killed run blocks no later one.
        write("long.json", json.dumps({"rate": 1000, "duration": 999}))
        lock = os.path.join(WORK, "shared.gauge-bench-lock")
        first = subprocess.Popen(LAUNCHER + [PROGRAM, "run", "--scenario", "long.json", "--out", "shared",
                                             "--every", "100000", "--quiet", "--gauges", GAUGES],
                                 cwd=WORK, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 120
            while not os.path.exists(lock) and first.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(os.path.exists(lock), "the first run holds its lock")
            _, err, status = bench("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", "shared",
                                   "--gauges", GAUGES, expect=None)
            self.assertEqual(status, 1, err)
            self.assertIn("shared: another gauge-bench is writing there now", err)
            self.assertIsNone(first.poll(), "the first run was still running when the second was refused")
        finally:
            first.kill()
            first.communicate(timeout=120)
        self.assertFalse(os.path.exists(os.path.join(WORK, "shared")), "the killed run left no report")
        self.run_report("shared")
        self.assertFalse(os.path.exists(lock), "the lock goes with its run")
        self.assertEqual([f for f in os.listdir(WORK) if f.startswith("shared")], ["shared"],
                         "the killed run's part folder went with the next run")

    def test_a_lock_file_that_is_not_ours_is_left_alone(self):
        write("locked.gauge-bench-lock", "something of the user's\n")
        self.refused("run", "--panel", "one.cfg", "--scenario", "short.json", "--out", "locked", "--gauges", GAUGES,
                     message="locked.gauge-bench-lock: expected gauge-bench's lock file, but the file there is not one")


class picture_places(hostile_case):
    def test_render_refuses_a_folder_of_the_users(self):
        write("album/photo.png", "not ours\n")
        self.refused("render", "ZEL2_VSI", "--out", "album", "--gauges", GAUGES,
                     message="album: expected a new or empty folder for the pictures, or one gauge-bench made")

    def test_a_folder_holding_only_a_marker_being_written_is_taken(self):
        # What another render that has just made the folder leaves for a moment.
        write("starting/.gauge-bench-output.part-1-abc", "")
        bench("render", "ZEL2_VSI", "--out", "starting", "--gauges", GAUGES)
        self.assertTrue(os.path.isfile(os.path.join(WORK, "starting", "ZEL2_VSI.png")))
        write("mixed/.gauge-bench-output.part-1-abc", "")
        write("mixed/photo.png", "not ours\n")
        self.refused("render", "ZEL2_VSI", "--out", "mixed", "--gauges", GAUGES,
                     message="mixed: expected a new or empty folder for the pictures, or one gauge-bench made")

    def test_eight_renders_into_one_folder_all_succeed(self):
        names = ["ZEL2_VSI", "ZEL2_RMI", "ZEL2_AOA", "ZEL2_Clock"] * 2
        runs = [subprocess.Popen(LAUNCHER + [PROGRAM, "render", name, "--out", "together", "--gauges", GAUGES],
                                 cwd=WORK, stdout=subprocess.PIPE, stderr=subprocess.PIPE) for name in names]
        for run in runs:
            _, err = run.communicate(timeout=300)
            self.assertEqual(run.returncode, 0, err)
        self.assertEqual(sorted(os.listdir(os.path.join(WORK, "together"))),
                         [".gauge-bench-output"] + sorted(set(n + ".png" for n in names)))


class panel_limits(hostile_case):
    def test_sizes_and_places_beyond_the_limits_are_refused_at_their_line(self):
        cases = [
            ("size=65536,65537\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n",
             "wide.cfg:2: expected a window of at most 16384 pixels a side, got 65536 x 65537"),
            ("size=100000,100000\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n",
             "wide.cfg:2: expected a window of at most 16384 pixels a side, got 100000 x 100000"),
            ("size=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 65536, 65537\n",
             "wide.cfg:3: expected y from -65536 to 65536 pixels, got 65537"),
            ("size=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 2147483000, 0\n",
             "wide.cfg:3: expected x from -65536 to 65536 pixels, got 2147483000"),
            ("size=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0, 16384\n",
             "wide.cfg:3: expected a gauge placed at most 16384 pixels a side and 16777216 pixels in all, "
             "got 16384 x 16384"),
        ]
        for body, message in cases:
            with self.subTest(message=message):
                write("wide.cfg", "[Window00]\n" + body)
                self.refused("render", "wide.cfg", "--out", "wide", "--gauges", GAUGES, message=message)

    def test_module_paths_are_refused_unless_allowed(self):
        os.makedirs(os.path.join(WORK, "elsewhere"), exist_ok=True)
        shutil.copy(os.path.join(GAUGES, "ZEL2_VSI.gau"), os.path.join(WORK, "elsewhere", "ZEL2_VSI.gau"))
        relative = os.path.relpath(os.path.join(WORK, "elsewhere", "ZEL2_VSI"), GAUGES)
        for name in [relative, os.path.join(WORK, "elsewhere", "ZEL2_VSI"), "..\\elsewhere\\ZEL2_VSI"]:
            with self.subTest(name=name):
                write("far.cfg", "[Window00]\nsize=300,300\ngauge00=%s!ZEL2_VSI, 0, 0\n" % name)
                self.refused("render", "far.cfg", "--out", "far", "--gauges", GAUGES,
                             message="far.cfg:3: expected a module name (a file of the gauges folder, without "
                                     "folders or drive)")
        write("far.cfg", "[Window00]\nsize=300,300\ngauge00=%s!ZEL2_VSI, 0, 0\n" % relative)
        out, _, _ = bench("render", "far.cfg", "--out", "far", "--allow-module-paths", "--gauges", GAUGES)
        self.assertIn("elsewhere", out)

    def test_a_nul_in_a_module_name_is_shown_not_cut(self):
        write("nul.cfg", b"[Window00]\nsize=300,300\ngauge00=ZEL2\x00VSI!ZEL2_VSI, 0, 0\n", "wb")
        self.refused("render", "nul.cfg", "--gauges", GAUGES,
                     message="nul.cfg:3: expected text without control characters, got "
                             "'gauge00=ZEL2\\x00VSI!ZEL2_VSI, 0, 0'")

    def test_a_byte_order_mark_before_the_first_section_is_taken(self):
        write("bom.cfg", b"\xef\xbb\xbf" + ONE_GAUGE.encode(), "wb")
        out, _, _ = bench("render", "bom.cfg", "--out", "bom", "--gauges", GAUGES)
        self.assertIn("window Window00: bom/Window00.png", out)


class scenario_limits(hostile_case):
    def test_deep_nesting_is_refused_at_its_line_without_a_crash(self):
        write("deep.json", '{"keyframes": ' + "[" * 30000 + "]" * 30000 + "}")
        err, _ = self.refused("run", "--scenario", "deep.json", "--out", "deep", "--gauges", GAUGES,
                              message="deep.json:1: expected values nested at most 32 deep (arrays and objects)")

    def test_a_long_string_is_quoted_short(self):
        write("long.json", '{"rate": "' + "9" * 10_000_000 + '"}')
        err, _ = self.refused("run", "--scenario", "long.json", "--out", "long", "--gauges", GAUGES,
                              message="long.json:1: expected a string of at most 4096 bytes")
        self.assertLess(len(err), 300)

    def test_a_long_gauge_name_in_a_click_is_quoted_short(self):
        write("click.json", json.dumps({"clicks": [{"time": 0, "gauge": "G" * 4000, "x": 1, "y": 1}]}))
        err, _ = self.refused("run", "--panel", "one.cfg", "--scenario", "click.json", "--out", "click",
                              "--gauges", GAUGES, message="click.json: /clicks/0/gauge: unknown gauge name '" +
                              "G" * 80 + "... (4000 bytes)'")
        self.assertLess(len(err), 400)

    def test_a_number_beyond_a_double_is_named_with_its_line(self):
        write("huge.json", '{\n"rate": 1e400}')
        self.refused("run", "--scenario", "huge.json", "--out", "huge", "--gauges", GAUGES,
                     message="huge.json:2: expected a number a 64-bit float can hold (within +-1.8e308), got 1e400")

    @unittest.skipIf(UNDER_WINE or sys.platform == "win32", "file names are bytes natively only")
    def test_a_path_that_is_not_utf8_does_not_lose_the_report(self):
        panel = b"panel-\xff.cfg"
        with open(os.path.join(os.fsencode(WORK), panel), "w") as out:
            out.write(ONE_GAUGE)
        out, _, _ = bench("run", "--panel", panel, "--scenario", "short.json", "--out", "latin", "--quiet",
                          "--gauges", GAUGES)
        self.assertIn("report: latin/index.html", out)
        with open(os.path.join(WORK, "latin", "report.json"), encoding="utf-8") as data:
            self.assertEqual(json.load(data)["panel"], "panel-\ufffd.cfg")


class work_limits(hostile_case):
    def test_unbounded_frames_and_samples_are_refused_before_flying(self):
        write("slow.json", json.dumps({"rate": 0.001, "duration": 900_000_000}))
        cases = [
            (["render", "ZEL2_VSI", "--frames", "100000000"],
             "--frames 100000000: expected from 1 to 100000 update-and-draw cycles"),
            (["run", "--scenario", "short.json", "--every", "0", "--out", "r"],
             "--every 0: expected a whole number of frames, 1 or more"),
            (["run", "--scenario", "slow.json", "--out", "r"],
             "the run would write up to 12600014 gauge pictures (900001 sampled frames x 14 gauges), more than the "
             "budget of 20000: sample fewer frames (--every N) or raise the budget with --max-pictures"),
            (["run", "--panel", "one.cfg", "--scenario", "short.json", "--every", "1", "--max-pictures", "5",
              "--out", "r"], "up to 10 gauge pictures (10 sampled frames x 1 gauges), more than the budget of 5"),
            (["run", "--scenario", "short.json", "--max-pictures", "0", "--out", "r"],
             "--max-pictures 0: expected a whole number from 1 to 1000000000"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                _, took = self.refused(*arguments, "--gauges", GAUGES, message=message)
                self.assertLess(took, 60)

    def test_the_picture_and_disk_budgets_can_be_raised(self):
        self.run_report("raised", "--every", "1", "--max-pictures", "10")
        write("climb.json", json.dumps({"rate": 18, "duration": 2, "keyframes": [
            {"time": 0, "values": {"65": 0}}, {"time": 2, "values": {"65": 6000}}]}))
        # Whole pictures (--lossless): the default sheets keep these 37 pictures far below a megabyte.
        self.refused("run", "--panel", "one.cfg", "--scenario", "climb.json", "--every", "1", "--max-megabytes", "1",
                     "--lossless", "--out", "heavy", "--quiet", "--gauges", GAUGES,
                     message="heavy: the report has grown past its disk budget of 1 MB; sample fewer frames (--every) "
                             "or raise the budget with --max-megabytes")


class non_ascii_folders(hostile_case):
    """Every command works in a folder whose name is not ASCII, and shows it as it is named."""

    def test_validate_render_and_inspect_in_a_folder_named_in_other_letters(self):
        for folder in ["Jürgen", "Дима"]:
            with self.subTest(folder=folder):
                os.makedirs(os.path.join(WORK, folder), exist_ok=True)
                module = os.path.join(folder, "ZEL2_VSI.gau")
                shutil.copy(os.path.join(GAUGES, "ZEL2_VSI.gau"), os.path.join(WORK, module))
                out, _, _ = bench("validate", "--only", "pe,records,lifecycle.idle_load", module)
                self.assertIn("0 failed", out)
                self.assertNotIn("?", out)
                out, _, _ = bench("validate", "--json", "--only", "records.load", module)
                self.assertEqual(json.loads(out)["modules"][0]["file"], module.replace("\\", "/"))
                _, err, _ = bench("validate", os.path.join(folder, "missing.gau"), expect=2)
                self.assertIn(folder + "/missing.gau: no such module file", err.replace("\\", "/"))
                bench("render", module, "--no-pictures")
                bench("inspect", module)


class damaged_modules(hostile_case):
    """Every command that loads a module checks the file first, in the same way, and refuses a damaged one."""

    def damaged_copies(self):
        with open(os.path.join(GAUGES, "ZEL2_VSI.gau"), "rb") as original:
            data = original.read()
        copies = {"cut": data[:0x300], "words": b"MZ not a module at all\n" * 40}
        if data[:2] == b"MZ":
            header = int.from_bytes(data[0x3C:0x40], "little") + 24
            for name, offset, value in [("headers", 60, 0x7FFFFFFF), ("headers-plus", 60, None)]:
                changed = bytearray(data)
                old = int.from_bytes(changed[header + offset:header + offset + 4], "little")
                new = value if value is not None else old + 0x20000
                changed[header + offset:header + offset + 4] = new.to_bytes(4, "little")
                copies[name] = bytes(changed)
        for name, content in copies.items():
            os.makedirs(os.path.join(WORK, "damaged", name), exist_ok=True)
            with open(os.path.join(WORK, "damaged", name, "ZEL2_VSI.gau"), "wb") as out:
                out.write(content)
        return sorted(copies)

    def test_render_click_and_inspect_refuse_each_damaged_file_alike(self):
        words = "is a damaged module file, not loaded: " if UNDER_WINE else ": cannot be loaded"
        for name in self.damaged_copies():
            module = os.path.join("damaged", name, "ZEL2_VSI.gau")
            for command in (["render", module, "--no-pictures"], ["inspect", module], ["click", module, "1", "1"]):
                with self.subTest(name=name, command=command[0]):
                    err, took = self.refused(*command, message=words)
                    self.assertLess(took, 30, "refused, not loaded")


class forged_reports(hostile_case):
    """compare checks each report for the structure run writes before comparing, naming the file and JSON path."""

    def forged(self, name, change):
        """A copy of a real report with report.json changed by `change(data)`."""
        if not os.path.isdir(os.path.join(WORK, "real")):
            self.run_report("real")
        shutil.rmtree(os.path.join(WORK, name), ignore_errors=True)
        shutil.copytree(os.path.join(WORK, "real"), os.path.join(WORK, name))
        path = os.path.join(WORK, name, "report.json")
        with open(path) as original:
            data = json.load(original)
        change(data)
        with open(path, "w") as out:
            json.dump(data, out)
        return name

    def test_forged_structures_are_refused_with_the_file_and_path(self):
        def index(value):
            def change(data):
                for sample in data["samples"]:
                    sample["gauges"][0] = value
            return change

        def repeat_samples(data):
            data["samples"] = [sample for sample in data["samples"] for _ in range(1000)]

        def twice_listed(data):
            data["gauges"].append(data["gauges"][0])
            for sample in data["samples"]:
                sample["gauges"].append(sample["gauges"][0])
                sample["values"].append(sample["values"][0])

        def missing_index(data):
            data["samples"][1]["gauges"] = []

        cases = [("huge", index(2 ** 40), "huge/report.json: /samples/0/gauges/0: expected the index of one of "
                                          "ZEL2_VSI's 1 pictures (0 to 0), found 1099511627776"),
                 ("text", index("0"), 'text/report.json: /samples/0/gauges/0: expected the index of one of '
                                     'ZEL2_VSI\'s 1 pictures (0 to 0), found "0"'),
                 ("negative", index(-1), "negative/report.json: /samples/0/gauges/0: expected the index"),
                 ("repeated", repeat_samples, "repeated/report.json: /samples/1/frame: frame 0 is sampled twice"),
                 ("twice", twice_listed, 'twice/report.json: /gauges/1/name: the gauge "ZEL2_VSI" is listed twice '
                                         '(also /gauges/0)'),
                 ("short", missing_index, "short/report.json: /samples/1/gauges: expected one picture index for "
                                          "each of the 1 gauges, found 0")]
        for name, change, message in cases:
            with self.subTest(name=name):
                self.forged(name, change)
                for a, b in [(name, "real"), ("real", name)]:
                    self.refused("compare", a, b, "--out", "cmp", message=message)

    def test_a_device_or_a_pipe_is_refused_without_reading_it(self):
        if UNDER_WINE:
            self.skipTest("the devices and pipes of the Linux file system")
        self.forged("device", lambda data: None)
        os.remove(os.path.join(WORK, "device", "report.json"))
        os.symlink("/dev/zero", os.path.join(WORK, "device", "report.json"))
        self.forged("pipe", lambda data: None)
        os.remove(os.path.join(WORK, "pipe", "report.json"))
        os.mkfifo(os.path.join(WORK, "pipe", "report.json"))
        self.forged("sheet", lambda data: None)
        sheet = os.path.join(WORK, "sheet", "frames", "ZEL2_VSI-000.png")
        os.remove(sheet)
        os.symlink("/dev/zero", sheet)
        self.forged("altered", lambda data: data["samples"][0]["values"][0].append(1))
        for name, message in [("device", "device/report.json: expected the report as a regular file"),
                              ("pipe", "pipe/report.json: expected the report as a regular file"),
                              ("sheet", "sheet/frames/ZEL2_VSI-000.png: expected the picture as a regular file")]:
            with self.subTest(name=name):
                _, took = self.refused("compare", name, "altered", "--out", "cmp", message=message)
                self.assertLess(took, 30, "refused without reading forever")


class faulting_modules(hostile_case):
    """A module that faults ends the bench at once with one line naming it, its gauge and its callback."""

    def fixture(self, name):
        return os.path.join(FIXTURES, name + ".gau")

    def test_each_fault_names_the_module_the_gauge_and_the_callback(self):
        faulting = self.fixture("broken_faulting_callbacks")
        cases = [
            (["render", self.fixture("broken_fault_at_entry"), "--out", "pictures"],
             "broken_fault_at_entry.gau, gauge not yet created: its entry point faulted while loading the module ("),
            (["render", faulting, "--set", "2=13", "--out", "pictures"],
             "broken_faulting_callbacks.gau, gauge broken_faulting_callbacks: the needle callback of element 1 "
             "faulted during draw ("),
            (["render", faulting, "--set", "1=7", "--json"],
             "broken_faulting_callbacks.gau, gauge broken_faulting_callbacks: the service callback for service 6 "
             "(update) faulted during update ("),
            (["click", faulting, "1", "1", "--out", "pictures"],
             "broken_faulting_callbacks.gau, gauge broken_faulting_callbacks: the mouse handler of area 1 faulted "
             "during click ("),
            # A callback that breaks its stack pointer: no handler in the process can run (under Wine the
            # watching copy of the bench says it).
            (["render", self.fixture("broken_stack_pointer"), "--set", "2=13", "--out", "pictures"],
             "broken_stack_pointer.gau, gauge broken_stack_pointer: the needle callback of element 1 faulted during "
             "draw ("),
            (["inspect", self.fixture("broken_fault_in_loading")],
             "broken_fault_in_loading.gau, gauge not yet created: its entry point faulted while loading the module ("),
            (["inspect", self.fixture("broken_fault_at_unload")],
             "broken_fault_at_unload.gau, gauge not yet created: its entry point faulted while unloading the module ("),
        ]
        if UNDER_WINE:
            cases.append((["render", self.fixture("broken_entry_return"), "--out", "pictures"],
                          "broken_entry_return.gau, gauge not yet created: its entry point faulted while loading the "
                          "module (the system ended the program at once, with no fault report: the module broke its "
                          "stack pointer"))
        for arguments, message in cases:
            with self.subTest(arguments=arguments[:2]):
                err, took = self.refused(*arguments, message=message)
                self.assertTrue(err.startswith("gauge-bench: module "), err)
                self.assertIn("); the bench stopped", err)
                self.assertNotIn("debugger", err)
                self.assertLess(took, 30, "no debugger, no hang")

    def test_a_run_stopped_by_a_broken_stack_pointer_leaves_nothing_behind(self):
        write("broken.cfg", "[Window00]\nsize=100,100\ngauge00=broken_stack_pointer!broken_stack_pointer, 0, 0\n")
        write("broken.json", json.dumps({"rate": 18, "duration": 1, "keyframes": [
            {"time": 0, "values": {"2": 1}}, {"time": 0.5, "values": {"2": 1}}, {"time": 0.5, "values": {"2": 13}}]}))
        before = snapshot()
        _, err, status = bench("run", "--panel", "broken.cfg", "--scenario", "broken.json", "--out", "broken",
                               "--quiet", "--gauges", FIXTURES, expect=None)
        self.assertEqual(status, 1, err)
        self.assertEqual(len(err.strip().splitlines()), 1, err)
        self.assertIn("the needle callback of element 1 faulted during draw (", err)
        self.assertEqual(snapshot(), before, "the part folder and the lock went with the run")

    def test_ctrl_c_during_a_run_is_reported_as_no_fault(self):
        write("long.json", json.dumps({"rate": 18, "duration": 50000, "keyframes": [{"time": 0, "values": {"65": 5}}]}))
        command = LAUNCHER + [PROGRAM, "run", "--panel", "one.cfg", "--scenario", "long.json", "--out", "long",
                              "--quiet", "--gauges", GAUGES, "--max-pictures", "10000000"]
        process = subprocess.Popen(command, cwd=WORK, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        time.sleep(4)
        os.killpg(process.pid, signal.SIGINT)  # as Ctrl+C in a terminal reaches every process of the command
        _, err = process.communicate(timeout=60)
        self.assertNotIn("faulted", err.decode("utf-8", "replace"))
        self.assertFalse(os.path.exists(os.path.join(WORK, "long")), "no report of an interrupted run")

    def test_a_run_stopped_by_a_fault_leaves_nothing_behind(self):
        write("faulty.cfg", "[Window00]\nsize=100,100\ngauge00=broken_faulting_callbacks!broken_faulting_callbacks, 0, 0\n")
        write("faulty.json", json.dumps({"rate": 18, "duration": 1, "keyframes": [
            {"time": 0, "values": {"2": 1}}, {"time": 0.5, "values": {"2": 1}}, {"time": 0.5, "values": {"2": 13}}]}))
        before = snapshot()
        _, err, status = bench("run", "--panel", "faulty.cfg", "--scenario", "faulty.json", "--out", "stopped",
                               "--quiet", "--gauges", FIXTURES, expect=None)
        self.assertEqual(status, 1, err)
        self.assertIn("the needle callback of element 1 faulted during draw", err)
        self.assertEqual(snapshot(), before, "the part folder and the lock went with the run")
        self.run_report("stopped")
        self.assertEqual(sorted(f for f in os.listdir(WORK) if f.startswith("stopped")), ["stopped"])


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=sys.argv[:1], verbosity=2)
