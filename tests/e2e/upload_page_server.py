#!/usr/bin/env python3
# Serves, on 127.0.0.1 only, a page that is one drop zone, as a web mail's or chat's upload field
# is. Its drop handler reads e.dataTransfer.files and reports each file as "NAME<TAB>SIZE<TAB>
# SHA-256" after a first line "EFFECT_ALLOWED DROP_EFFECT" (the drop effect as the browser chose
# it from what the drag offered: the page sets none); the server writes the Nth report to
# DIR/report-N. The page says "ready" (DIR/ready) once it is shown. Prints the port it listens on.
#
# upload_page_server.py DIR
import http.server
import os
import sys

PAGE = b"""<!doctype html>
<html><head><meta charset="utf-8"><title>upload</title>
<style>html, body { margin: 0; height: 100%; } #zone { position: absolute; inset: 0; background: #dde; }</style>
</head><body><div id="zone">drop files here</div>
<script>
const zone = document.getElementById("zone");
const hex = bytes => [...new Uint8Array(bytes)].map(b => b.toString(16).padStart(2, "0")).join("");
async function describe(file) {
  const digest = await crypto.subtle.digest("SHA-256", await file.arrayBuffer());
  return file.name + "\\t" + file.size + "\\t" + hex(digest);
}
zone.addEventListener("dragover", e => e.preventDefault());
zone.addEventListener("drop", async e => {
  e.preventDefault();
  // The list is gone once the handler has returned: take it before the first await.
  const files = [...e.dataTransfer.files];
  const effects = e.dataTransfer.effectAllowed + " " + e.dataTransfer.dropEffect;
  const lines = await Promise.all(files.map(describe));
  await fetch("/report", { method: "POST", body: [effects, ...lines].join("\\n") + "\\n" });
  document.title = "dropped " + files.length;
});
window.addEventListener("load", () => requestAnimationFrame(() => requestAnimationFrame(
  () => fetch("/ready", { method: "POST", body: "" }))));
</script></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    reports = 0

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if self.path == "/report":
            Handler.reports += 1
            name = f"report-{Handler.reports}"
        else:
            name = "ready"
        # Written whole under a temporary name, so a reader never sees half a report.
        path = os.path.join(sys.argv[1], name)
        with open(path + ".part", "wb") as f:
            f.write(body)
        os.rename(path + ".part", path)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
