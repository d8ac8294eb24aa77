#!/usr/bin/env python3
"""Stand-ins for a print server on a TCP port of 127.0.0.1, for the printing tests.

Usage: print-server-stub.py free-port
         prints a port that nothing listens on (it was free a moment ago)
       print-server-stub.py silent
         takes connections and never answers; prints its port, then runs until it is stopped
       print-server-stub.py gate SOCKET HOLD-FILE PASS
         passes each connection through to the Unix socket SOCKET, but, after the first PASS
         connections, while HOLD-FILE exists holds what the client sends; prints its port, then
         "held" once for every connection it holds, and runs until it is stopped
"""
import os
import select
import signal
import socket
import sys
import threading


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


def main():
    mode = sys.argv[1]
    if mode == "free-port":
        probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        probe.bind(("127.0.0.1", 0))
        print(probe.getsockname()[1])
        probe.close()
        return
    server = listener()
    if mode == "silent":
        # The kernel completes the connections in the backlog; nobody ever reads them.
        signal.pause()
    elif mode == "gate":
        path, hold, passed = sys.argv[2], sys.argv[3], int(sys.argv[4])
        while True:
            client, _ = server.accept()
            # A connection let through is held by no file.
            held_by = hold if passed <= 0 else "/nonexistent/" + hold
            passed -= 1
            threading.Thread(target=relay, args=(client, path, held_by), daemon=True).start()
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
