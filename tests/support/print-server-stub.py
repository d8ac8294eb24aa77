#!/usr/bin/env python3
"""Stand-ins for a print server on a TCP port of 127.0.0.1, for the printing tests.

Usage: print-server-stub.py free-port
         prints a port that nothing listens on (it was free a moment ago)
       print-server-stub.py BEHAVIOUR
         serves every connection as BEHAVIOUR says; prints its port, then runs until it is stopped:
           silent        takes connections and never answers
           slow          answers a request with a valid IPP status that never ends, one byte a
                         second ("HTTP/1.1 200 OK", Content-Type application/ipp, Content-Length
                         100000)
           slow-headers  sends the status line, then one byte a second of a header line that
                         never ends
           noise         answers as "slow" does, but the body is random bytes, one a second
           banner        answers at once with a line that is not HTTP, and stays connected
           web-page      answers at once with an HTML page
       print-server-stub.py gate SOCKET HOLD-FILE PASS
         passes each connection through to the Unix socket SOCKET, but, after the first PASS
         connections, while HOLD-FILE exists holds what the client sends; prints its port, then
         "held" once for every connection it holds, and runs until it is stopped
"""
import os
import random
import select
import signal
import socket
import sys
import threading
import time

IPP_HEADERS = (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
               b"Content-Length: 100000\r\n\r\n")


def listener():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)
    return server


def relay(client, path, hold):
    held = False
    # A held connection is not read: the client's request waits, unanswered, in the socket.
    while os.path.exists(hold):
        if not held:
            print("held", flush=True)
            held = True
        select.select([], [], [], 0.05)
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    upstream.connect(path)
    ends = [client, upstream]
    try:
        while True:
            readable, _, _ = select.select(ends, [], [])
            for end in readable:
                data = end.recv(65536)
                if not data:
                    return
                (upstream if end is client else client).sendall(data)
    except OSError:
        pass
    finally:
        client.close()
        upstream.close()


def read_request(client):
    """The request's HTTP head and the first 8 bytes of its IPP body (version, operation, id)."""
    data = b""
    while b"\r\n\r\n" not in data or len(data) < data.index(b"\r\n\r\n") + 4 + 8:
        chunk = client.recv(65536)
        if not chunk:
            raise OSError("the client went away")
        data += chunk
    body = data.index(b"\r\n\r\n") + 4
    return data[body:body + 8]


def trickle(client, data):
    for byte in data:
        client.sendall(bytes([byte]))
        time.sleep(1)


def serve(client, behaviour):
    try:
        if behaviour == "banner":
            client.sendall(b"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n")
            threading.Event().wait()
        head = read_request(client)
        if behaviour == "web-page":
            page = b"<html><body>It works!</body></html>\n"
            client.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                           + str(len(page)).encode() + b"\r\n\r\n" + page)
            threading.Event().wait()
        if behaviour == "slow-headers":
            client.sendall(b"HTTP/1.1 200 OK\r\nX-Padding: ")
            trickle(client, b"a" * 100000)
        client.sendall(IPP_HEADERS)
        if behaviour == "slow":
            # IPP 2.0, successful-ok, the request's id, then an attribute group whose first
            # value is announced as 32000 bytes long.
            status = b"\x02\x00\x00\x00" + head[4:8]
            attribute = b"\x01\x47\x00\x12attributes-charset\x7d\x00"
            trickle(client, status + attribute + b"u" * 32000)
        elif behaviour == "noise":
            trickle(client, random.Random(33).randbytes(100000))
    except OSError:
        pass
    finally:
        client.close()


def main():
    mode = sys.argv[1]
    if mode == "free-port":
        probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        probe.bind(("127.0.0.1", 0))
        print(probe.getsockname()[1])
        probe.close()
        return
    server = listener()
    if mode == "gate":
        path, hold, passed = sys.argv[2], sys.argv[3], int(sys.argv[4])
        while True:
            client, _ = server.accept()
            # A connection let through is held by no file.
            held_by = hold if passed <= 0 else "/nonexistent/" + hold
            passed -= 1
            threading.Thread(target=relay, args=(client, path, held_by), daemon=True).start()
    elif mode == "silent":
        # The kernel completes the connections in the backlog; nobody ever reads them.
        signal.pause()
    elif mode in ("slow", "slow-headers", "noise", "banner", "web-page"):
        while True:
            client, _ = server.accept()
            threading.Thread(target=serve, args=(client, mode), daemon=True).start()
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
