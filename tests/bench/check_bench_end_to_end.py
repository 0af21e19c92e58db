"""gauge-bench end to end, on the real modules: render and click speak JSON
with full-precision values, a short run writes a complete report, and every
refusal names what was wrong and exits non-zero without leaving half a result.

usage: check_bench_end_to_end.py WORK_DIR GAUGES_DIR SOUND_LIBRARY PROGRAM [LAUNCHER]
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest

WORK, GAUGES, SOUND, PROGRAM = sys.argv[1:5]
LAUNCHER = sys.argv[5:6]


def bench(*arguments, expect=0):
    """Runs gauge-bench in the work folder; returns (stdout, stderr)."""
    command = LAUNCHER + [PROGRAM] + [str(a) for a in arguments]
    done = subprocess.run(command, cwd=WORK, capture_output=True, text=True, timeout=600)
    if expect is not None and done.returncode != expect:
        raise AssertionError("%s exited %d, expected %d\nstdout:\n%s\nstderr:\n%s" % (
            " ".join(command), done.returncode, expect, done.stdout[-4000:], done.stderr[-4000:]))
    return done.stdout, done.stderr, done.returncode


def bench_json(*arguments):
    out, _, _ = bench(*arguments, "--json", "--gauges", GAUGES)
    return json.loads(out)


def single(value):
    """The 64-bit float a 32-bit float widens to."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def png_size(path):
    with open(os.path.join(WORK, path), "rb") as picture:
        head = picture.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG"
    return struct.unpack(">II", head[16:24])


def write(name, text):
    with open(os.path.join(WORK, name), "w") as out:
        out.write(text)
    return name


class render_and_click(unittest.TestCase):
    def test_render_gives_the_vsi_needle_at_full_precision(self):
        report = bench_json("render", "ZEL2_VSI", "--set", "65=1500", "--out", "pictures")
        self.assertEqual(report["frames"], 3)
        self.assertEqual(report["variables"], {"65": 1500})
        (gauge,) = report["gauges"]
        self.assertEqual(gauge["name"], "ZEL2_VSI")
        self.assertEqual([e["kind"] for e in gauge["elements"]], ["static image", "needle"])
        self.assertEqual(gauge["elements"][0]["values"], [])
        needle = gauge["elements"][1]
        # 1500 x 0.7874 narrowed to 32 bits: 1181.0999755859375, not 1181.1.
        self.assertEqual(needle["values"], [single(1500 * 0.7874)])
        self.assertNotEqual(needle["values"][0], 1500 * 0.7874)
        self.assertFalse(needle["hidden"])
        self.assertEqual(gauge["tooltip"], "Vertical Speed")
        self.assertEqual(gauge["mouse_areas"], [{"number": 1, "box": [0, 0, 0, 0], "whole_gauge": True,
                                                 "cursor": 5, "cursor_name": "hand"}])
        self.assertEqual(report["key_events"], [])
        self.assertEqual(png_size(gauge["picture"]), (248, 248))

    def test_frames_and_the_one_call_lag_of_the_angle_of_attack(self):
        first = bench_json("render", "ZEL2_AOA", "--set", "349=26267", "--frames", "1", "--no-pictures")
        later = bench_json("render", "ZEL2_AOA", "--set", "349=26267", "--frames", "2", "--no-pictures")
        self.assertEqual(first["frames"], 1)
        self.assertEqual(first["gauges"][0]["elements"][1]["values"], [0.0], "the first call hands over the reset word")
        self.assertEqual(later["gauges"][0]["elements"][1]["values"], [20.0])

    def test_render_shows_strings_with_their_text_and_hide_bit(self):
        report = bench_json("render", "ZEL2_RMI", "--set", "854=359.7", "--set", "31=-1", "--no-pictures")
        elements = report["gauges"][0]["elements"]
        course, miles, flag = elements[2], elements[6], elements[7]
        self.assertEqual((course["kind"], course["text"], course["hidden"]), ("string", "360", False))
        self.assertEqual((miles["text"], miles["hidden"]), ("-1.0", True))
        self.assertEqual(flag["values"], [1.0], "the flag shows from the second call on")
        self.assertFalse(course["text_overran"])

    def test_click_reports_area_cursor_tooltip_and_no_event_on_a_gauge_wide_area(self):
        report = bench_json("click", "ZEL2_VSI", 10, 20, "--set", "65=1500")
        click = report["click"]
        self.assertEqual(click["area"], {"number": 1, "box": [0, 0, 0, 0]})
        self.assertEqual((click["cursor"], click["cursor_name"], click["tooltip"]), (5, "hand", "Vertical Speed"))
        self.assertEqual((click["key_events"], click["handler_result"]), ([], 0))
        self.assertEqual((report["frames_before_click"], report["frames"]), (3, 4))
        self.assertEqual(report["gauges"][0]["elements"][1]["values"], [single(1500 * 0.7874)])

    def test_click_on_the_course_knob_sends_its_key_event(self):
        report = bench_json("click", "ZEL2_RMI", 282, 266)
        click = report["click"]
        self.assertEqual(click["area"]["number"], 2)
        self.assertEqual((click["cursor_name"], click["tooltip"]), ("up arrow", "Autopilot Heading Selector"))
        self.assertEqual(click["key_events"], [{"event": 65663, "value": 0}])
        self.assertEqual([(e["event"], e["cause"]) for e in report["key_events"]], [(65663, "click on area 2")])

    def test_click_outside_every_area_calls_nothing(self):
        click = bench_json("click", "ZEL2_RMI", 150, 100)["click"]
        self.assertEqual((click["area"], click["cursor"], click["tooltip"], click["handler_called"]),
                         (None, -1, None, False))

    def test_gear_handle_click_sends_the_gear_event_and_shows_at_the_next_draw(self):
        report = bench_json("click", "ZEL2_Landing_Gear", 90, 330, "--set", "331=16383", "--set", "60=0")
        self.assertEqual(report["click"]["key_events"], [{"event": 65570, "value": 0}])
        handle = report["gauges"][0]["elements"][4]
        self.assertEqual(handle["values"], [0.0], "the handle drawn up right after the click")

    def test_the_collective_grip_shown_by_another_party_and_hidden_by_a_click(self):
        shown = bench_json("render", "ZEL2_Collective", "--named", "collextive=1", "--no-pictures")
        self.assertEqual(shown["gauges"][0]["elements"][1]["values"], [1.0])
        self.assertEqual(shown["named_variables"], [{"name": "collextive", "type": 19, "value": 1}])
        hidden = bench_json("click", "ZEL2_Collective", 80, 100, "--named", "collextive=1")
        self.assertEqual(hidden["click"]["tooltip"], "Hide collective")
        self.assertEqual(hidden["gauges"][0]["elements"][1]["values"], [0.0])
        self.assertEqual(hidden["named_variables"][0]["value"], 0)

    def test_click_on_a_gauge_of_a_panel(self):
        panel = write("pair.cfg", "[Window00]\nsize=600,300\n"
                      "gauge00=ZEL2_VSI!ZEL2_VSI, 0, 0, 124, 124\ngauge01=ZEL2_RMI!ZEL2_RMI, 130, 0, 151\n")
        report = bench_json("click", panel, 282, 266, "--gauge", "ZEL2_RMI")
        self.assertEqual([g["name"] for g in report["gauges"]], ["ZEL2_VSI", "ZEL2_RMI"])
        self.assertEqual(report["click"]["key_events"], [{"event": 65663, "value": 0}])
        out, _, _ = bench("render", panel, "--out", "pair", "--gauges", GAUGES)
        self.assertIn("window Window00: pair/Window00.png", out)
        self.assertEqual(png_size("pair/Window00.png"), (600, 300))
        self.assertEqual(png_size("pair/ZEL2_RMI.png"), (303, 296), "each gauge at its own size")

    def test_validate_goes_to_the_validator(self):
        out, err, _ = bench("validate", "--help")
        self.assertNotIn("not built", err)
        self.assertTrue(out.strip())

    def test_render_and_click_work_on_every_module(self):
        for module in sorted(os.listdir(GAUGES)):
            if not module.endswith(".gau"):
                continue
            name = module[:-4]
            with self.subTest(module=name):
                report = bench_json("render", os.path.join(GAUGES, module), "--out", "every")
                (gauge,) = report["gauges"]
                self.assertEqual(gauge["name"], name)
                self.assertEqual(png_size(gauge["picture"]), tuple(gauge["size"]))
                click = bench_json("click", name, 0, 0)["click"]
                self.assertEqual(click["gauge"], name)


class run_report(unittest.TestCase):
    def test_a_two_second_run_writes_the_whole_report(self):
        panel = write("two.cfg", "[Window00]\nsize=700,400\n"
                      "gauge00=ZEL2_VSI!ZEL2_VSI, 0, 0, 200, 200\n"
                      "gauge01=ZEL2_RMI!ZEL2_RMI, 220, 0, 303\n"
                      "gauge02=ZEL2_Collective!ZEL2_Collective, 540, 0\n")
        scenario = write("two.json", json.dumps({
            "rate": 18, "duration": 2,
            "keyframes": [{"time": 0, "values": {"65": 0, "84": 90}, "note": "start"},
                          {"time": 2, "values": {"65": 3000, "84": 100}}],
            "named": [{"time": 0.5, "name": "collextive", "value": 1}],
            "clicks": [{"time": 1, "gauge": "ZEL2_RMI", "x": 44, "y": 266},
                       {"time": 1.5, "gauge": "ZEL2_Collective", "x": 80, "y": 100}]}))
        out, err, _ = bench("run", "--panel", panel, "--scenario", scenario, "--out", "report", "--every", 6,
                            "--gauges", GAUGES)
        self.assertIn("report: report/index.html (37 frames", out)
        self.assertIn("frame 37 of 37 (100%)", err, "the progress line")
        self.assertFalse(os.path.exists(os.path.join(WORK, "report.part")))
        with open(os.path.join(WORK, "report", "report.json")) as data:
            report = json.load(data)
        with open(os.path.join(WORK, "report", "index.html")) as page:
            text = page.read()
            self.assertIn('"timeline":', text, "the page carries its data")
            self.assertNotIn('"samples":', text, "but not its samples")
        with open(os.path.join(WORK, "report", "report_samples.js")) as script:
            text = script.read()
            prefix = "window.reportSamples = JSON.parse('"
            quoted = text[text.index(prefix) + len(prefix):text.rindex("');")]
            self.assertEqual(json.loads(re.sub(r"\\(.)", r"\1", quoted)), report["samples"])
        with open(os.path.join(WORK, "report", "report.csv")) as table:
            rows = [line.rstrip("\n").split(",") for line in table]
        self.assertEqual(rows[0][:4], ["frame", "time", "vertical_speed", "heading"])
        self.assertIn("ZEL2_VSI element 1 value", rows[0])
        self.assertIn("ZEL2_RMI element 2 text", rows[0])
        self.assertEqual([row[0] for row in rows[1:]], ["0", "6", "12", "18", "24", "30", "36"])
        self.assertEqual(rows[-1][1:4], ["2", "3000", "100"])
        self.assertEqual(float(rows[-1][rows[0].index("ZEL2_VSI element 1 value")]), single(3000 * 0.7874))
        self.assertEqual(report["frames"], 37)
        self.assertEqual([s["frame"] for s in report["samples"]], [0, 6, 12, 18, 24, 30, 36])
        # Each gauge's first picture is whole; the rest are parts of it in a few sheets.
        for gauge in report["gauges"]:
            first = gauge["pictures"][0]
            self.assertEqual(first[4:7], gauge["size"] + [-1])
            self.assertLess(len(gauge["sheets"]), 3, gauge["name"])
        # With --lossless, every picture whole in a PNG of its own, at the gauge's size.
        bench("run", "--panel", panel, "--scenario", scenario, "--out", "whole", "--every", 6, "--lossless",
              "--gauges", GAUGES, "--quiet")
        with open(os.path.join(WORK, "whole", "report.json")) as data:
            whole = json.load(data)
        for sample in whole["samples"]:
            for picture, gauge in zip(sample["gauges"], whole["gauges"]):
                sheet, top, x, y, width, height, key = gauge["pictures"][picture]
                self.assertEqual((top, x, y, key), (0, 0, 0, -1))
                self.assertEqual(png_size(os.path.join("whole", gauge["sheets"][sheet])), tuple(gauge["size"]))
        self.assertEqual(png_size(os.path.join("report", report["windows"][0]["still"])), (700, 400))
        self.assertEqual([g["place"] for g in report["gauges"]], [[0, 0, 200, 200], [220, 0, 303, 296],
                                                                  [540, 0, 148, 274]])
        last = report["samples"][-1]
        self.assertEqual(last["values"][0][1]["v"], [single(3000 * 0.7874)])
        kinds = [(entry["frame"], entry["kind"]) for entry in report["timeline"]]
        self.assertIn((0, "note"), kinds)
        self.assertIn((18, "click"), kinds)
        events = [(e["event"], e["gauge"], e["first_frame"]) for e in report["key_events"]]
        self.assertEqual(events, [(65879, "ZEL2_RMI", 18)])
        changes = [(c["frame"], c["before"], c["after"], c["by"]) for c in report["named_changes"]]
        self.assertEqual(changes, [(0, None, 0, "gauge ZEL2_Collective"), (9, 0, 1, "scenario"),
                                   (27, 1, 0, "click on ZEL2_Collective"), (36, 0, None, "gauge ZEL2_Collective")])


class flights_and_responses(unittest.TestCase):
    def report(self, folder):
        with open(os.path.join(WORK, folder, "report.json"), "rb") as data:
            return data.read()

    def test_a_recorded_flight_gives_the_report_of_its_keyframes(self):
        rows = [(0, 0, 90, 0), (1.5, 2000, 95, 16383), (1.5, -500, 95, 16383), (2.25, "nan", 120, 8000), (3, 700, "inf", 0)]
        table = "# recorded\ntime,vertical_speed,heading,84_is_not_here\n".replace(",84_is_not_here", ",left_gear_position")
        table += "".join("%s,%s,%s,%s\n" % row for row in rows)
        write("flight.csv", table)
        value = lambda v: v if isinstance(v, str) else v
        write("flight.json", json.dumps({"keyframes": [
            {"time": t, "values": {"vertical_speed": value(a), "heading": value(b), "left_gear_position": value(c)}}
            for t, a, b, c in rows]}))
        for name in ("flight.csv", "flight.json"):
            bench("run", "--scenario", name, "--out", "flown-" + name, "--force", "--every", 1, "--quiet",
                  "--gauges", GAUGES)
        table_report = self.report("flown-flight.csv").replace(b'"flight.csv"', b'"X"')
        keyframes_report = self.report("flown-flight.json").replace(b'"flight.json"', b'"X"')
        self.assertEqual(table_report, keyframes_report)
        self.assertIn(b'"frames": 55', table_report)
        _, err, _ = bench("run", "--scenario", write("bad.csv", "time,vertical_sped\n0,1\n"), "--out", "bad",
                          "--gauges", GAUGES, expect=1)
        self.assertIn("bad.csv:1:6: expected a host variable by name or token, or time, as the column's name, got "
                      "\"vertical_sped\" (did you mean vertical_speed?)", err)
        self.assertFalse(os.path.exists(os.path.join(WORK, "bad")))

    def test_a_run_with_responses_answers_the_clicks_and_gives_the_same_bytes_twice(self):
        scenario = write("answered.json", json.dumps({
            "rate": 18, "duration": 8, "responses": "default",
            "keyframes": [{"time": 0, "values": {"gear_up_lock": 0, "heading": 0}}],
            "clicks": [{"time": 1, "gauge": "ZEL2_Landing_Gear", "x": 105, "y": 205},
                       {"time": 2, "gauge": "ZEL2_RMI", "x": 44, "y": 266}]}))
        for out in ("answered-1", "answered-2"):
            bench("run", "--scenario", scenario, "--out", out, "--force", "--every", 9, "--quiet", "--gauges", GAUGES)
        self.assertEqual(self.report("answered-1"), self.report("answered-2"))
        report = json.loads(self.report("answered-1"))
        self.assertEqual(report["responses"], "built-in responses.json")
        answered = {e["name"]: e.get("responses") for e in report["key_events"]}
        self.assertEqual(answered["gear_toggle"], ["gear_toggle \u2192 gear_handle_position 16383"])
        self.assertEqual(answered["selected_heading_increase"], ["selected_heading_increase \u2192 selected_heading 1"])
        self.assertIn("response: gear_toggle \u2192 gear_handle_position 16383",
                      [entry["text"] for entry in report["timeline"]])
        gear = [g["name"] for g in report["gauges"]].index("ZEL2_Landing_Gear")
        self.assertEqual([e["v"] for e in report["samples"][-1]["values"][gear][1:]], [[2.0], [2.0], [2.0], [1.0]],
                         "the legs down and locked, lamps green, the handle down")
        # --responses none answers nothing, whatever the scenario names.
        bench("run", "--scenario", scenario, "--responses", "none", "--out", "unanswered", "--force", "--quiet",
              "--gauges", GAUGES)
        report = json.loads(self.report("unanswered"))
        self.assertTrue(all("responses" not in e for e in report["key_events"]))
        self.assertNotIn("responses", report)


class refusals(unittest.TestCase):
    def refused(self, *arguments, message):
        _, err, status = bench(*arguments, "--gauges", GAUGES, expect=None)
        self.assertNotEqual(status, 0, "exit status")
        self.assertIn(message, err)
        return err

    def test_missing_module(self):
        self.refused("render", "ZEL2_Nothing", message="ZEL2_Nothing: no module file ZEL2_Nothing.gau in the gauges folder ")

    def test_library_without_the_two_exports(self):
        shutil.copy(SOUND, os.path.join(WORK, "NotAGauge.gau"))
        self.refused("render", "NotAGauge.gau",
                     message="not a gauge module: it must export the data symbols Linkage and ImportTable")

    def test_file_that_is_not_a_library(self):
        write("Garbage.gau", "not a library\n")
        self.refused("click", "Garbage.gau", 0, 0, message="Garbage.gau: cannot be loaded")

    def test_panel_click_without_naming_the_gauge(self):
        panel = write("two_gauges.cfg", "[Window00]\nsize=600,300\n"
                      "gauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\ngauge01=ZEL2_AOA!ZEL2_AOA, 250, 0\n")
        self.refused("click", panel, 1, 1, message="expected --gauge NAME to say which to click")
        self.refused("click", panel, 1, 1, "--gauge", "ZEL2_G_Meter",
                     message="--gauge: unknown gauge name 'ZEL2_G_Meter': expected one of the panel's gauges "
                             "(ZEL2_VSI, ZEL2_AOA)")

    def test_malformed_panel_line(self):
        panel = write("bad.cfg", "[Window00]\nsize=100,100\ngauge00=ZEL2_VSI!ZEL2_VSI, q, 0\n")
        self.refused("render", panel, "--out", "bad-pictures", message="bad.cfg:3: expected a whole number for x, got 'q'")
        self.assertFalse(os.path.exists(os.path.join(WORK, "bad-pictures")))

    def test_unknown_gauge_name_in_a_panel(self):
        panel = write("wrong.cfg", "[Window00]\nsize=100,100\ngauge00=ZEL2_VSI!ZEL2_VXI, 0, 0\n")
        self.refused("render", panel, "--strict", message="wrong.cfg:3: unknown gauge name 'ZEL2_VXI'")
        # Without --strict the panel opens, the line a placeholder saying why.
        out, _, _ = bench("render", panel, "--gauges", GAUGES, "--out", "wrong-pictures")
        self.assertIn("1 gauge drawn as a placeholder: ZEL2_VSI!ZEL2_VXI (Window00/gauge00, wrong.cfg:3): refused: ", out)

    def test_malformed_scenario_entry_leaves_no_report(self):
        scenario = write("bad.json", '{"keyframes": [{"time": 0, "values": {"65": "up"}}]}')
        self.refused("run", "--scenario", scenario, "--out", "bad-report",
                     message="bad.json: /keyframes/0/values/65: expected a number, got \"up\"")
        self.assertFalse(os.path.exists(os.path.join(WORK, "bad-report")))
        self.assertFalse(os.path.exists(os.path.join(WORK, "bad-report.part")))

    def test_scenario_click_on_an_unknown_gauge(self):
        scenario = write("click.json", '{"clicks": [{"time": 0, "gauge": "ZEL2_Radar", "x": 1, "y": 1}]}')
        self.refused("run", "--scenario", scenario, "--out", "click-report",
                     message="click.json: /clicks/0/gauge: unknown gauge name 'ZEL2_Radar'")

    def test_click_needs_a_pixel_of_the_gauge(self):
        self.refused("click", "ZEL2_VSI", 248, 0, message="expected a pixel of ZEL2_VSI, x from 0 to 247")

    def test_malformed_value(self):
        self.refused("render", "ZEL2_VSI", "--set", "65=fast", message="--set 65=fast: expected a number after '='")


CATALOGUE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "catalogue", "host_catalogue.json")


def catalogue():
    with open(CATALOGUE) as data:
        return json.load(data)


class names(unittest.TestCase):
    def test_a_name_and_its_token_drive_the_needle_alike_and_the_json_names_them(self):
        by_name = bench_json("render", "ZEL2_VSI", "--set", "vertical_speed=1905", "--no-pictures")
        by_token = bench_json("render", "ZEL2_VSI", "--set", "65=1905", "--no-pictures")
        self.assertEqual(by_name["gauges"], by_token["gauges"])
        self.assertEqual(by_name["inputs"], [{"token": 65, "name": "vertical_speed", "unit": "ft/min", "value": 1905}])
        self.assertEqual(by_name["gauges"][0]["elements"][1]["values"], [single(1905 * 0.7874)])
        altimeter = bench_json("render", "ZEL2_Altimeter", "--set", "altitude=12345", "--no-pictures")
        needle = altimeter["gauges"][0]["elements"][5]
        self.assertEqual(needle["sources"], [{"source": "value", "token": 74, "name": "altitude", "unit": "ft",
                                              "value": 12345}])
        self.assertEqual(needle["value_names"], ["value"])

    def test_the_target_may_follow_the_values(self):
        # Each --set takes one value, so a target written after it is the target, not another value.
        after = bench_json("render", "--set", "vertical_speed=1905", "ZEL2_VSI", "--no-pictures")
        before = bench_json("render", "ZEL2_VSI", "--set", "vertical_speed=1905", "--no-pictures")
        self.assertEqual(after["gauges"], before["gauges"])
        named = bench_json("render", "--named", "collextive=1", "ZEL2_Collective", "--no-pictures")
        self.assertEqual(named["gauges"][0]["name"], "ZEL2_Collective")

    def test_key_events_carry_their_names(self):
        report = bench_json("click", "ZEL2_RMI", 282, 266)
        self.assertEqual(report["click"]["key_event_names"], ["selected_course_increase"])
        self.assertEqual(report["key_events"][0]["name"], "selected_course_increase")

    def refused(self, *arguments, message):
        _, err, status = bench(*arguments, "--gauges", GAUGES, expect=None)
        self.assertEqual(status, 1, err)
        self.assertIn(message, err)
        self.assertEqual(len(err.strip().splitlines()), 1, "one line: " + err)

    def test_a_value_no_gauge_reads_is_refused_unless_allowed(self):
        self.refused("render", "ZEL2_VSI", "--set", "99999=1", "--no-pictures",
                     message="--set 99999=1: no gauge of this panel reads token 99999")
        self.refused("render", "ZEL2_VSI", "--set", "heading=90", "--no-pictures",
                     message="--set heading=90: no gauge of this panel reads heading (84, deg), which ZEL2_RMI reads; "
                             "these gauges read vertical_speed (65, ft/min)")
        out, err, _ = bench("render", "ZEL2_VSI", "--set", "99999=1", "--allow-unknown", "--no-pictures",
                            "--gauges", GAUGES)
        self.assertIn("going on (--allow-unknown): --set 99999=1", err)
        self.assertIn("ZEL2_VSI", out)

    def test_a_misspelt_name_is_refused_with_the_nearest_one(self):
        self.refused("render", "ZEL2_Collective", "--named", "collective=1", "--no-pictures",
                     message='--named collective=1: no gauge of this panel has registered the named variable '
                             '"collective" (did you mean collextive?)')
        self.refused("render", "ZEL2_VSI", "--set", "vertical_sped=1", message="did you mean vertical_speed?")
        self.refused("render", "ZEL2_VIS", message="ZEL2_VIS: no module file ZEL2_VIS.gau in the gauges folder ")
        self.refused("render", "ZEL2_VIS", message="(did you mean ZEL2_VSI?)")
        pair = write("near.cfg", "[Window00]\nsize=600,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n"
                     "gauge01=ZEL2_AOA!ZEL2_AOA, 250, 0\n")
        self.refused("click", pair, 1, 1, "--gauge", "ZEL2_AoA", message="(ZEL2_VSI, ZEL2_AOA) (did you mean ZEL2_AOA?)")

    def test_a_scenario_past_its_end_or_a_gauge_off_its_window_is_refused(self):
        late = write("late.json", json.dumps({"duration": 1, "keyframes": [
            {"time": 0, "values": {"vertical_speed": 0}}, {"time": 2, "values": {"vertical_speed": 3000}}]}))
        one = write("one.cfg", "[Window00]\nsize=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n")
        self.refused("run", "--panel", one, "--scenario", late, "--out", "late-report", "--quiet",
                     message="late.json: /keyframes/1/time: 2.0 s is after the scenario's end (duration 1.0 s)")
        self.assertFalse(os.path.exists(os.path.join(WORK, "late-report")))
        off = write("off.cfg", "[Window00]\nsize=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 400, 0\n")
        self.refused("render", off, "--no-pictures", message="Window00: ZEL2_VSI is placed at (400, 0) with size "
                                                            "248 x 248, wholly outside its window of 300 x 300")
        unread = write("unread.json", json.dumps({"keyframes": [{"time": 0, "values": {"heading": 10}}]}))
        self.refused("run", "--panel", one, "--scenario", unread, "--out", "unread-report", "--quiet",
                     message="unread.json: /keyframes/0/values/heading: no gauge of this panel reads heading (84, deg)")
        bench("run", "--panel", one, "--scenario", unread, "--out", "unread-report", "--quiet", "--allow-unknown",
              "--gauges", GAUGES)
        with open(os.path.join(WORK, "unread-report", "report.json")) as data:
            inputs = json.load(data)["inputs"]
        self.assertEqual([(i["token"], i["name"], i["unit"]) for i in inputs], [(84, "heading", "deg")])

    def test_paths_show_as_the_user_would_write_them(self):
        # The default gauges folder is found from the program's own place, which Wine gives as Z:\...
        _, err, _ = bench("render", "ZEL2_Nothing", expect=1)
        self.assertIn("ZEL2_Nothing.gau", err)
        self.assertNotIn("Z:", err)
        self.assertNotIn("\\", err)
        out, _, _ = bench("inspect", "ZEL2_VSI", "--json")
        module = json.loads(out)["module"]
        self.assertTrue(module.startswith("/") and module.endswith("/gauges/ZEL2_VSI.gau"), module)
        out, _, _ = bench("render", "--help")
        self.assertNotIn("Z:", out)

    def test_paths_with_blanks_show_whole(self):
        # Under Wine, a name joined to a folder given as a Linux path gets '\'.
        folder = os.path.join(WORK, "my gauges")
        os.makedirs(folder, exist_ok=True)
        _, err, _ = bench("render", "--gauges", folder, "ZEL2_Nothing", expect=1)
        self.assertIn("ZEL2_Nothing.gau in the gauges folder " + folder, err)
        self.assertNotIn("\\", err)


class inspect(unittest.TestCase):
    def test_every_module_declares_what_the_catalogue_says_it_reads(self):
        known = catalogue()
        readers = {}
        for variable in known["host_variables"]:
            for who in variable["read_by"]:
                readers.setdefault(who["gauge"], set()).add((variable["token"], who.get("element", -1), who["source"]))
        registered = {g: {n["name"] for n in known["named_variables"] if g in n["registered_by"]}
                      for n in known["named_variables"] for g in n["registered_by"]}
        names = {v["token"]: v["name"] for v in known["host_variables"]}
        for module in sorted(os.listdir(GAUGES)):
            if not module.endswith(".gau"):
                continue
            name = module[:-4]
            with self.subTest(module=name):
                out, _, _ = bench("inspect", name, "--json", "--gauges", GAUGES)
                declared = json.loads(out)
                self.assertEqual(declared["gauge"], name)
                found = {(v["token"], -1, "variable list") for v in declared["variable_list"]}
                for element in declared["elements"]:
                    for source in element["sources"]:
                        if source["token"]:
                            found.add((source["token"], element["index"], source["source"]))
                            self.assertEqual(source["name"], names[source["token"]])
                self.assertEqual(found, readers.get(name, set()))
                self.assertEqual({n["name"] for n in declared["named_variables"]}, registered.get(name, set()))
                root = declared["elements"][0]["bitmaps"][0]
                self.assertEqual(declared["size"], root["size"])
                self.assertTrue(declared["bitmaps"])

    def test_inspect_shows_the_rmi_as_it_is_declared(self):
        out, _, _ = bench("inspect", "ZEL2_RMI", "--json", "--gauges", GAUGES)
        rmi = json.loads(out)
        text, _, _ = bench("inspect", "ZEL2_RMI", "--gauges", GAUGES)
        self.assertIn("variable list: heading (84, deg) selected_course (854, deg) distance (31, miles) "
                      "selected_heading (107, deg)", text)
        self.assertIn("source x: course_deviation (40, deflection units)", text)
        self.assertIn('tooltip "Autopilot Heading Selector"', text)
        self.assertEqual(rmi["size"], [303, 296])
        self.assertEqual([v["name"] for v in rmi["variable_list"]],
                         ["heading", "selected_course", "distance", "selected_heading"])
        bar = rmi["elements"][5]
        self.assertEqual((bar["kind"], bar["position"], bar["pivot"], bar["draw_flags"]),
                         ("sprite", [0, 0], [157, 165], "0x4083"))
        self.assertEqual([(b["id"], b["role"], b["size"]) for b in bar["bitmaps"]],
                         [("0x100", "texture", [205, 205]), ("0x101", "mask", [303, 296])])
        self.assertEqual(rmi["elements"][1]["calibration"], [{"value": 0.0, "pixel": [264, 166]},
                                                             {"value": 180.0, "pixel": [55, 166]}])
        areas = rmi["mouse"]["areas"]
        self.assertEqual([(a["box"], a["cursor_name"]) for a in areas],
                         [([236, 242, 24, 49], "down arrow"), ([268, 242, 28, 48], "up arrow"),
                          ([0, 240, 22, 53], "down arrow"), ([30, 239, 28, 55], "up arrow")])
        self.assertEqual(len({a["handler"] for a in areas}), 4, "four handlers")
        self.assertEqual(rmi["mouse"]["tooltip"], "Autopilot Heading Selector")
        if LAUNCHER:
            self.assertEqual(rmi["version"]["strings"]["OriginalFilename"], "ZEL2_RMI.gau")
            self.assertEqual(rmi["version"]["file_version"], "1.0.0.0")
            self.assertEqual(rmi["bitmaps"][0], {"id": "0x100", "size": [205, 205], "depth": 8})


class compare_runs(unittest.TestCase):
    """compare on two runs: the stored reference (a few gauges at a few frames,
    tests/bench/reference/, made by the command in its README) catches a
    renderer or artwork change that moves a needle by a pixel."""
    REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference")

    def fly(self, out, climb=1500, *extra):
        scenario = write(out + ".json", json.dumps({
            "rate": 2, "duration": 1,
            "keyframes": [{"time": 0, "values": {"65": 0, "84": 90}},
                          {"time": 1, "values": {"65": climb, "84": 100}}]}))
        bench("run", "--panel", os.path.join(self.REFERENCE, "panel.cfg"), "--scenario", scenario, "--out", out,
              "--every", 1, "--quiet", "--gauges", GAUGES, *extra)

    def compare(self, a, b, out, expect):
        stdout, _, _ = bench("compare", a, b, "--out", out, expect=expect)
        return stdout

    def test_a_run_matches_the_stored_reference_and_sheets_match_whole_pictures(self):
        self.fly("same")
        out = self.compare(self.REFERENCE, "same", "same-compare", expect=0)
        self.assertIn("compare: 0 element values and 0 pictures differ beyond 2 levels", out)
        self.fly("same-whole", 1500, "--lossless")
        out = bench("compare", "same", "same-whole", "--tolerance", 0, "--out", "whole-compare")[0]
        self.assertIn("0 pictures differ beyond 0 levels", out)

    def test_a_needle_moved_by_a_pixel_is_found_and_shown(self):
        self.fly("moved", 1502)  # the needle about a pixel further round
        out = self.compare(self.REFERENCE, "moved", "moved-compare", expect=1)
        self.assertIn("ZEL2_VSI at frame 2 (1.000 s), element 1 (needle): value 1181.0999755859375 in A, "
                      "1182.6748046875 in B", out)
        self.assertIn("input vertical_speed (65, ft/min) differs from frame 1 (0.500 s): 750 in A, 751 in B, on 2 frames", out)
        self.assertNotIn('{"h":', out)
        self.assertRegex(out, r"ZEL2_VSI at frame 2 \(1.000 s\): \d+ pixels differ")
        self.assertNotIn("ZEL2_RMI", out, "the other gauge is unchanged")
        self.assertIn("compare: 2 element values and 2 pictures differ", out)
        with open(os.path.join(WORK, "moved-compare", "compare.json")) as data:
            found = json.load(data)
        pictures = [d for d in found["differences"] if d["kind"] == "picture"]
        for name in pictures[0]["pictures"]:
            self.assertEqual(png_size(os.path.join("moved-compare", name)), (248, 248))

    def test_gauges_and_frames_in_one_run_only_are_differences(self):
        panel = write("vsi-only.cfg", "[Window00]\nsize=300,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n")
        scenario = write("short.json", json.dumps({"rate": 2, "duration": 0.5, "keyframes": [
            {"time": 0, "values": {"65": 0}}, {"time": 0.5, "values": {"65": 750}}]}))
        bench("run", "--panel", panel, "--scenario", scenario, "--out", "fewer", "--every", 1, "--quiet",
              "--gauges", GAUGES)
        out = self.compare(self.REFERENCE, "fewer", "fewer-compare", expect=1)
        self.assertIn("ZEL2_RMI is only in A", out)
        self.assertIn("frame 2 was sampled only in A", out)


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=sys.argv[:1], verbosity=2)
