"""gauge-bench's call trace end to end, on the real modules: `trace` prints
every call in order with names beside numbers, the collective's kill
releases the sound library before it withdraws its name, `run --trace`
writes every call within the report's disk budget and adds the x-ray to the
page, and a run without it writes no trace at all.

usage: check_bench_trace.py WORK_DIR GAUGES_DIR SOUND_LIBRARY PROGRAM [LAUNCHER]
"""
import json
import os
import shutil
import subprocess
import sys
import unittest

WORK, GAUGES, SOUND, PROGRAM = sys.argv[1:5]
LAUNCHER = sys.argv[5:6]
WITH_SOUND = os.path.join(WORK, "with sound")
WITHOUT_SOUND = os.path.join(WORK, "without sound")


def bench(*arguments, cwd=WITHOUT_SOUND, expect=0):
    command = LAUNCHER + [PROGRAM] + [str(a) for a in arguments]
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=600)
    if expect is not None and done.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstdout:\n%s\nstderr:\n%s" % (
            " ".join(command), done.returncode, expect, done.stdout[-4000:], done.stderr[-4000:]))
    return done.stdout, done.stderr


def trace_lines(*arguments, cwd=WITHOUT_SOUND):
    out, _ = bench("trace", *arguments, "--json", "--gauges", GAUGES, cwd=cwd)
    return [json.loads(line) for line in out.splitlines()]


SHORT_SCENARIO = json.dumps({"rate": 10, "duration": 0.5, "keyframes": [{"time": 0, "values": {"65": 1200}}]})


class trace_command(unittest.TestCase):
    def test_the_vsi_flight_in_order_with_names_beside_numbers(self):
        lines = trace_lines("ZEL2_VSI", "--set", "vertical_speed=1500", "--cycles", "2")
        self.assertEqual([e["seq"] for e in lines], list(range(lines[0]["seq"], lines[0]["seq"] + len(lines))),
                         "one number each, counted on without a gap")
        steps = [(e["frame"], e["running"], e["kind"]) for e in lines]
        # Without the library: one failed load at initialise, a failed find and load at each update and the kill.
        self.assertEqual(steps, [
            (0, "initialise", "LoadLibraryA"),
            (0, "update", "GetModuleHandleA"), (0, "update", "LoadLibraryA"), (0, "update", "lookup"),
            (1, "update", "GetModuleHandleA"), (1, "update", "LoadLibraryA"), (1, "update", "lookup"),
            (2, "kill", "GetModuleHandleA"), (2, "kill", "LoadLibraryA"),
        ])
        lookup = lines[3]
        self.assertEqual((lookup["token"], lookup["token_name"], lookup["value"], lookup["by"]),
                         (65, "vertical_speed", 1500, "module"))
        self.assertTrue(all(e["answer"] is None for e in lines if e["kind"] == "LoadLibraryA"))
        text, _ = bench("trace", "ZEL2_VSI", "--set", "65=1500", "--cycles", "1", "--gauges", GAUGES)
        self.assertIn("#4 frame 0 ZEL2_VSI, update: lookup_var vertical_speed (65) = 1500", text.splitlines(),
                      "the value in its shortest form, the name beside the token")

    def test_the_collectives_kill_releases_the_library_before_it_withdraws_its_name(self):
        lines = trace_lines("ZEL2_Collective", "--cycles", "1", cwd=WITH_SOUND)
        kill = [e for e in lines if e["running"] == "kill"]
        self.assertEqual([(e["kind"], e.get("name")) for e in kill], [
            ("GetModuleHandleA", "GaugeSound"), ("GetProcAddress", "GaugePlaySound"),
            ("GetProcAddress", "GaugeStopSound"), ("GetProcAddress", "TerminateSounds"),
            ("sound", "TerminateSounds"), ("FreeLibrary", None), ("unregistration", "collextive")])
        self.assertTrue(kill[5]["released"])
        self.assertEqual(kill[5]["library"], "GaugeSound")
        (registration,) = [e for e in lines if e["kind"] == "registration"]
        self.assertEqual((registration["running"], registration["name"], registration["type"]),
                         ("install", "collextive", 19))

    def test_a_panel_draw_refreshes_element_sources_as_the_hosts_and_one_gauge_is_kept_alone(self):
        lines = trace_lines("--cycles", "1")
        refreshes = [e for e in lines if e["by"] == "host"]
        self.assertTrue(refreshes)
        for e in refreshes:
            self.assertEqual(e["kind"], "lookup")
            self.assertEqual(e["running"], "host refresh of element %d" % e["element"])
            self.assertIn(e["source"], ("value", "text", "source 2", "source 3", "x", "y", "rotation"))
        self.assertFalse([e for e in lines if e["by"] == "module" and e["running"].startswith("host refresh")])
        gear = trace_lines("--cycles", "1", "--gauge", "ZEL2_Landing_Gear")
        self.assertTrue(gear)
        self.assertEqual({e["gauge"] for e in gear}, {"ZEL2_Landing_Gear"})
        _, error = bench("trace", "--gauge", "ZEL2_Nothing", "--gauges", GAUGES, expect=1)
        self.assertIn("unknown gauge name 'ZEL2_Nothing'", error)
        _, error = bench("trace", "ZEL2_VSI", "--cycles", "-1", "--gauges", GAUGES, expect=1)
        self.assertIn("--cycles -1: expected from 0 to", error)


class run_with_trace(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(WITHOUT_SOUND, "short.json"), "w") as out:
            out.write(SHORT_SCENARIO)

    def test_every_call_in_the_file_and_the_x_ray_on_the_page(self):
        bench("run", "--scenario", "short.json", "--out", "traced", "--trace", "--quiet", "--force", "--gauges", GAUGES)
        folder = os.path.join(WITHOUT_SOUND, "traced")
        with open(os.path.join(folder, "trace.jsonl")) as lines:
            entries = [json.loads(line) for line in lines]
        with open(os.path.join(folder, "report.json")) as report_file:
            report = json.load(report_file)
        self.assertEqual(report["trace"]["entries"], len(entries))
        self.assertEqual([e["seq"] for e in entries], list(range(1, len(entries) + 1)))
        self.assertEqual({e["frame"] for e in entries}, set(range(report["frames"])))
        sampled = {s["frame"] for s in report["samples"]}
        self.assertEqual(report["trace"]["shown"], [e for e in entries if e["frame"] in sampled])
        self.assertEqual([t["gauge"] for t in report["tables"]], [g["name"] for g in report["gauges"]])
        with open(os.path.join(folder, "index.html")) as page:
            html = page.read()
        self.assertIn('<script src="xray.js"></script>', html)
        for name in ("xray.js", "dial_tables.js"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)

    def test_without_it_nothing_of_the_trace_is_written(self):
        bench("run", "--scenario", "short.json", "--out", "plain", "--quiet", "--force", "--gauges", GAUGES)
        folder = os.path.join(WITHOUT_SOUND, "plain")
        for name in ("trace.jsonl", "xray.js", "dial_tables.js"):
            self.assertFalse(os.path.exists(os.path.join(folder, name)), name)
        with open(os.path.join(folder, "report.json")) as report_file:
            report = json.load(report_file)
        self.assertNotIn("trace", report)
        self.assertNotIn("tables", report)
        with open(os.path.join(folder, "index.html")) as page:
            self.assertNotIn("xray.js", page.read())

    def test_the_trace_counts_against_the_disk_budget(self):
        long_scenario = json.dumps({"rate": 60, "duration": 120, "keyframes": [{"time": 0, "values": {"65": 1}}]})
        with open(os.path.join(WITHOUT_SOUND, "long.json"), "w") as out:
            out.write(long_scenario)
        # The pictures of this flight fit in 1 MB; its calls do not.
        bench("run", "--scenario", "long.json", "--every", "7200", "--out", "budget", "--quiet", "--max-megabytes", "1",
              "--gauges", GAUGES)
        _, error = bench("run", "--scenario", "long.json", "--every", "7200", "--out", "budget-traced", "--trace",
                         "--quiet", "--max-megabytes", "1", "--gauges", GAUGES, expect=1)
        self.assertIn("disk budget of 1 MB", error)
        self.assertFalse(os.path.exists(os.path.join(WITHOUT_SOUND, "budget-traced")), "no half report is left")


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WITHOUT_SOUND)
    os.makedirs(WITH_SOUND)
    shutil.copy(SOUND, WITH_SOUND)
    unittest.main(argv=sys.argv[:1], verbosity=2)
