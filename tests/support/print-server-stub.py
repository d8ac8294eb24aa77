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
       print-server-stub.py hold-answer SOCKET SECONDS
         passes each connection through to the Unix socket SOCKET, whole requests included, but
         holds back the answer to a Print-Job request (the page has reached the scheduler) for
         SECONDS after the request's head came ("never": for good); prints its port, then "held"
         for every answer it holds back
       print-server-stub.py endless SOCKET PASS PATTERN
         passes the first PASS connections through to the Unix socket SOCKET, then answers every
         request on a later connection with "HTTP/1.1 200 OK" and a body, or a head, that never
         ends, as fast as the client reads it; prints its port, then "passed" for each
         connection passed through and "endless" for each endless answer. PATTERN:
           values      an IPP answer to the request whose one attribute has ever more values
           attributes  an IPP answer to the request with ever more attributes
           bytes       random bytes
           headers     ever more header lines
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


def ipp_operation(data):
    """The IPP operation of a request whose head and first 8 body bytes are in `data`, or None."""
    end = data.find(b"\r\n\r\n")
    if end < 0 or len(data) < end + 4 + 8:
        return None
    return int.from_bytes(data[end + 6:end + 8], "big")


PRINT_JOB = 0x0002


def relay_holding_answer(client, path, seconds):
    """Relays `client` to the socket `path`; the answer to a Print-Job waits `seconds` (None:
    for good) after its request's head came."""
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    upstream.connect(path)
    request = b""
    operation = None
    release = None  # when the held answer goes on; float("inf") holds it for good
    held = b""
    try:
        while True:
            timeout = None
            if release is not None and held and release != float("inf"):
                timeout = max(0.0, release - time.monotonic())
            readable, _, _ = select.select([client, upstream], [], [], timeout)
            if release is not None and held and time.monotonic() >= release:
                client.sendall(held)
                held = b""
            for end in readable:
                data = end.recv(65536)
                if not data:
                    return
                if end is client:
                    if operation is None:
                        request += data
                        operation = ipp_operation(request)
                        if operation == PRINT_JOB:
                            print("held", flush=True)
                            release = (float("inf") if seconds is None
                                       else time.monotonic() + seconds)
                    upstream.sendall(data)
                elif operation == PRINT_JOB and (release == float("inf")
                                                 or time.monotonic() < release):
                    held += data
                else:
                    client.sendall(held + data)
                    held = b""
    except OSError:
        pass
    finally:
        client.close()
        upstream.close()


def endless_answer(pattern, head):
    """The start of an endless answer to the request whose IPP head is `head`, and a function
    giving each next piece."""
    if pattern == "headers":
        return (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n",
                lambda: b"Content-Language: en\r\n" * 2048)
    start = (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
             b"Content-Length: 1000000000000\r\n\r\n")
    if pattern == "bytes":
        noise = random.Random(41)
        return start, lambda: noise.randbytes(65536)
    # IPP 2.0, successful-ok, the request's id, the operation group and its charset.
    ipp = (b"\x02\x00\x00\x00" + head[4:8] + b"\x01"
           b"\x47\x00\x12attributes-charset\x00\x05utf-8")
    if pattern == "values":
        # A keyword attribute, then its additional values (a value with an empty name).
        ipp += b"\x44\x00\x01k\x00\x01v"
        return start + ipp, lambda: b"\x44\x00\x00\x00\x01v" * 8192
    if pattern == "attributes":
        count = iter(range(1 << 62))
        return start + ipp, lambda: b"".join(
            b"\x44\x00\x08" + b"%08x" % next(count) + b"\x00\x01v" for _ in range(2048))
    raise ValueError("unknown pattern " + pattern)


def serve_endless(client, pattern):
    try:
        while True:
            head = read_request(client)
            start, more = endless_answer(pattern, head)
            print("endless", flush=True)
            client.sendall(start)
            while True:
                client.sendall(more())
    except OSError:
        pass
    finally:
        client.close()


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
    elif mode == "hold-answer":
        path, seconds = sys.argv[2], sys.argv[3]
        seconds = None if seconds == "never" else float(seconds)
        while True:
            client, _ = server.accept()
            threading.Thread(target=relay_holding_answer, args=(client, path, seconds),
                             daemon=True).start()
    elif mode == "endless":
        path, passed, pattern = sys.argv[2], int(sys.argv[3]), sys.argv[4]
        endless_answer(pattern, b"\0" * 8)  # an unknown pattern stops here
        while True:
            client, _ = server.accept()
            if passed > 0:
                passed -= 1
                print("passed", flush=True)
                threading.Thread(target=relay, args=(client, path, "/nonexistent/hold"),
                                 daemon=True).start()
            else:
                threading.Thread(target=serve_endless, args=(client, pattern),
                                 daemon=True).start()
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
