"""A stand-in Icecast for the whole-program checks, on a free loopback port, for at most 60 s.

It writes "port N" to the log file named by its argument, then "connected" for each source it
accepts; it answers a source's request as Icecast does and reads what it sends until it hangs up.
"""
import socket
import sys
import time

end = time.time() + 60
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(0.2)
with open(sys.argv[1], "w") as log:
    print("port", server.getsockname()[1], file=log, flush=True)
    while time.time() < end:
        try:
            source, _ = server.accept()
        except socket.timeout:
            continue
        print("connected", file=log, flush=True)
        source.settimeout(0.2)
        head = b""
        while b"\r\n\r\n" not in head and time.time() < end:
            try:
                received = source.recv(4096)
            except socket.timeout:
                continue
            if not received:
                break
            head += received
        if b"\r\n\r\n" in head:
            source.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
        while time.time() < end:
            try:
                if not source.recv(65536):
                    break
            except socket.timeout:
                pass
        source.close()
