"""What the bench's test scripts share: a gauge-bench serve on a free port of
127.0.0.1, driven through its protocol, and a reader of the PNGs the bench
writes. The scripts run by path, so this folder is on their sys.path."""
import http.client
import json
import os
import re
import struct
import subprocess
import zlib


class workbench:
    """One gauge-bench serve, started by `command` (its --port 0 included) in
    `work`; the lines it printed up to its address line are in `output`."""

    def __init__(self, command, work, env=None, timeout=120):
        os.makedirs(work, exist_ok=True)
        self.timeout = timeout
        self.process = subprocess.Popen(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        encoding="utf-8", errors="replace", env=env)
        self.output = ""
        match = None
        while not match:
            line = self.process.stdout.readline()
            if not line:
                break
            self.output += line
            match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            raise AssertionError("no address line: %r\n%s" % (self.output, self.process.stderr.read()))
        self.port = int(match.group(1))
        self.address = match.group(0)

    def request(self, method, path, body=None, raw=None, content_type="application/json"):
        """(status, payload bytes); a POST without a body sends {}."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.timeout)
        data = raw if raw is not None else (json.dumps(body) if body is not None else "{}" if method == "POST" else None)
        headers = {"Content-Type": content_type} if data is not None else {}
        connection.request(method, path, body=data, headers=headers)
        response = connection.getresponse()
        payload = response.read()
        connection.close()
        return response.status, payload

    def send(self, method, path, headers, body=None):
        """A request with exactly these headers (Host included), as a hostile page or script sends it."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.timeout)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        for name, value in headers.items():
            connection.putheader(name, value.replace("PORT", str(self.port)))
        data = body.encode() if isinstance(body, str) else body
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        payload = response.read()
        connection.close()
        return response.status, payload

    def post(self, operation, body=None, expect=200):
        """The answer of an operation that must answer `expect`."""
        status, payload = self.request("POST", "/api/" + operation, body)
        if status != expect:
            raise AssertionError("%s %r answered %d, expected %d: %s" % (operation, body, status, expect,
                                                                      payload[:500]))
        return json.loads(payload)

    def answer(self, operation, body=None, content_type="application/json"):
        """(status, JSON answer) of an operation, whatever its status."""
        status, payload = self.request("POST", "/api/" + operation, body, content_type=content_type)
        return status, json.loads(payload or b"{}")

    def state(self):
        status, payload = self.request("GET", "/api/state")
        assert status == 200, payload
        return json.loads(payload)

    def quit(self):
        """(exit code, the rest of its stdout, its stderr) once it has quit."""
        self.post("quit")
        out, err = self.process.communicate(timeout=120)
        return self.process.returncode, out, err


def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG."""
    with open(path, "rb") as png:
        data = png.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][0][:10])
    assert (depth, colour) == (8, 6), "expected 8-bit RGBA in %s" % path
    raw = zlib.decompress(b"".join(chunks[b"IDAT"]))
    stride, rows, previous = width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, rows
