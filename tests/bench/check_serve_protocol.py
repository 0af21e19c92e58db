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
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest

arguments = [a for a in sys.argv[1:] if a != "--smoke"]
SMOKE = "--smoke" in sys.argv
WORK, GAUGES, SOUND, PROGRAM = arguments[:4]
LAUNCHER = arguments[4:5]


class workbench:
    """One gauge-bench serve on a free port of 127.0.0.1."""

    def __init__(self, *extra):
        os.makedirs(WORK, exist_ok=True)
        command = LAUNCHER + [PROGRAM, "serve", "--port", "0", "--gauges", GAUGES] + list(extra)
        self.process = subprocess.Popen(command, cwd=WORK, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            raise AssertionError("no address line: %r\n%s" % (line, self.process.stderr.read()))
        self.port = int(match.group(1))

    def request(self, method, path, body=None, raw=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        data = raw if raw is not None else (json.dumps(body) if body is not None else "{}" if method == "POST" else None)
        headers = {"Content-Type": "application/json"} if data is not None else {}
        connection.request(method, path, body=data, headers=headers)
        response = connection.getresponse()
        payload = response.read()
        connection.close()
        return response.status, payload

    def post(self, operation, body=None, expect=200):
        status, payload = self.request("POST", "/api/" + operation, body)
        answer = json.loads(payload)
        if status != expect:
            raise AssertionError("%s %r answered %d: %s" % (operation, body, status, answer))
        return answer

    def state(self):
        status, payload = self.request("GET", "/api/state")
        assert status == 200, payload
        return json.loads(payload)

    def quit(self):
        self.post("quit")
        out, err = self.process.communicate(timeout=120)
        return self.process.returncode, out, err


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


class protocol(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # render and click find the sound library where the modules look for it.
        os.makedirs(WORK, exist_ok=True)
        if not LAUNCHER:
            shutil.copy(SOUND, os.path.join(WORK, os.path.basename(SOUND)))
        cls.bench = workbench()
        cls.bench.post("pause")

    @classmethod
    def tearDownClass(cls):
        code, out, err = cls.bench.quit()
        assert code == 0, err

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
    suite = unittest.TestLoader().loadTestsFromTestCase(smoke if SMOKE else protocol)
    suite.addTests(unittest.TestLoader().loadTestsFromTestCase(waiting))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
