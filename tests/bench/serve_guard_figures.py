"""Figures of the live workbench under hostile load (prints, asserts nothing):
how soon it ends after SIGTERM (idle, at the slowest rate, in a long seek),
how soon a request is answered with 70 slow senders connected, and how soon
during a long seek. Medians of five runs, with their spread.

usage: serve_guard_figures.py GAUGES_DIR PROGRAM [LAUNCHER]
"""
import http.client
import json
import re
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

GAUGES, PROGRAM = sys.argv[1:3]
LAUNCHER = sys.argv[3:4]
RUNS = 5
LONG = {"rate": 1000, "duration": 999}


def start():
    process = subprocess.Popen(LAUNCHER + [PROGRAM, "serve", "--port", "0", "--gauges", GAUGES],
                               cwd=tempfile.gettempdir(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = int(re.search(r":(\d+)/", process.stdout.readline()).group(1))
    return process, port


def call(port, method, path, body=None, timeout=120):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    headers = {"Content-Type": "application/json"} if method == "POST" else {}
    connection.request(method, path, body=json.dumps(body) if body is not None else None, headers=headers)
    response = connection.getresponse()
    payload = response.read()
    connection.close()
    return response.status, payload


def seek_in_background(port):
    call(port, "POST", "/api/scenario", {"scenario": LONG})
    thread = threading.Thread(target=lambda: call(port, "POST", "/api/seek", {"frame": 990000}))
    thread.start()
    time.sleep(0.5)
    return thread


def shown(label, samples, unit="ms"):
    values = sorted(samples)
    print("%-58s median %7.1f %s  (%.1f to %.1f, %d runs)" % (label, statistics.median(values), unit, values[0],
                                                              values[-1], len(values)))


def end_after_sigterm(prepare):
    samples = []
    for _ in range(RUNS):
        process, port = start()
        thread = prepare(port)
        sent = time.monotonic()
        process.send_signal(signal.SIGTERM)
        process.communicate(timeout=120)
        samples.append((time.monotonic() - sent) * 1000)
        if thread:
            thread.join()
    return samples


def answer_with_slow_senders(count):
    samples = []
    process, port = start()
    for _ in range(RUNS):
        senders = [socket.create_connection(("127.0.0.1", port)) for _ in range(count)]
        for sender in senders:
            sender.send(b"G")
        time.sleep(0.2)
        asked = time.monotonic()
        call(port, "GET", "/api/state")
        samples.append((time.monotonic() - asked) * 1000)
        for sender in senders:
            sender.close()
        time.sleep(1.5)
    call(port, "POST", "/api/quit", {})
    process.communicate(timeout=120)
    return samples


def answer_during_seek():
    samples = []
    for _ in range(RUNS):
        process, port = start()
        thread = seek_in_background(port)
        asked = time.monotonic()
        call(port, "GET", "/api/state")
        samples.append((time.monotonic() - asked) * 1000)
        call(port, "POST", "/api/pause", {})  # ends the seek where it stands
        thread.join()
        call(port, "POST", "/api/quit", {})
        process.communicate(timeout=120)
    return samples


def paused(port):
    call(port, "POST", "/api/pause", {})


def slow(port):
    call(port, "POST", "/api/play", {"rate": 0.1})
    time.sleep(0.3)


shown("end after SIGTERM, paused", end_after_sigterm(paused))
shown("end after SIGTERM, playing at 0.1 frames a second", end_after_sigterm(slow))
shown("end after SIGTERM, in a seek of 990,000 frames", end_after_sigterm(seek_in_background))
shown("GET /api/state, no slow senders", answer_with_slow_senders(0))
shown("GET /api/state, 70 connections that sent one byte", answer_with_slow_senders(70))
shown("GET /api/state during a seek of 990,000 frames", answer_during_seek())
