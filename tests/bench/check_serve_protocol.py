"""gauge-bench serve, through its protocol alone: every operation answers with
the state render --json prints (plus the workbench's own part), the same
operations give the same state as render, click and run, and every refused
request is a 400 with a message that leaves the panel as it was.

usage: check_serve_protocol.py WORK_DIR GAUGES_DIR SOUND_LIBRARY PROGRAM [LAUNCHER] [--smoke]
--smoke: only that the program serves, answers and quits (for the win32 build under Wine).
"""
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support  # noqa: E402

arguments = [a for a in sys.argv[1:] if a != "--smoke"]
SMOKE = "--smoke" in sys.argv
WORK, GAUGES, SOUND, PROGRAM = arguments[:4]
LAUNCHER = arguments[4:5]


class workbench(bench_support.workbench):
    """One gauge-bench serve on a free port of 127.0.0.1."""

    def __init__(self, *extra, env=None):
        super().__init__(LAUNCHER + [PROGRAM, "serve", "--port", "0", "--gauges", GAUGES] + list(extra), WORK, env=env)


def bench(*arguments):
    command = LAUNCHER + [PROGRAM] + [str(a) for a in arguments]
    done = subprocess.run(command, cwd=WORK, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise AssertionError("%s exited %d\n%s" % (" ".join(command), done.returncode, done.stderr[-3000:]))
    return done.stdout


def panel_part(state):
    """What render --json prints of a panel, less the sound counts (render reads them after the kill)."""
    return {key: state[key] for key in ("frames", "variables", "gauges", "key_events", "named_variables",
                                        "named_changes")}


def without_serial(state):
    state = json.loads(json.dumps(state))
    state["live"].pop("serial")
    return state


class smoke(unittest.TestCase):
    def test_serves_the_panel_and_quits(self):
        bench_ = workbench()
        try:
            state = bench_.post("pause")
            self.assertEqual(len(state["gauges"]), 14)
            state = bench_.post("set", {"variables": {"65": 1500}})
            state = bench_.post("cycle", {"count": 1})
            (vsi,) = [g for g in state["gauges"] if g["name"] == "ZEL2_VSI"]
            self.assertNotEqual(vsi["elements"][1]["values"], [0.0])
            status, picture = bench_.request("GET", "/api/picture/ZEL2_VSI")
            self.assertEqual((status, picture[:8]), (200, b"\x89PNG\r\n\x1a\n"))
            self.assertEqual(bench_.request("GET", "/")[0], 302)
        finally:
            code, out, err = bench_.quit()
        self.assertEqual(code, 0, err)
        self.assertIn("gauge-bench serve: stopped", out)


class paused_workbench_case(unittest.TestCase):
    """The tests of a class share one workbench, paused at its start, which
    must quit cleanly after them. `sound_beside`: the sound library is copied
    into the work folder first (where the modules of render and click look)."""
    serve_arguments = ()
    sound_beside = False

    @classmethod
    def setUpClass(cls):
        if cls.sound_beside:
            os.makedirs(WORK, exist_ok=True)
            if not LAUNCHER:
                shutil.copy(SOUND, os.path.join(WORK, os.path.basename(SOUND)))
        cls.bench = workbench(*cls.serve_arguments)
        cls.bench.post("pause")

    @classmethod
    def tearDownClass(cls):
        code, out, err = cls.bench.quit()
        assert code == 0, err


class answers(paused_workbench_case):
    """The workbench's default responses: the host answers the gear and knob events."""
    sound_beside = True

    def variable(self, state, token):
        (found,) = [i for i in state["live"]["inputs"] if i["token"] == token]
        return found["value"]

    def test_the_gear_handle_moves_and_the_legs_follow_it(self):
        self.bench.post("restart")
        state = self.bench.post("cycle", {"count": 2})
        self.assertTrue(state["live"]["responses"]["enabled"])
        state = self.bench.post("click", {"gauge": "ZEL2_Landing_Gear", "x": 105, "y": 205})
        self.assertEqual([e["event"] for e in state["key_events"]], [65570])
        state = self.bench.post("cycle", {"count": 1})
        self.assertEqual(state["key_events"][0]["responses"], ["gear_toggle \u2192 gear_handle_position 16383"])
        self.assertEqual(state["variables"]["331"], 16383)
        left = [self.variable(state, 333)]
        for _ in range(4):
            left.append(self.variable(self.bench.post("cycle", {"count": 18}), 333))
        self.assertEqual(left, [200, 3800, 7400, 11000, 14600])  # 3600 a second at 18 frames a second
        state = self.bench.post("cycle", {"count": 36})
        self.assertEqual([self.variable(state, t) for t in (332, 333, 334)], [16383, 16383, 16383])
        gear = [g for g in state["gauges"] if g["name"] == "ZEL2_Landing_Gear"][0]
        self.assertEqual([e["values"] for e in gear["elements"][1:]], [[2.0], [2.0], [2.0], [1.0]])

    def test_the_heading_knob_steps_the_selected_heading_round_through_north(self):
        self.bench.post("restart")
        self.bench.post("cycle", {"count": 1})
        self.bench.post("click", {"gauge": "ZEL2_RMI", "x": 11, "y": 266})
        state = self.bench.post("cycle", {"count": 1})
        self.assertEqual(state["variables"]["107"], 359)
        self.bench.post("click", {"gauge": "ZEL2_RMI", "x": 44, "y": 266})
        self.bench.post("click", {"gauge": "ZEL2_RMI", "x": 44, "y": 266})
        state = self.bench.post("cycle", {"count": 1})
        self.assertEqual(state["variables"]["107"], 1)
        self.assertEqual(state["key_events"][-1]["responses"], ["selected_heading_increase \u2192 selected_heading 1"])

    def test_the_switch_turns_the_answers_off_and_on(self):
        self.bench.post("restart")
        self.bench.post("cycle", {"count": 1})
        state = self.bench.post("responses", {"enabled": False})
        self.assertFalse(state["live"]["responses"]["enabled"])
        self.bench.post("click", {"gauge": "ZEL2_RMI", "x": 282, "y": 266})
        state = self.bench.post("cycle", {"count": 1})
        self.assertNotIn("854", state["variables"])
        state = self.bench.post("responses", {"enabled": True})
        state = self.bench.post("cycle", {"count": 1})
        self.assertNotIn("854", state["variables"], "an event sent while off stays unanswered")
        for body in ({"enabled": 1}, {"on": True}, {}):
            self.assertIn("/", self.bench.post("responses", body, expect=400)["error"])

    def test_a_recording_with_answers_replays_through_run_without_them(self):
        self.bench.post("restart")
        self.bench.post("cycle", {"count": 2})
        self.bench.post("click", {"gauge": "ZEL2_Landing_Gear", "x": 105, "y": 205})
        state = self.bench.post("cycle", {"count": 30})
        status, payload = self.bench.request("GET", "/api/record")
        path = os.path.join(WORK, "recorded-with-answers.json")
        with open(path, "w") as out:
            json.dump(json.loads(payload)["scenario"], out)
        folder = os.path.join(WORK, "replayed-with-answers")
        bench("run", "--scenario", path, "--out", folder, "--force", "--every", "1", "--quiet", "--gauges", GAUGES)
        with open(os.path.join(folder, "report.json")) as report_file:
            report = json.load(report_file)
        last = report["samples"][-1]
        for g, gauge in enumerate(state["gauges"]):
            self.assertEqual([e["v"] for e in last["values"][g]], [e["values"] for e in gauge["elements"]], gauge["name"])


class protocol(paused_workbench_case):
    # render and click find the sound library where the modules look for it.
    sound_beside = True
    # Held to what render, click and run give, which answer no key event unless told to.
    serve_arguments = ("--responses", "none")

    def fresh(self):
        self.bench.post("restart")
        return self.bench.post("pause")

    def gauge(self, state, name):
        (gauge,) = [g for g in state["gauges"] if g["name"] == name]
        return gauge

    def test_set_and_cycles_give_what_render_gives(self):
        self.fresh()
        self.bench.post("set", {"variables": {"65": 1500, "349": 26267}})
        state = self.bench.post("cycle", {"count": 3})
        rendered = json.loads(bench("render", "--set", "65=1500", "--set", "349=26267", "--json", "--no-pictures",
                                    "--gauges", GAUGES))
        self.assertEqual(panel_part(state), panel_part(rendered))
        self.assertEqual(state["live"]["frame"], 2)

    def test_a_click_gives_what_click_gives(self):
        self.fresh()
        self.bench.post("set", {"variables": {"331": 16383, "60": 0}})
        self.bench.post("cycle", {"count": 3})
        clicked = self.bench.post("click", {"gauge": "ZEL2_Landing_Gear", "x": 90, "y": 330})
        self.assertEqual(clicked["click"]["key_events"], [{"event": 65570, "value": 0}])
        state = self.bench.post("cycle")
        report = json.loads(bench("click", "ZEL2_Landing_Gear", 90, 330, "--set", "331=16383", "--set", "60=0",
                                  "--json", "--gauges", GAUGES))
        self.assertEqual(self.gauge(state, "ZEL2_Landing_Gear"), report["gauges"][0])
        self.assertEqual([e for e in state["key_events"] if e["gauge"] == "ZEL2_Landing_Gear"], report["key_events"])
        self.assertEqual(clicked["click"]["tooltip"], report["click"]["tooltip"])

    def test_one_step_shows_the_one_call_lag_of_the_angle_of_attack(self):
        self.fresh()
        self.bench.post("set", {"variables": {"349": 26267}})
        first = self.gauge(self.bench.post("cycle"), "ZEL2_AOA")["elements"][1]["values"]
        second = self.gauge(self.bench.post("cycle"), "ZEL2_AOA")["elements"][1]["values"]
        self.assertEqual(first, [0.0], "the first call hands over the reset word")
        self.assertEqual(second, [20.0])

    def test_hover_names_area_cursor_and_tooltip_and_calls_no_handler(self):
        self.fresh()
        before = without_serial(self.bench.state())
        hover = self.bench.post("hover", {"gauge": "ZEL2_RMI", "x": 44, "y": 266})["hover"]
        areas = self.gauge(before, "ZEL2_RMI")["mouse_areas"]
        self.assertIsNotNone(hover["area"])
        self.assertEqual(hover["cursor_name"], areas[hover["area"]["number"] - 1]["cursor_name"])
        self.assertEqual(hover["tooltip"], self.gauge(before, "ZEL2_RMI")["tooltip"])
        self.assertTrue(hover["tooltip"])
        outside = self.bench.post("hover", {"gauge": "ZEL2_RMI", "x": 0, "y": 0})["hover"]
        self.assertEqual((outside["area"], outside["tooltip"]), (None, None))
        self.assertEqual(without_serial(self.bench.state()), before)

    def test_service_ids_recreate_and_values_that_are_not_finite(self):
        self.fresh()
        state = self.bench.post("service", {"gauge": "ZEL2_VSI", "service": "update"})
        self.assertEqual(state["live"]["calls"][-1]["gauge"], "ZEL2_VSI")
        self.assertEqual(state["live"]["calls"][-1]["service_name"], "update")
        state = self.bench.post("service", {"service": 10})
        self.assertEqual([c["gauge"] for c in state["live"]["calls"][-14:]], [g["name"] for g in state["gauges"]])
        state = self.bench.post("service", {"gauge": "ZEL2_Clock", "service": 99})
        self.assertEqual(state["live"]["calls"][-1]["service_name"], "service 99")
        state = self.bench.post("recreate", {"gauge": "ZEL2_Collective"})
        self.assertEqual([c["service_name"] for c in state["live"]["calls"][-3:]], ["kill", "install", "initialise"])
        state = self.bench.post("set", {"variables": {"65": "nan", "74": "inf", "76": "-inf"}})
        self.assertEqual(state["variables"], {"65": "nan", "74": "inf", "76": "-inf"})
        state = self.bench.post("cycle")
        self.assertEqual(self.gauge(state, "ZEL2_VSI")["elements"][1]["values"], ["nan"])

    def test_lookups_are_logged_per_call(self):
        self.fresh()
        state = self.bench.post("cycle")
        updates = [c for c in state["live"]["calls"] if c["service_name"] == "update" and c["gauge"] == "ZEL2_AOA"]
        self.assertTrue(updates and 349 in updates[-1]["lookups"], state["live"]["calls"])
        self.assertIn({"token": 65, "read_by": ["ZEL2_VSI"]},
                      [{"token": i["token"], "read_by": i["read_by"]} for i in state["live"]["inputs"]])

    def test_the_sound_library_absent_present_and_appearing(self):
        state = self.bench.post("restart", {"sound": "absent"})
        self.assertEqual(state["sound"]["attached"], 0)
        self.assertFalse(state["live"]["sound_library"]["present"])
        self.bench.post("pause")
        self.bench.post("sound", {"presence": "appearing"})
        state = self.bench.post("cycle")
        self.assertEqual(state["sound"]["attached"], 1, "a module that looks at every update finds it now")
        self.assertTrue(state["live"]["sound_library"]["mapped"])
        self.assertTrue(state["live"]["sound_calls"])
        state = self.bench.post("restart", {"sound": "present"})
        self.assertEqual(state["sound"]["attached"], 1)

    def test_a_recording_replayed_by_run_ends_in_the_same_state(self):
        self.fresh()
        self.bench.post("set", {"variables": {"65": 1200, "331": 16383, "60": 0, "349": 30000}})
        self.bench.post("cycle", {"count": 4})
        self.bench.post("set", {"variables": {"65": -800}})
        self.bench.post("cycle", {"count": 2})
        self.bench.post("click", {"gauge": "ZEL2_Landing_Gear", "x": 90, "y": 330})
        self.bench.post("cycle", {"count": 3})
        state = self.bench.state()
        status, payload = self.bench.request("GET", "/api/record")
        self.assertEqual(status, 200, payload)
        recording = json.loads(payload)
        self.assertEqual(recording["frames"], 9)
        self.assertEqual(recording["not_recordable"], [])
        with open(os.path.join(WORK, "recorded.json"), "w") as out:
            json.dump(recording["scenario"], out)
        shutil.rmtree(os.path.join(WORK, "replayed"), ignore_errors=True)
        bench("run", "--scenario", "recorded.json", "--out", "replayed", "--every", "1", "--quiet", "--gauges", GAUGES)
        with open(os.path.join(WORK, "replayed", "report.json")) as report:
            replayed = json.load(report)
        last = replayed["samples"][-1]
        self.assertEqual(last["frame"], 8)
        for g, gauge in enumerate(state["gauges"]):
            live_values = [e["values"] for e in gauge["elements"]]
            self.assertEqual(live_values, [e["v"] for e in last["values"][g]], gauge["name"])
        self.assertEqual([(e["event"], e["gauge"], e["first_frame"]) for e in state["key_events"]],
                         [(e["event"], e["gauge"], e["first_frame"]) for e in replayed["key_events"]])

    def test_a_killed_gauge_is_driven_no_more_until_it_is_made_again(self):
        self.fresh()
        self.bench.post("cycle")
        state = self.bench.post("service", {"gauge": "ZEL2_VSI", "service": "kill"})
        self.assertTrue([p for p in state["live"]["places"] if p["name"] == "ZEL2_VSI"][0]["killed"])
        state = self.bench.post("cycle", {"count": 2})
        after_kill = [c for c in state["live"]["calls"] if c["frame"] >= 1]
        self.assertNotIn("ZEL2_VSI", [c["gauge"] for c in after_kill if c["service_name"] in ("update", "draw")])
        self.assertIn("ZEL2_AOA", [c["gauge"] for c in after_kill if c["service_name"] == "update"])
        state = self.bench.post("recreate", {"gauge": "ZEL2_VSI"})
        self.assertFalse([p for p in state["live"]["places"] if p["name"] == "ZEL2_VSI"][0]["killed"])
        state = self.bench.post("cycle")
        self.assertIn(("ZEL2_VSI", "update"), [(c["gauge"], c["service_name"]) for c in state["live"]["calls"][-28:]])

    def test_a_restart_begins_a_new_time_line_and_recordings_use_names(self):
        self.bench.post("restart", {"sound": "present"})
        self.bench.post("pause")
        state = self.bench.post("cycle", {"count": 3})
        self.assertTrue(state["live"]["sound_calls"])
        state = self.bench.post("restart")
        # Only the new panel's own start: the old panel's calls do not run on into the new time line.
        self.assertEqual({(c["frame"], c["service_name"]) for c in state["live"]["sound_calls"]}, {(0, "initialise")})
        self.assertEqual(state["live"]["recorded"], {"frames": 0, "values": 0, "named_writes": 0, "clicks": 0})
        self.bench.post("pause")
        self.bench.post("cycle")
        self.bench.post("set", {"variables": {"65": 1200, "99999": 1}})
        state = self.bench.post("cycle")
        self.assertEqual(state["live"]["recorded"]["frames"], 2)
        self.assertEqual(state["live"]["recorded"]["values"], 2)
        recording = json.loads(self.bench.request("GET", "/api/record")[1])
        self.assertEqual(recording["scenario"]["keyframes"][-1]["values"], {"vertical_speed": 1200, "99999": 1})
        ranges = {i["name"]: i["range"] for i in state["live"]["inputs"] if i["name"]}
        self.assertEqual(ranges["pressure_setting"], [28, 31])
        self.assertEqual(ranges["distance"], [-1, 250])

    def test_a_scenario_seeks_to_the_state_run_has_at_that_frame(self):
        scenario = {"rate": 18, "duration": 2, "keyframes": [
            {"time": 0, "values": {"65": 0, "349": 32767}}, {"time": 2, "values": {"65": 3000, "349": 20000}}],
            "clicks": [{"time": 0.5, "gauge": "ZEL2_RMI", "x": 44, "y": 266}]}
        with open(os.path.join(WORK, "short.json"), "w") as out:
            json.dump(scenario, out)
        shutil.rmtree(os.path.join(WORK, "short"), ignore_errors=True)
        bench("run", "--scenario", "short.json", "--out", "short", "--every", "1", "--quiet", "--gauges", GAUGES)
        with open(os.path.join(WORK, "short", "report.json")) as report:
            samples = json.load(report)["samples"]
        self.bench.post("scenario", {"scenario": scenario, "label": "short.json"})
        for frame in (20, 5, 36, 36, 0):
            state = self.bench.post("seek", {"frame": frame})
            self.assertEqual(state["live"]["frame"], frame)
            for g, gauge in enumerate(state["gauges"]):
                self.assertEqual([e["values"] for e in gauge["elements"]],
                                 [e["v"] for e in samples[frame]["values"][g]], "frame %d %s" % (frame, gauge["name"]))
        self.bench.post("unload")

    def test_refused_requests_say_why_and_change_nothing(self):
        self.fresh()
        self.bench.post("cycle")
        cases = [
            ("click", {"gauge": "ZEL2_Nothing", "x": 1, "y": 1}, "unknown gauge name 'ZEL2_Nothing'"),
            ("hover", {"gauge": "ZEL2_Nothing", "x": 1, "y": 1}, "unknown gauge name"),
            ("service", {"gauge": "ZEL2_Nothing", "service": 6}, "unknown gauge name"),
            ("recreate", {"gauge": "ZEL2_Nothing"}, "unknown gauge name"),
            ("set", {"variables": {"vertical speed": 1}}, "expected a host variable token"),
            ("set", {"variables": {"65": 1, "abc": 2}}, "/variables/abc"),
            ("set", {"variables": {"65": "fast"}}, "expected a number, or \"nan\""),
            ("set", {"variables": {"65": 1}, "named": {"nobody_has_this": 1}}, "no gauge has registered"),
            ("set", {"named": {"collextive": -1}}, "32-bit unsigned"),
            ("click", {"gauge": "ZEL2_VSI", "x": -1, "y": 3}, "outside ZEL2_VSI"),
            ("click", {"gauge": "ZEL2_VSI", "x": 3, "y": 248}, "outside ZEL2_VSI"),
            ("hover", {"gauge": "ZEL2_VSI", "x": 1.5, "y": 3}, "a gauge pixel"),
            ("cycle", {"count": 0}, "update-and-draw cycles"),
            ("cycle", {"cycles": 2}, "unknown key"),
            ("service", {"service": "fly"}, "expected a service id"),
            ("sound", {"presence": "loud"}, "\"absent\", \"present\" or \"appearing\""),
            ("seek", {"frame": 3}, "no scenario is loaded"),
            ("scenario", {"scenario": {"rate": -1}}, "/rate"),
            ("scenario", {"scenario": {"clicks": [{"time": 0, "gauge": "ZEL2_VSI", "x": 900, "y": 1}]}}, "pixel"),
            ("play", {"rate": 0}, "frames per second"),
        ]
        before = without_serial(self.bench.state())
        for operation, body, words in cases:
            with self.subTest(operation=operation, body=body):
                answer = self.bench.post(operation, body, expect=400)
                self.assertIn(words, answer["error"])
                self.assertEqual(without_serial(self.bench.state()), before)
        raw_cases = [
            ("/api/set", "{\"variables\": ", "expected JSON"),
            ("/api/set", "[1, 2]", "expected a JSON object"),
            ("/api/cycle", "[" * 100000 + "]" * 100000, "nested at most"),
        ]
        for path, raw, words in raw_cases:
            with self.subTest(path=path, raw=raw[:20]):
                status, payload = self.bench.request("POST", path, raw=raw)
                self.assertEqual(status, 400)
                self.assertIn(words, json.loads(payload)["error"])
                self.assertEqual(without_serial(self.bench.state()), before)
        self.assertEqual(self.bench.request("GET", "/api/nothing")[0], 404)
        self.assertEqual(self.bench.request("GET", "/api/cycle")[0], 405)
        self.assertEqual(self.bench.request("GET", "/api/picture/ZEL2_Nothing")[0], 400)
        self.assertEqual(self.bench.request("GET", "/api/frame?after=x")[0], 400)

    def test_a_port_in_use_is_a_one_line_error(self):
        command = LAUNCHER + [PROGRAM, "serve", "--port", str(self.bench.port), "--gauges", GAUGES]
        try:
            done = subprocess.run(command, cwd=WORK, capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            self.fail("a second workbench served on the port the first one holds")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
        self.assertIn("port %d" % self.bench.port, done.stderr)
        self.assertIn("in use", done.stderr)

    def test_the_page_and_its_scripts_come_from_the_program(self):
        for path, kind in (("/live/index.html", "text/html"), ("/live/live.js", "text/javascript"),
                           ("/uplot/uPlot.iife.min.js", "text/javascript")):
            connection = http.client.HTTPConnection("127.0.0.1", self.bench.port, timeout=60)
            connection.request("GET", path)
            response = connection.getresponse()
            response.read()
            self.assertEqual(response.status, 200, path)
            self.assertTrue(response.getheader("Content-Type").startswith(kind), path)
        self.assertEqual(self.bench.request("GET", "/live/nothing.js")[0], 404)

    def test_frames_carry_the_state_and_the_pictures_that_changed(self):
        self.fresh()
        state = self.bench.post("cycle")
        status, bundle = self.bench.request("GET", "/api/frame?after=0")
        self.assertEqual(status, 200)
        length = int.from_bytes(bundle[:4], "little")
        framed = json.loads(bundle[4:4 + length])
        self.assertEqual(len(framed["pictures"]), 14)
        images = bundle[4 + length:]
        for picture in framed["pictures"]:
            self.assertEqual(images[picture["offset"]:picture["offset"] + 8], b"\x89PNG\r\n\x1a\n")
        self.bench.post("set", {"variables": {"65": 2500}})
        self.bench.post("cycle")
        status, bundle = self.bench.request("GET", "/api/frame?after=%d" % framed["live"]["serial"])
        length = int.from_bytes(bundle[:4], "little")
        changed = json.loads(bundle[4:4 + length])["pictures"]
        names = [state["gauges"][p["gauge"]]["name"] for p in changed]
        self.assertIn("ZEL2_VSI", names)
        self.assertNotIn("ZEL2_Collective", names, "a gauge whose pixels did not change is not sent")


def closed_by_peer(connection):
    """Whether the workbench has ended this connection (read what it sent, if anything)."""
    connection.setblocking(False)
    try:
        while True:
            if connection.recv(65536) == b"":
                return True
    except BlockingIOError:
        return False
    except OSError:
        return True


class guard(paused_workbench_case):
    """What the workbench answers, and from whom: natively and under Wine."""

    def test_only_its_own_page_is_answered(self):
        ours = {"Host": "127.0.0.1:PORT"}
        json_from_us = dict(ours, **{"Content-Type": "application/json"})
        # What another page can send without our leave: simple requests,
        # navigations, pictures, and any request through a name of its own
        # that resolves to 127.0.0.1.
        refused = [
            ("GET", "/api/state", {"Host": "evil.example.com"}, None, "Host"),
            ("GET", "/api/state", {"Host": "evil.example.com:PORT"}, None, "Host"),
            ("GET", "/api/record", {"Host": "127.0.0.1.evil.example.com:PORT"}, None, "Host"),
            ("GET", "/api/picture/ZEL2_VSI", {"Host": "127.0.0.1:1"}, None, "Host"),
            ("GET", "/api/frame?after=0", {"Host": "localhost"}, None, "Host"),
            ("GET", "/live/index.html", {"Host": "evil.example.com:PORT"}, None, "Host"),
            ("GET", "/api/state", {}, None, "one Host header"),
            ("GET", "/api/state", {"Host": "\xff\xfe:PORT"}, None, 'Host "\\xFF\\xFE:'),
            ("GET", "/api/state", {"Host": "127.0.0.1:PORT", "Origin": "http://\x01\xff"}, None, 'Origin "http://\\x01'),
            ("POST", "/api/pause", dict(json_from_us, Host="evil.example.com:PORT"), "{}", "Host"),
            ("GET", "/api/picture/ZEL2_VSI", dict(ours, **{"Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "no-cors",
                                                          "Sec-Fetch-Dest": "image"}), None, "another page"),
            ("GET", "/api/state", dict(ours, **{"Sec-Fetch-Site": "same-site", "Sec-Fetch-Mode": "cors",
                                                "Origin": "http://127.0.0.1:1"}), None, "Origin"),
            ("GET", "/live/index.html", dict(ours, **{"Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "navigate",
                                                      "Sec-Fetch-Dest": "iframe"}), None, "another page"),
            ("POST", "/api/set", dict(ours, **{"Content-Type": "text/plain;charset=UTF-8"}),
             '{"variables": {"65": 1234}}', "Content-Type"),
            ("POST", "/api/set", dict(ours, **{"Content-Type": "text/plain", "Origin": "http://evil.example.com"}),
             '{"variables": {"65": 1234}}', "Origin"),
            ("POST", "/api/scenario", dict(ours, **{"Content-Type": "text/plain"}),
             '{"scenario": {"rate": 5, "duration": 1}, "label": "x", "y": "=1"}\r\n', "Content-Type"),
            ("POST", "/api/play", dict(ours, **{"Content-Type": "application/x-www-form-urlencoded"}),
             '{"rate":5}=', "Content-Type"),
            ("POST", "/api/cycle", dict(ours, **{"Content-Type": "multipart/form-data; boundary=x"}),
             '--x\r\n\r\n{}\r\n--x--', "Content-Type"),
            ("POST", "/api/cycle", ours, "{}", "got none"),
            ("POST", "/api/cycle", dict(ours, **{"Content-Type": "application/jsonp"}), "{}", "Content-Type"),
            ("POST", "/api/cycle", dict(json_from_us, Origin="null"), "{}", "Origin"),
            ("POST", "/api/cycle", dict(json_from_us, Origin="http://127.0.0.1:PORT.evil.example.com"), "{}", "Origin"),
            ("POST", "/api/cycle", dict(json_from_us, Origin="http://127.0.0.1:1"), "{}", "Origin"),
            ("POST", "/api/cycle", dict(json_from_us, **{"Sec-Fetch-Site": "cross-site"}), "{}", "another page"),
            ("OPTIONS", "/api/cycle", dict(ours, **{"Origin": "http://evil.example.com",
                                                    "Access-Control-Request-Method": "POST"}), None, "Origin"),
            ("POST", "/api/quit", dict(ours, **{"Content-Type": "text/plain"}), "{}", "Content-Type"),
            ("POST", "/api/quit", dict(json_from_us, Origin="http://evil.example.com"), "{}", "Origin"),
            ("POST", "/api/quit", ours, None, "got none"),
        ]
        before = self.bench.state()
        for method, path, headers, body, words in refused:
            with self.subTest(method=method, path=path, headers=headers):
                status, payload = self.bench.send(method, path, headers, body)
                self.assertEqual(status, 403, payload[:200])
                reason = json.loads(payload)["error"]
                self.assertIn(words, reason)
                self.assertNotIn("\n", reason)
                self.assertEqual(self.bench.state(), before, "a refused request changes nothing")
        self.assertIsNone(self.bench.process.poll(), "a refused quit leaves the workbench running")
        # The page itself, scripts, and a person following a link to the page.
        answered = [
            ("GET", "/api/state", {"Host": "localhost:PORT"}, None),
            ("GET", "/api/state", {"Host": "LocalHost:PORT", "Sec-Fetch-Site": "same-origin",
                                   "Origin": "http://localhost:PORT"}, None),
            ("GET", "/api/picture/ZEL2_VSI", dict(ours, **{"Sec-Fetch-Site": "same-origin"}), None),
            ("GET", "/live/index.html", dict(ours, **{"Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "navigate",
                                                      "Sec-Fetch-Dest": "document"}), None),
            ("GET", "/live/index.html", dict(ours, **{"Sec-Fetch-Site": "none"}), None),
            ("POST", "/api/pause", dict(ours, **{"Content-Type": "application/json; charset=utf-8",
                                                 "Origin": "http://127.0.0.1:PORT", "Sec-Fetch-Site": "same-origin"}),
             "{}"),
            ("POST", "/api/pause", json_from_us, ""),
        ]
        for method, path, headers, body in answered:
            with self.subTest(method=method, path=path, headers=headers):
                status, payload = self.bench.send(method, path, headers, body)
                self.assertEqual(status, 200, payload[:200])

    def test_the_head_of_a_request_is_bounded(self):
        def answer(headers):
            with socket.create_connection(("127.0.0.1", self.bench.port), timeout=60) as connection:
                head = b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % self.bench.port + headers + b"\r\n"
                try:
                    connection.sendall(head)
                    return connection.recv(12)
                except OSError:
                    return b""

        self.assertEqual(answer(b"".join(b"X-Filler-%d: %s\r\n" % (i, b"y" * 900) for i in range(60)))[:12],
                         b"HTTP/1.1 200", "a head of 55 KiB is answered")
        self.assertNotIn(b"200", answer(b"X-Flood: y\r\n" * 100000), "a head of 1.2 MB is not")
        self.assertEqual(self.bench.request("GET", "/api/state")[0], 200)

    def test_slow_senders_do_not_stop_the_others(self):
        # More connections than the workbench has workers, each sending its
        # request a byte every two seconds: others are answered meanwhile,
        # and each slow one is ended before it has sent its request.
        request = b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Slow: " % self.bench.port + b"s" * 100
        senders = [socket.create_connection(("127.0.0.1", self.bench.port)) for _ in range(70)]
        ended = set()
        stop = threading.Event()

        def trickle():
            for i in range(len(request)):
                for n, sender in enumerate(senders):
                    if n in ended:
                        continue
                    if closed_by_peer(sender):
                        ended.add(n)
                        continue
                    try:
                        sender.send(request[i:i + 1])
                    except OSError:
                        ended.add(n)
                if len(ended) == len(senders) or stop.wait(2):
                    return

        trickling = threading.Thread(target=trickle)
        trickling.start()
        try:
            time.sleep(1)
            status, _ = self.bench.request("GET", "/api/state")
            answered_while_trickling = trickling.is_alive()
            self.assertEqual(status, 200)
            self.assertTrue(answered_while_trickling, "a request waited for the slow senders to finish")
            trickling.join(timeout=60)
            self.assertEqual(len(ended), len(senders), "every slow sender was ended before its request arrived")
        finally:
            stop.set()
            trickling.join()
            for sender in senders:
                sender.close()


class bounds(paused_workbench_case):
    """Numbers, strings, rates, waits and long work kept within bounds (natively)."""

    def test_numbers_keys_and_strings_beyond_bounds_are_refused_with_their_path(self):
        scenario = {"rate": 5, "duration": 1}
        cases = [
            ("/api/cycle", '{"count": 1e400}', "/count: expected a number a 64-bit float can hold"),
            ("/api/set", '{"variables": {"65": -1e400}}', "/variables/65: expected a number a 64-bit float"),
            ("/api/scenario", '{"scenario": {"keyframes": [{"time": 0}, {"time": 1e999}]}}',
             "/scenario/keyframes/1/time: expected a number"),
            ("/api/cycle", '{"count": 1, "count": 2}', "/count: given twice"),
            ("/api/set", '{"variables": {"65": 1, "65": 2}}', "/variables/65: given twice"),
            ("/api/set", '{"variables": {"65": 1}, "named": {}, "variables": {}}', "/variables: given twice"),
            ("/api/scenario", json.dumps({"scenario": scenario, "label": "x" * 10_000_000}),
             "/label: expected a string of at most 4096 bytes"),
            ("/api/scenario", json.dumps({"scenario": scenario, "label": "x" * 1025}),
             "/label: expected a name of at most 1024 bytes"),
            ("/api/set", json.dumps({"named": {"n" * 4097: 1}}), "expected a key of at most 4096 bytes"),
            ("/api/set", json.dumps({"variables": {"65": "9" * 4097}}), "/variables/65: expected a string of at most"),
            ("/api/play", '{"rate": 0.001}', "/rate: expected frames per second from 0.1 to 1000"),
            ("/api/play", '{"rate": 1e-10}', "from 0.1 to 1000"),
            ("/api/play", '{"rate": 1e-400}', "from 0.1 to 1000"),
            ("/api/play", '{"rate": 0.0999}', "from 0.1 to 1000"),
            ("/api/play", '{"rate": 1000.001}', "from 0.1 to 1000"),
            ("/api/quit", '{"now": true}', "expected {}"),
        ]
        before = self.bench.state()
        for path, raw, words in cases:
            with self.subTest(path=path, raw=raw[:60]):
                status, payload = self.bench.request("POST", path, raw=raw)
                self.assertEqual(status, 400, payload[:300])
                self.assertIn(words, json.loads(payload)["error"])
                self.assertEqual(self.bench.state(), before)
        # Each bound's other side.
        state = self.bench.post("scenario", {"scenario": scenario, "label": "x" * 1024})
        self.assertEqual(state["live"]["scenario"]["label"], "x" * 1024)
        self.bench.post("unload")
        for rate in (0.1, 1000):
            self.assertEqual(self.bench.post("play", {"rate": rate})["live"]["rate"], rate)
            self.bench.post("pause")

    def frames_after(self, serial):
        status, bundle = self.bench.request("GET", "/api/frame?after=%d" % serial)
        self.assertEqual(status, 200)
        length = int.from_bytes(bundle[:4], "little")
        return json.loads(bundle[4:4 + length])

    def test_a_serial_never_given_answers_at_once_with_everything(self):
        for after in (2 ** 64 - 1, self.bench.state()["live"]["serial"] + 1000):
            with self.subTest(after=after):
                self.assertEqual(len(self.frames_after(after)["pictures"]), 14)
        self.assertEqual(self.bench.request("GET", "/api/frame?after=%d" % 2 ** 64)[0], 400)
        # A refusal quoting bytes that are not UTF-8 is still a refusal (it was a 500).
        status, payload = self.bench.request("GET", "/api/frame?after=%FF")
        self.assertEqual((status, json.loads(payload)["error"][:12]), (400, "?after=\\xFF:"))

    def test_a_faster_rate_after_a_slow_one_plays_at_once(self):
        # At the slowest rate a frame is ten seconds away; the faster rate
        # does not wait for it.
        self.bench.post("play", {"rate": 0.1})
        time.sleep(0.3)
        start = self.bench.post("play", {"rate": 18})
        started = time.monotonic()
        state = start
        while state["frames"] < start["frames"] + 9 and time.monotonic() - started < 8:
            state = self.frames_after(state["live"]["serial"])
        self.bench.post("pause")
        self.assertGreaterEqual(state["frames"], start["frames"] + 9, "frames at 18 a second came after the slow one")

    def test_a_long_seek_lets_others_in_and_gives_way_to_a_later_change(self):
        long_flight = {"rate": 1000, "duration": 999,
                       "keyframes": [{"time": 0, "values": {"65": 0}}, {"time": 999, "values": {"65": 3000}}]}
        self.bench.post("scenario", {"scenario": long_flight, "label": "long.json"})
        far = 990000
        answers = []
        seeking = threading.Thread(target=lambda: answers.append(self.bench.request("POST", "/api/seek",
                                                                                    {"frame": far})))
        seeking.start()
        seen = []
        try:
            while seeking.is_alive():
                frame = self.bench.state()["live"]["frame"]
                if 0 < frame < far:
                    seen.append(frame)
                    break
            self.assertTrue(seen, "no state was answered while the seek ran")
            state = self.bench.post("seek", {"frame": 3})
            seeking.join()
            self.assertEqual(state["live"]["frame"], 3)
            status, payload = answers[0]
            self.assertEqual(status, 409, payload[:300])
            self.assertIn("another request changed the panel", json.loads(payload)["error"])
            self.assertEqual(self.bench.state()["live"]["frame"], 3, "the later seek stands")
        finally:
            seeking.join()
            self.bench.post("unload")


    def test_many_cycles_let_others_in(self):
        # Enough cycles for about two seconds of this build (a sanitizer
        # build, or Wine, is many times slower than the native one).
        self.bench.post("pause")
        began = time.monotonic()
        self.bench.post("cycle", {"count": 1000})
        count = max(1000, min(100000, int(2000 / max(time.monotonic() - began, 1e-3))))
        start = self.bench.post("pause")["frames"]
        answers = []
        cycling = threading.Thread(target=lambda: answers.append(self.bench.request("POST", "/api/cycle",
                                                                                    {"count": count})))
        cycling.start()
        seen = []
        while cycling.is_alive() and not seen:
            frames = self.bench.state()["frames"]
            if start < frames < start + count:
                seen.append(frames)
        cycling.join()
        self.assertTrue(seen, "no state was answered while the %d cycles ran" % count)
        self.assertEqual(answers[0][0], 200)
        self.assertEqual(json.loads(answers[0][1])["frames"], start + count)


class ending(unittest.TestCase):
    """Ctrl+C, SIGTERM and quit end the workbench whatever it was doing, and
    a workbench removes the folders of earlier ones that died (natively)."""

    def ended(self, bench_, how):
        if how == "quit":
            bench_.post("quit")
        else:
            bench_.process.send_signal(how)
        try:
            out, err = bench_.process.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            bench_.process.kill()
            bench_.process.communicate()
            self.fail("the workbench went on after %s" % how)
        self.assertEqual(bench_.process.returncode, 0, err)
        self.assertIn("gauge-bench serve: stopped", out)

    def test_the_end_comes_at_once_at_a_slow_rate_and_in_a_long_seek(self):
        for how in (signal.SIGINT, signal.SIGTERM, "quit"):
            with self.subTest(how=how, during="slow play"):
                bench_ = workbench()
                bench_.post("play", {"rate": 0.1})
                time.sleep(0.3)
                self.ended(bench_, how)
        with self.subTest(during="long seek"):
            bench_ = workbench()
            bench_.post("scenario", {"scenario": {"rate": 1000, "duration": 999}})
            seeking = threading.Thread(target=lambda: bench_.request("POST", "/api/seek", {"frame": 990000}))
            seeking.start()
            time.sleep(0.5)
            self.ended(bench_, signal.SIGTERM)
            seeking.join()

    def test_the_folders_of_workbenches_that_died_are_removed_and_nothing_else(self):
        temporary = tempfile.mkdtemp(dir=WORK)
        env = dict(os.environ, TMPDIR=temporary)
        owner = "made by gauge-bench serve, process %d (linux)\n"

        def folder(name, files):
            path = os.path.join(temporary, name)
            os.mkdir(path)
            for file, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(path, file)), exist_ok=True)
                with open(os.path.join(path, file), "w") as out:
                    out.write(text)
            return path

        died = workbench(env=env)
        (left,) = os.listdir(temporary)
        died.process.kill()
        died.process.communicate()
        dead = died.process.pid
        self.assertTrue(os.path.isdir(os.path.join(temporary, left)), "a killed workbench leaves its folder")
        kept = [
            folder("gauge-bench-live-%d-1" % os.getpid(), {"gauge-bench-owner.txt": owner % os.getpid()}),
            folder("gauge-bench-live-%d-2" % dead, {}),
            folder("gauge-bench-live-%d-3" % dead, {"gauge-bench-owner.txt": owner % dead, "notes.txt": "mine"}),
            folder("gauge-bench-live-%d-4" % dead, {"gauge-bench-owner.txt": owner % (dead + 1)}),
            folder("gauge-bench-live-%d-5x" % dead, {"gauge-bench-owner.txt": owner % dead}),
            folder("gauge-bench-live-%d-7" % dead, {"gauge-bench-owner.txt": owner % dead, "modules/notes.txt": "mine"}),
            folder("gauge-bench-live-%d-8" % dead, {"gauge-bench-owner.txt": owner % dead, "modules/1/A.gau": "a",
                                                    "modules/1/mine.txt": "mine"}),
            folder("elsewhere", {"gauge-bench-owner.txt": owner % dead}),
        ]
        os.symlink(kept[-1], os.path.join(temporary, "gauge-bench-live-%d-6" % dead))
        kept.append(os.path.join(temporary, "gauge-bench-live-%d-6" % dead))
        os.mkdir(os.path.join(kept[0], "inside"))
        later = workbench(env=env)
        try:
            self.assertFalse(os.path.exists(os.path.join(temporary, left)), "the dead workbench's folder is removed")
            for path in kept:
                self.assertTrue(os.path.exists(path), path)
            self.assertTrue(os.path.exists(os.path.join(kept[-2], "gauge-bench-owner.txt")))
            self.assertTrue(os.path.exists(os.path.join(kept[2], "notes.txt")))
            self.assertTrue(os.path.exists(os.path.join(kept[5], "modules", "notes.txt")))
            self.assertTrue(os.path.exists(os.path.join(kept[6], "modules", "1", "mine.txt")))
        finally:
            code, out, err = later.quit()
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(temporary)), sorted(os.path.basename(p) for p in kept),
                         "the later workbench removed its own folder and nothing else")
        shutil.rmtree(temporary)


class waiting(unittest.TestCase):
    """Requests waiting for a frame, many at once: under Wine as well as natively."""

    def test_a_change_reaches_every_request_waiting_for_it(self):
        # More requests waiting at once, each on a connection of its own,
        # than the workbench had workers for: those it could not take in
        # waited behind the others, and so did the change, until the
        # waiting ones gave up and answered the frame they already had.
        bench_ = workbench()
        try:
            seen = bench_.post("pause")["live"]["serial"]
            answers = [None] * 40
            sent = threading.Barrier(len(answers) + 1)

            def wait_for_frame(i):
                connection = http.client.HTTPConnection("127.0.0.1", bench_.port, timeout=120)
                connection.request("GET", "/api/frame?after=%d" % seen)
                sent.wait()
                bundle = connection.getresponse().read()
                connection.close()
                length = int.from_bytes(bundle[:4], "little")
                answers[i] = json.loads(bundle[4:4 + length])["live"]["serial"]

            threads = [threading.Thread(target=wait_for_frame, args=(i,)) for i in range(len(answers))]
            for thread in threads:
                thread.start()
            sent.wait()
            changed = bench_.post("set", {"variables": {"65": 1500}})["live"]["serial"]
            for thread in threads:
                thread.join()
            self.assertGreater(changed, seen)
            self.assertEqual([a for a in answers if a is None or a <= seen], [],
                             "every waiting request answers with the state the change made")
        finally:
            code, out, err = bench_.quit()
        self.assertEqual(code, 0, err)


if __name__ == "__main__":
    loader = unittest.TestLoader()
    suite = loader.loadTestsFromTestCase(smoke if SMOKE else protocol)
    for case in (guard, waiting) if SMOKE else (answers, guard, bounds, ending, waiting):
        suite.addTests(loader.loadTestsFromTestCase(case))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
