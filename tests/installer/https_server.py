#!/usr/bin/env python3
"""A local HTTPS server for the ROM installer's tests.

Makes a certificate authority and a server certificate with openssl in the
work folder, listens on 127.0.0.1 on a port the system picks, prints that port
on one line and serves until it is killed. Files are served from
<work>/files. With --wrong-host the certificate names another host, so
host-name verification must refuse it.

Routes:
  /files/NAME          the file, 200
  /redirect/N/NAME     N more redirects, then /files/NAME
  /loop                a redirect to itself
  /to-http/NAME        a redirect to plain http
  /status/CODE         that status with a short body
  /html                a 200 HTML page
  /short/NAME          the file's length announced, half of it sent
  /trickle/NAME        the file's length announced, then 2 bytes a second
                       (for at most 30 s, then the connection is closed)
  /stall               headers, then silence
  /stall-headers       no answer at all
  /big                 40 MiB without a length
  /big-announced       40 MiB announced, then the connection stays quiet
"""
import argparse
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import time


def make_certificates(work, wrong_host):
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem",
            "-days", "2", "-subj", "/CN=Corvina test authority")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=test server")
    names = "DNS:wrong.invalid" if wrong_host else "IP:127.0.0.1,DNS:localhost"
    with open(os.path.join(work, "server.ext"), "w") as ext:
        ext.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n" % names)
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


class Handler(http.server.BaseHTTPRequestHandler):
    files = ""

    def log_message(self, *args):
        pass

    def send_body(self, code, body, content_type="application/zip"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def file(self, name):
        path = os.path.join(self.files, os.path.basename(name))
        with open(path, "rb") as handle:
            return handle.read()

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        route = parts[0]
        try:
            if route == "files":
                self.send_body(200, self.file(parts[1]))
            elif route == "redirect":
                hops = int(parts[1])
                if hops > 0:
                    self.redirect("/redirect/%d/%s" % (hops - 1, parts[2]))
                else:
                    self.redirect("/files/%s" % parts[2])
            elif route == "loop":
                self.redirect("/loop")
            elif route == "to-http":
                self.redirect("http://127.0.0.1:%d/files/%s" % (self.server.server_address[1], parts[1]))
            elif route == "status":
                self.send_body(int(parts[1]), b"<html>status page</html>", "text/html")
            elif route == "html":
                self.send_body(200, b"<!DOCTYPE html><html><body>Downloads moved</body></html>", "text/html")
            elif route == "short":
                body = self.file(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
            elif route == "trickle":
                # Fast enough for curl's low-speed rule, far too slow to end.
                body = self.file(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.flush()
                give_up = time.monotonic() + 30
                for byte in body:
                    if time.monotonic() > give_up:
                        break
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(0.5)
                self.close_connection = True
            elif route == "stall":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.flush()
                time.sleep(3600)
            elif route == "stall-headers":
                time.sleep(3600)
            elif route == "big":
                self.send_response(200)
                self.end_headers()
                chunk = b"\0" * (1024 * 1024)
                for _ in range(40):
                    self.wfile.write(chunk)
            elif route == "big-announced":
                self.send_response(200)
                self.send_header("Content-Length", str(40 * 1024 * 1024))
                self.end_headers()
                self.wfile.flush()
                time.sleep(3600)
            else:
                self.send_body(404, b"no such route", "text/plain")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that refuse the certificate or hang up early are the point
        # of several tests; their broken connections are not worth a trace.
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--wrong-host", action="store_true")
    options = parser.parse_args()
    make_certificates(options.work, options.wrong_host)
    Handler.files = os.path.join(options.work, "files")
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(options.work, "server.pem"),
                            os.path.join(options.work, "server.key"))
    # The handshake happens in each request's own thread, so a client that
    # gives up half-way (an untrusted certificate) never blocks the others.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
