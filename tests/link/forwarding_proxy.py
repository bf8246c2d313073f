#!/usr/bin/env python3
"""A small HTTP proxy for the release checker's tests.

Usage: forwarding_proxy.py CONFIG PORTFILE LOGFILE

Listens on 127.0.0.1 on a free port, writes the port number to PORTFILE and serves proxy requests: a request in
absolute form ("GET http://host:port/path") is sent on to the host and its answer relayed back; a CONNECT opens a
tunnel to the host and relays bytes both ways. CONFIG is a JSON object:
  hosts     {name: address}: where each host name leads; a name missing here, like any name the proxy cannot
            find itself, gets 502 Bad Gateway, as a proxy answers for a host it cannot reach
  refuse    answer every request with 403 Forbidden and forward nothing
Every request is appended to LOGFILE as one JSON line with its method, its target (the absolute address, or
host:port of a CONNECT) and its headers. The bytes the client sends into each tunnel are appended to
LOGFILE.tunnel, so a test can check what a tunnel carried in the clear. The proxy ends when the process that
started it ends.
"""
import json
import os
import socket
import sys
import threading
import time
from urllib.parse import urlsplit

config_path, port_path, log_path = sys.argv[1], sys.argv[2], sys.argv[3]
log_lock = threading.Lock()


def load_config():
    with open(config_path, encoding="utf-8") as f:
        return json.load(f)


def log(entry):
    with log_lock, open(log_path, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None, b""
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    return head.decode("iso-8859-1"), rest


def answer(conn, status, reason):
    conn.sendall(("HTTP/1.1 %d %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" % (status, reason)).encode())


def address_of(host):
    return load_config().get("hosts", {}).get(host.lower())


def relay(source, target, record=None):
    try:
        while True:
            chunk = source.recv(65536)
            if not chunk:
                break
            if record is not None:
                with log_lock, open(log_path + ".tunnel", "ab") as f:
                    f.write(chunk)
            target.sendall(chunk)
    except OSError:
        pass
    finally:
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(conn):
    try:
        head, rest = read_head(conn)
        if head is None:
            return
        lines = head.split("\r\n")
        method, target, _ = lines[0].split(" ", 2)
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip()] = value.strip()
        log({"method": method, "target": target, "headers": headers})

        if load_config().get("refuse"):
            answer(conn, 403, "Forbidden")
            return

        if method == "CONNECT":
            host, _, port = target.rpartition(":")
            address = address_of(host)
            if address is None:
                answer(conn, 502, "Bad Gateway")
                return
            upstream = socket.create_connection((address, int(port)))
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if rest:
                with log_lock, open(log_path + ".tunnel", "ab") as f:
                    f.write(rest)
                upstream.sendall(rest)
            back = threading.Thread(target=relay, args=(upstream, conn), daemon=True)
            back.start()
            relay(conn, upstream, record=True)
            back.join()
            upstream.close()
            return

        parts = urlsplit(target)
        address = address_of(parts.hostname or "")
        if parts.scheme != "http" or address is None:
            answer(conn, 502, "Bad Gateway")
            return
        upstream = socket.create_connection((address, parts.port or 80))
        path = parts.path or "/"
        if parts.query:
            path += "?" + parts.query
        forwarded = ["%s %s HTTP/1.1" % (method, path)]
        for name, value in headers.items():
            if not name.lower().startswith("proxy-") and name.lower() != "connection":
                forwarded.append("%s: %s" % (name, value))
        forwarded.append("Connection: close")
        upstream.sendall(("\r\n".join(forwarded) + "\r\n\r\n").encode("iso-8859-1") + rest)
        relay(upstream, conn)
        upstream.close()
    except OSError:
        pass
    finally:
        conn.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)

with open(port_path + ".tmp", "w", encoding="utf-8") as f:
    f.write(str(listener.getsockname()[1]))

os.replace(port_path + ".tmp", port_path)


def leave_with_parent(parent):
    # The test that started the proxy may die without stopping it; the proxy then goes too.
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=leave_with_parent, args=(os.getppid(),), daemon=True).start()

while True:
    client, _ = listener.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
