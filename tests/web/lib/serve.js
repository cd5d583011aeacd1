// A static web server for a folder, on 127.0.0.1, that counts what it sends.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};

// Serves `root` on 127.0.0.1 at a free port, as a plain static server does: files by their
// type, compressed with gzip when the browser accepts it (`gzip`). Counts the bytes it sends
// and notes when each request came and when its answer was sent. A host that caches (`cache`:
// the Cache-Control it sends) sends it with every file but the page and its service worker,
// which it asks the browser to check each time ("no-cache"); otherwise nothing is cached. With
// `brotli`, a browser that accepts Brotli gets each file's Brotli copy (FILE.br) where the folder
// has one, as hosts serve them, and the file compressed here otherwise. What the page's service
// worker fetches for itself (it names itself as the referrer) is counted apart, in `sent.worker`.
async function serve(root, { gzip = false, cache = null, brotli = false } = {}) {
  const sent = { bytes: 0, files: {}, requests: [], worker: { bytes: 0, files: {} } };
  const squeezed = new Map();
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const rel = decodeURIComponent(url.pathname === "/" ? "/index.html" : url.pathname);
    const file = path.join(root, path.normalize(rel));
    const request = { file: rel, came: performance.now(), done: null };
    sent.requests.push(request);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    let body = fs.readFileSync(file);
    const headers = {
      "Content-Type": types[path.extname(file)] || "application/octet-stream",
      "Cache-Control": !cache ? "no-store" : ["/index.html", "/service-worker.js"].includes(rel) ? "no-cache" : cache,
    };
    const accepts = req.headers["accept-encoding"] || "";
    if (brotli && /\bbr\b/.test(accepts)) {
      if (!squeezed.has(file))
        squeezed.set(file, fs.existsSync(`${file}.br`) ? fs.readFileSync(`${file}.br`) : zlib.brotliCompressSync(body));
      body = squeezed.get(file);
      headers["Content-Encoding"] = "br";
    } else if (gzip && /\bgzip\b/.test(accepts)) {
      body = zlib.gzipSync(body, { level: 6 });
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    const counted = /\/service-worker\.js$/.test(req.headers.referer || "") ? sent.worker : sent;
    counted.bytes += body.length;
    counted.files[rel] = body.length;
    res.on("finish", () => (request.done = performance.now()));
    res.writeHead(200, headers).end(body);
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    // Stops answering at once, open connections too: the line is gone.
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        for (const socket of sockets) socket.destroy();
      }),
  };
}

module.exports = { serve };
