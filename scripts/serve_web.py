#!/usr/bin/env python3
"""Serves the browser build's folder on loopback as a static host should: a file's .br or .gz
copy (written by the build) when the browser accepts that encoding, with Content-Encoding and
Vary, and the right types for the wasm and the manifest.

Usage: serve_web.py PORT FOLDER"""
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.webmanifest': 'application/manifest+json',
        '.data': 'application/octet-stream',
        '.js': 'text/javascript',
    }

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, 'index.html')
            if not self.path.split('?')[0].endswith('/') or not os.path.isfile(index):
                return super().send_head()
            path = index
        accepted = [part.split(';')[0].strip() for part in self.headers.get('Accept-Encoding', '').split(',')]
        for encoding, suffix in (('br', '.br'), ('gzip', '.gz')):
            if encoding in accepted and os.path.isfile(path + suffix) and os.path.isfile(path):
                try:
                    f = open(path + suffix, 'rb')
                except OSError:
                    break
                st = os.fstat(f.fileno())
                # A browser or service worker that asks again gets "not modified", not the file.
                tag = '"%s-%x-%x"' % (encoding, st.st_mtime_ns, st.st_size)
                if tag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
                    f.close()
                    self.send_response(304)
                    self.send_header('ETag', tag)
                    self.end_headers()
                    return None
                self.send_response(200)
                self.send_header('Content-Type', self.guess_type(path))
                self.send_header('Content-Encoding', encoding)
                self.send_header('Content-Length', str(st.st_size))
                self.send_header('ETag', tag)
                self.end_headers()
                return f
        return super().send_head()

    def end_headers(self):
        # Plain answers too: a cache never hands one encoding to a browser that asked for another,
        # and it asks the server again before using what it keeps.
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        server.serve_forever()


if __name__ == '__main__':
    main()
