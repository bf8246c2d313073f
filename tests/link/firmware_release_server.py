#!/usr/bin/env python3
"""A small release server for the release checker's tests.

Usage: firmware_release_server.py CONFIG PORTFILE LOGFILE [ADDRESS [PORT]]

Listens on ADDRESS (127.0.0.1) on PORT (a free one), writes the port number to PORTFILE, and answers GET requests
from the routes in CONFIG (a JSON object {"routes": {path: route}}, the path without its query). A route may give:
  status          HTTP status (200)
  body            text of the body; "{base}" becomes http://ADDRESS:PORT, "{otherbase}" http://localhost:PORT
  bodySize        instead of body: this many bytes counting 0, 1, 2, ... modulo 256
  endless         instead of body: bytes without end, until the client stops reading (no Content-Length)
  omitLength      send no Content-Length: the body ends when the connection closes
  headers         extra response headers (values get the same replacements as body)
  headersFirst    send the route's headers straight after the status line, before the server's own
  declaredLength  Content-Length to announce instead of the real one (a larger value gives a truncated body)
  chunkSize, chunkDelayMs   send the body in chunks with a pause before each
  stallAfterBytes, stallMs  send this many bytes, then go quiet for this long before the rest
  stallUntilFile  with stallAfterBytes: go quiet until this file exists (stallMs at most), not for stallMs
Unknown paths answer 404. CONFIG is read again for every request, so a test can change the answers. The server ends when the process that started it ends. Every request is appended to LOGFILE as one JSON line with its method, its full
path including the query, and its headers. Every connection, whatever comes over it, adds a line to
LOGFILE.connections.
"""
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

config_path, port_path, log_path = sys.argv[1], sys.argv[2], sys.argv[3]
address = sys.argv[4] if len(sys.argv) > 4 else "127.0.0.1"
wanted_port = int(sys.argv[5]) if len(sys.argv) > 5 else 0

def load_routes():
    with open(config_path, encoding="utf-8") as f:
        return json.load(f).get("routes", {})


def counting_bytes(size):
    return (bytes(range(256)) * (size // 256 + 1))[:size]


log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        with log_lock, open(log_path + ".connections", "a", encoding="utf-8") as log:
            log.write("connection\n")

    def substitute(self, text):
        port = self.server.server_address[1]
        return (text.replace("{base}", "http://%s:%d" % (address, port))
                    .replace("{otherbase}", "http://localhost:%d" % port))

    def do_GET(self):
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps({"method": "GET", "path": self.path,
                                  "headers": {k: v for k, v in self.headers.items()}}) + "\n")

        route = load_routes().get(self.path.split("?", 1)[0])

        if route is None:
            route = {"status": 404, "body": "{\"message\": \"not found\"}"}

        if route.get("endless"):
            self.send_endless(route)
            return

        if "bodySize" in route:
            body = counting_bytes(route["bodySize"])
        else:
            body = self.substitute(route.get("body", "")).encode("utf-8")

        if route.get("headersFirst"):
            self.send_response_only(route.get("status", 200))
        else:
            self.send_response(route.get("status", 200))

        for key, value in route.get("headers", {}).items():
            self.send_header(key, self.substitute(value))

        if route.get("headersFirst"):
            self.send_header("Server", self.version_string())
            self.send_header("Date", self.date_time_string())

        if not route.get("omitLength"):
            self.send_header("Content-Length", str(route.get("declaredLength", len(body))))

        self.send_header("Connection", "close")
        self.end_headers()

        try:
            stall_after = route.get("stallAfterBytes")

            if stall_after is not None:
                self.wfile.write(body[:stall_after])
                self.wfile.flush()
                if "stallUntilFile" in route:
                    until = time.monotonic() + route.get("stallMs", 0) / 1000.0
                    while not os.path.exists(route["stallUntilFile"]) and time.monotonic() < until:
                        time.sleep(0.01)
                else:
                    time.sleep(route.get("stallMs", 0) / 1000.0)
                body = body[stall_after:]

            chunk = route.get("chunkSize", 0) or len(body) or 1

            for start in range(0, len(body), chunk):
                time.sleep(route.get("chunkDelayMs", 0) / 1000.0)
                self.wfile.write(body[start:start + chunk])
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass

        self.close_connection = True

    def send_endless(self, route):
        self.send_response(route.get("status", 200))
        self.send_header("Connection", "close")
        self.end_headers()
        chunk = counting_bytes(65536)

        try:
            while True:
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass

        self.close_connection = True


server = ThreadingHTTPServer((address, wanted_port), Handler)
server.daemon_threads = True

with open(port_path + ".tmp", "w", encoding="utf-8") as f:
    f.write(str(server.server_address[1]))

os.replace(port_path + ".tmp", port_path)


def leave_with_parent(parent):
    # The test that started the server may die without stopping it; the server then goes too.
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=leave_with_parent, args=(os.getppid(),), daemon=True).start()
server.serve_forever()
