#!/usr/bin/env python3
# A time-stamp authority for the release's tests, on 127.0.0.1: answers each RFC 3161 query
# (an application/timestamp-query POST) with `openssl ts -reply`, or, to test the release's
# refusals, with an HTTP error or with bytes that are no time stamp.
# Usage: tsa_server.py MODE PORT_FILE TSA_CONFIG PASSWORD_FILE
#   MODE           stamps | error | garbage
#   PORT_FILE      where the port it listens on is written once it listens
#   TSA_CONFIG     the `openssl ts` configuration naming the authority's certificate and key
#   PASSWORD_FILE  the password of the authority's key
import http.server
import os
import subprocess
import sys
import tempfile


class Authority(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        mode = self.server.mode
        if mode == "error":
            self.send_error(503, "the authority is busy")
            return
        if mode == "garbage":
            body = b"<html>not a time stamp</html>" + os.urandom(64)
        else:
            with tempfile.TemporaryDirectory() as folder:
                query_file = os.path.join(folder, "query.tsq")
                reply_file = os.path.join(folder, "reply.tsr")
                with open(query_file, "wb") as f:
                    f.write(query)
                done = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", self.server.config,
                     "-passin", "file:" + self.server.password, "-queryfile", query_file,
                     "-out", reply_file],
                    stdin=subprocess.DEVNULL, capture_output=True)
                if done.returncode != 0:
                    sys.stderr.write(done.stderr.decode(errors="replace"))
                    self.send_error(500, "openssl ts -reply failed")
                    return
                with open(reply_file, "rb") as f:
                    body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stderr.write("tsa: " + (format % args) + "\n")


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("stamps", "error", "garbage"):
        sys.stderr.write("usage: tsa_server.py stamps|error|garbage PORT_FILE TSA_CONFIG PASSWORD_FILE\n")
        return 2
    server = http.server.HTTPServer(("127.0.0.1", 0), Authority)
    server.mode, server.config, server.password = sys.argv[1], sys.argv[3], sys.argv[4]
    # Written whole under another name, then renamed: whoever waits for it never reads half.
    with open(sys.argv[2] + ".new", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(sys.argv[2] + ".new", sys.argv[2])
    # It ends when stopped, and also when the test that started it is gone, however it ended.
    parent = os.getppid()
    server.timeout = 0.5
    while os.getppid() == parent:
        server.handle_request()


if __name__ == "__main__":
    sys.exit(main())
