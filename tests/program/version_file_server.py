"""The maker's web server for the whole-program checks: it serves the files named after the log file
in turn, on a free loopback port, for at most 60 s.

The n-th request gets the n-th file (the last one again after that). It writes "port N" to the log
file named by its first argument, then "answered N" once the n-th reply is sent whole or the client
has gone away before taking it all.
"""
import http.server
import sys
import time

end = time.time() + 60
bodies = [open(path, "rb").read() for path in sys.argv[2:]]
answered = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        global answered
        body = bodies[min(answered, len(bodies) - 1)]
        try:
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            pass
        answered += 1
        print("answered", answered, file=log, flush=True)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
server.timeout = 0.2
with open(sys.argv[1], "w") as log:
    print("port", server.server_address[1], file=log, flush=True)
    while time.time() < end:
        server.handle_request()
