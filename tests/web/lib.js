// What the browser tests and the bench share: a static web server for a folder, the three
// engines (Debian's Chromium, Firefox ESR and WebKit's MiniBrowser) behind one small page
// interface, the design's facts, and the screen's pixels.
"use strict";
const childProcess = require("child_process");
const fs = require("fs");
const http = require("http");
const net = require("net");
const path = require("path");
const zlib = require("zlib");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".metadata": "application/json",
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
// has one, as hosts serve them, and the file compressed here otherwise.
async function serve(root, { gzip = false, cache = null, brotli = false } = {}) {
  const sent = { bytes: 0, files: {}, requests: [] };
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
    sent.bytes += body.length;
    sent.files[rel] = body.length;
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

const design = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "design.json"), "utf8"));

const chromiumArgs = [
  "--no-sandbox",
  "--no-first-run",
  "--no-default-browser-check",
  "--disable-background-timer-throttling",
  "--disable-renderer-backgrounding",
];

// Debian's Chromium, headless. With `webgl` WebGL comes from its software renderer (there is no
// GPU here); without it the page has no WebGL at all, as on a blocklisted GPU.
async function launch(puppeteer, { width = 1024, height = 768, webgl = true } = {}) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    defaultViewport: { width, height },
    args: [...chromiumArgs, ...(webgl ? ["--enable-unsafe-swiftshader", "--use-angle=swiftshader"] : ["--disable-3d-apis"])],
  });
}

// A puppeteer page behind the interface every engine gives the tests.
class PuppeteerPage {
  constructor(page, engine) {
    this.page = page;
    this.engine = engine;
    this.errors = [];
    page.on("pageerror", (e) => this.errors.push(e.message));
    page.on("console", (m) => {
      if (m.type() === "error") this.errors.push(m.text());
    });
    this.mouse = { click: (x, y) => page.mouse.click(Math.round(x), Math.round(y)) };
    this.keyboard = { press: (key) => page.keyboard.press(key === "Space" ? " " : key) };
    this.touch = {
      tap: (x, y) => page.touchscreen.tap(Math.round(x), Math.round(y)),
      // A finger held on one point for `ms`, then lifted.
      hold: async (x, y, ms) => {
        await page.touchscreen.touchStart(Math.round(x), Math.round(y));
        await new Promise((r) => setTimeout(r, ms));
        await page.touchscreen.touchEnd();
      },
    };
  }
  goto(url) {
    return this.page.goto(url);
  }
  title() {
    return this.page.title();
  }
  // The viewport in CSS pixels, one image pixel each whatever the density: captured as the
  // screen shows it and made smaller here. Chromium scales a capture by emulating another
  // density for a moment, and puppeteer's clip captures beyond the viewport, laying an emulated
  // phone's page out at another size: the game takes either for a turn of the phone, closes
  // its menus and draws for the density of the moment.
  async screenshot() {
    const dpr = this.page.viewport()?.deviceScaleFactor || 1;
    if (dpr === 1) return Buffer.from(await this.page.screenshot());
    if (!Number.isInteger(dpr)) throw new Error(`screenshots at density ${dpr} are not made smaller`);
    return shrinkPng(Buffer.from(await this.page.screenshot()), dpr);
  }
  evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }
  async resize(width, height, more = {}) {
    await this.page.setViewport({ ...(this.page.viewport() || {}), width, height, ...more });
  }
  close() {
    return this.page.close();
  }
}

// A session of WebKitWebDriver driving MiniBrowser, over the W3C WebDriver protocol: the few
// commands the tests use, with keys by their puppeteer names.
const webdriverKeys = { Space: " ", Tab: "\uE004", Enter: "\uE007", Escape: "\uE00C", Alt: "\uE00A", F10: "\uE03A", ArrowDown: "\uE015", ArrowRight: "\uE014" };
class WebDriverPage {
  constructor(base, id) {
    this.base = base;
    this.id = id;
    this.engine = "webkit";
    this.errors = [];
    this.mouse = {
      click: (x, y) =>
        this.actions([
          {
            type: "pointer",
            id: "mouse",
            parameters: { pointerType: "mouse" },
            actions: [
              { type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" },
              { type: "pointerDown", button: 0 },
              { type: "pointerUp", button: 0 },
            ],
          },
        ]),
    };
    this.keyboard = {
      press: (key) => {
        const value = webdriverKeys[key] || key;
        return this.actions([{ type: "key", id: "keys", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }]);
      },
    };
  }
  async call(method, what, body) {
    const response = await fetch(`${this.base}/session/${this.id}${what}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body && JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.value && answer.value.error) throw new Error(`WebDriver ${what}: ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }
  async actions(actions) {
    await this.call("POST", "/actions", { actions });
    await this.call("DELETE", "/actions");
  }
  goto(url) {
    return this.call("POST", "/url", { url });
  }
  title() {
    return this.call("GET", "/title");
  }
  async screenshot() {
    return Buffer.from(await this.call("GET", "/screenshot"), "base64");
  }
  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn}).apply(null, ${JSON.stringify(args)}))
        .then((value) => done({ value }), (e) => done({ error: String(e) }));`;
    const answer = await this.call("POST", "/execute/async", { script, args: [] });
    if (answer && answer.error) throw new Error(answer.error);
    return answer && answer.value;
  }
  // The window is the page plus the browser's own bars: sized so that the page gets the size.
  async resize(width, height) {
    await this.call("POST", "/window/rect", { width, height });
    const [w, h] = await this.evaluate(() => [innerWidth, innerHeight]);
    if (w !== width || h !== height) await this.call("POST", "/window/rect", { width: 2 * width - w, height: 2 * height - h });
  }
  close() {
    return this.call("DELETE", "");
  }
}

// One engine, started: pages of the interface above, each in a fresh profile for WebKit.
// `leftOpen()` closes what a failed suite left open.
async function engine(name, puppeteer, options = {}) {
  const started = await start(name, puppeteer, options);
  const open = new Set();
  return {
    ...started,
    newPage: async () => {
      const page = await started.newPage();
      const close = page.close.bind(page);
      page.close = () => (open.delete(page), close());
      open.add(page);
      return page;
    },
    leftOpen: async () => {
      for (const page of [...open]) await page.close().catch(() => {});
    },
  };
}

async function start(name, puppeteer, { width = 1024, height = 768, webgl = true } = {}) {
  if (name === "chromium") {
    const browser = await launch(puppeteer, { width, height, webgl });
    return {
      name,
      browser,
      newPage: async () => new PuppeteerPage(await browser.newPage(), name),
      close: () => browser.close(),
    };
  }
  if (name === "firefox") {
    // Headless Firefox offers no WebGL without a GPU unless told to take Mesa's software path,
    // which it reaches through an X display.
    const screen = await xvfb();
    const browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
      headless: true,
      defaultViewport: { width, height },
      env: { ...process.env, DISPLAY: screen.display },
      extraPrefsFirefox: webgl ? { "webgl.force-enabled": true } : { "webgl.disabled": true },
    });
    return {
      name,
      browser,
      newPage: async () => new PuppeteerPage(await browser.newPage(), name),
      close: async () => {
        await browser.close();
        screen.process.kill();
      },
    };
  }
  if (name === "webkit") return webkit({ width, height });
  throw new Error(`no engine ${name}`);
}

// An X display of its own (Xvfb, which picks a free one and says which on the descriptor it
// is given): MiniBrowser needs one, and headless Firefox finds its software WebGL through one.
async function xvfb() {
  const child = childProcess.spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let said = "";
    child.stdio[3].on("data", (d) => {
      said += d;
      if (said.includes("\n")) resolve(`:${said.trim()}`);
    });
    child.on("exit", () => reject(new Error("Xvfb did not start")));
  });
  return { display, process: child };
}

// WebKitWebDriver on a free port, MiniBrowser on an X display of its own.
async function webkit({ width, height }) {
  const started = [];
  const free = () =>
    new Promise((resolve) => {
      const s = net.createServer().listen(0, "127.0.0.1", () => {
        const { port } = s.address();
        s.close(() => resolve(port));
      });
    });
  const screen = await xvfb();
  started.push(screen.process);
  const display = screen.display;
  const port = await free();
  const driver = childProcess.spawn(process.env.WEBKIT_DRIVER || "WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, DISPLAY: display },
    stdio: "ignore",
  });
  started.push(driver);
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; ++i) {
    try {
      await fetch(`${base}/status`);
      break;
    } catch (e) {
      if (i > 200) throw new Error("WebKitWebDriver did not answer");
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  const binary = process.env.MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
  const pages = [];
  return {
    name: "webkit",
    newPage: async () => {
      const response = await fetch(`${base}/session`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({
          capabilities: {
            alwaysMatch: { browserName: "MiniBrowser", "webkitgtk:browserOptions": { binary, args: ["--automation"] } },
          },
        }),
      });
      const answer = await response.json();
      if (!answer.value || !answer.value.sessionId) throw new Error(`WebKitWebDriver: no session: ${JSON.stringify(answer)}`);
      const page = new WebDriverPage(base, answer.value.sessionId);
      await page.resize(width, height);
      pages.push(page);
      return page;
    },
    close: async () => {
      for (const page of pages) await page.close().catch(() => {});
      for (const p of started.reverse()) p.kill();
    },
  };
}

// A decoded screenshot: width, height and RGBA bytes. Chromium writes 8-bit RGB or RGBA PNGs
// without interlacing; that is all this reads.
function decodePng(buffer) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString("latin1", at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const [depth, colour, , , interlace] = data.subarray(8, 13);
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace)
        throw new Error(`unexpected PNG: depth ${depth}, colour type ${colour}, interlace ${interlace}`);
    } else if (type === "IDAT") {
      idat.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride);
  const line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0;
      const b = prev[x];
      const c = x >= channels ? prev[x - channels] : 0;
      let v = src[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      out[(y * width + x) * 4] = line[x * channels];
      out[(y * width + x) * 4 + 1] = line[x * channels + 1];
      out[(y * width + x) * 4 + 2] = line[x * channels + 2];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    line.copy(prev);
  }
  return {
    width,
    height,
    data: out,
    at(x, y) {
      const i = (y * width + x) * 4;
      return [out[i], out[i + 1], out[i + 2]];
    },
  };
}

// PNG's CRC-32, a byte at a time.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

// An 8-bit RGB PNG of `rgb`, its rows unfiltered.
function encodePng(width, height, rgb) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    let crc = 0xffffffff;
    for (const byte of body) crc = crcTable[(crc ^ byte) & 255] ^ (crc >>> 8);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE((crc ^ 0xffffffff) >>> 0, body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const raw = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; ++y) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// A PNG made `k` times smaller: each pixel the middle one of its k×k block, so that a thin
// stroke of text stays as dark as the page drew it at a density of 1.
function shrinkPng(buffer, k) {
  const big = decodePng(buffer);
  const width = Math.floor(big.width / k);
  const height = Math.floor(big.height / k);
  const rgb = Buffer.alloc(width * height * 3);
  const middle = Math.floor(k / 2);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const from = ((y * k + middle) * big.width + x * k + middle) * 4;
      big.data.copy(rgb, (y * width + x) * 3, from, from + 3);
    }
  return encodePng(width, height, rgb);
}

const near = (rgb, want, tolerance = 24) => rgb.every((v, i) => Math.abs(v - want[i]) <= tolerance);

// The bounding box of the pixels of colour `want` within `area` (the whole image by default).
function boxOf(image, want, area = { x: 0, y: 0, w: image.width, h: image.height }, tolerance = 8) {
  let left = Infinity;
  let top = Infinity;
  let right = -1;
  let bottom = -1;
  for (let y = area.y; y < area.y + area.h; ++y)
    for (let x = area.x; x < area.x + area.w; ++x)
      if (near(image.at(x, y), want, tolerance)) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
  return right < 0 ? null : { x: left, y: top, w: right - left + 1, h: bottom - top + 1 };
}

// A fingerprint of a rectangle's pixels, to tell whether it changed.
function crop(image, { x, y, w, h }) {
  const rows = [];
  for (let j = y; j < y + h; ++j) rows.push(image.data.subarray((j * image.width + x) * 4, (j * image.width + x + w) * 4));
  return Buffer.concat(rows).toString("base64");
}

module.exports = { serve, launch, engine, design, decodePng, near, boxOf, crop };
