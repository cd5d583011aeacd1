#!/usr/bin/env node
// The browser build's figures beside a bare Qt window of one label built with the same Qt, in
// Debian's headless Chromium, served from 127.0.0.1:
//   node bench_web.js GAME_FOLDER BARE_FOLDER [--runs N] [--memory-runs M]
// - bytes sent for what one page load asks for until its first clip frame, compressed with gzip
//   (level 6) as a web server sends them, and with Brotli as a host sends the build's own .br
//   copies (the rest compressed here); what its service worker then fetches to keep the build
//   for offline play is counted apart, whenever it comes;
// - time from the start of the page's navigation to the first frame painted: for the game the
//   first frame of the first clip on the screen, for the bare window its window; the median
//   of N loads of each, in turns, each in a fresh browser profile with nothing cached;
// - peak memory of the tab's renderer process (VmHWM), after the five clips have played: the
//   median of M browsers started afresh for each page, in turns (one run's figure for the same
//   page varies by several MiB);
// - on a slow line (Chromium's network emulation: 1.6 Mbit/s, 150 ms latency), the time to the
//   first clip frame, once with gzip and once with Brotli.
// Each figure is printed with its target and whether it was met; none of them fails the run.
// A frame counts as painted when a pixel of it is on the page's canvas: the page's WebGL
// canvas is made readable (preserveDrawingBuffer) and sampled at every animation frame.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { launch } = require("../../tests/web/lib/engines.js");
const { boxOf, near } = require("../../tests/web/lib/pixels.js");
const { decodePng } = require("../../tests/web/lib/png.js");
const { serve } = require("../../tests/web/lib/serve.js");

const args = process.argv.slice(2);
const gameFolder = path.resolve(args[0]);
const bareFolder = path.resolve(args[1]);
const runs = args.includes("--runs") ? +args[args.indexOf("--runs") + 1] : 9;
const memoryRuns = args.includes("--memory-runs") ? +args[args.indexOf("--memory-runs") + 1] : 3;
const design = require("../../tests/design.json");
const MAROON = design.window.background;
// The middle of each weapon's button, in the client area.
const BUTTONS = design.weapons.map(({ button: [x, y, w, h] }) => [x + Math.floor(w / 2), y + Math.floor(h / 2)]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Runs in the page before its own scripts: the first animation frame at which the canvas
// shows colour `want` at `point` (CSS pixels) is kept in window.firstFrame.
// On the way it marks in window.phases when the program was compiled, when its main() began (the
// runtime is ready just before) and when the first window's canvas was made.
function probe(point, want) {
  const phases = (window.phases = {});
  const now = () => performance.now();
  const compiled = (promise) => promise.then((result) => ((phases.compiled ??= now()), result));
  const { compile, compileStreaming, instantiateStreaming } = WebAssembly;
  WebAssembly.compile = (...a) => compiled(compile(...a));
  WebAssembly.compileStreaming = (...a) => compiled(compileStreaming(...a));
  WebAssembly.instantiateStreaming = (...a) => compiled(instantiateStreaming(...a));
  // Both pages start the program through Qt's factory, handed the module's settings.
  let factory;
  Object.defineProperty(window, "createQtAppInstance", {
    configurable: true,
    get: () => factory,
    set: (made) => {
      factory = (settings) => {
        const ready = settings.onRuntimeInitialized;
        settings.onRuntimeInitialized = () => {
          phases.main = now();
          if (ready) ready();
        };
        return made(settings);
      };
    },
  });
  // The probe's own canvas, which reads the page's.
  const sample = document.createElement("canvas");
  sample.width = sample.height = 1;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, options) {
    if (/webgl/.test(kind)) options = { ...(options || {}), preserveDrawingBuffer: true };
    if (this !== sample) phases.canvas ??= now();
    return getContext.call(this, kind, options);
  };
  let context = null;
  // The canvas under the point: the screen's one canvas, or the window's own where Qt gives
  // each window a canvas of its own (inside shadow roots).
  const under = () => {
    const found = [];
    const walk = (root) => {
      for (const element of root.querySelectorAll("*")) {
        if (element.tagName === "CANVAS") found.push(element);
        if (element.shadowRoot) walk(element.shadowRoot);
      }
    };
    const screen = document.getElementById("screen");
    if (screen) walk(screen);
    return found.reverse().find((c) => {
      const r = c.getBoundingClientRect();
      return c.width > 0 && point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    });
  };
  const look = () => {
    const canvas = under();
    if (canvas) {
      context = context || sample.getContext("2d", { willReadFrequently: true });
      const place = canvas.getBoundingClientRect();
      const scale = canvas.width / place.width;
      context.drawImage(canvas, (point.x - place.left) * scale, (point.y - place.top) * scale, 1, 1, 0, 0, 1, 1);
      const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
      if (Math.abs(r - want[0]) + Math.abs(g - want[1]) + Math.abs(b - want[2]) < 24) {
        window.firstFrame = performance.now();
        return;
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// Peak resident memory of the browser's renderer processes, in KiB: the largest is the tab's.
function rendererPeak(browserPid) {
  const children = new Map();
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const ppid = +stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1];
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(+pid);
    } catch {
      // gone meanwhile
    }
  }
  const peaks = { renderer: 0, gpu: 0 };
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      try {
        const cmdline = fs.readFileSync(`/proc/${child}/cmdline`, "utf8");
        const hwm = +/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${child}/status`, "utf8"))[1];
        if (cmdline.includes("--type=renderer")) peaks.renderer = Math.max(peaks.renderer, hwm);
        if (cmdline.includes("--type=gpu-process")) peaks.gpu = Math.max(peaks.gpu, hwm);
      } catch {
        // gone meanwhile
      }
      walk(child);
    }
  };
  walk(browserPid);
  return peaks;
}

// Where to look and for what: a settled load of each page, seen in a screenshot.
async function landmarks(browser, url, game) {
  const page = await browser.newPage();
  await page.goto(url);
  for (let i = 0; i < 120; ++i) {
    await sleep(250);
    const s = decodePng(Buffer.from(await page.screenshot()));
    if (game) {
      const client = boxOf(s, MAROON, undefined, 2);
      if (client && client.w > 400) {
        await sleep(500);
        const settled = decodePng(Buffer.from(await page.screenshot()));
        // The middle of the first clip's frame: the figure, neither the player's white nor maroon.
        const point = { x: client.x + 48 + 112, y: client.y + 48 + 150 };
        await page.close();
        return { point, want: settled.at(point.x, point.y), client };
      }
    } else {
      const back = s.at(2, s.height - 2);
      const point = { x: Math.floor(s.width / 2), y: Math.floor(s.height / 2) };
      const here = s.at(point.x, point.y);
      if (!near(here, back, 8)) {
        // The window is there when the middle of the page is no longer the page's background.
        await sleep(500);
        const settled = decodePng(Buffer.from(await page.screenshot()));
        await page.close();
        return { point, want: settled.at(point.x, point.y) };
      }
    }
  }
  throw new Error(`${url}: no window came`);
}

async function firstFrame(browser, url, mark, line = null, phases = null) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setCacheEnabled(false);
  if (line) {
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", { offline: false, ...line });
  }
  await page.evaluateOnNewDocument(probe, mark.point, mark.want);
  await page.goto(url);
  await page.waitForFunction(() => window.firstFrame !== undefined, { timeout: 180000, polling: 50 });
  const ms = await page.evaluate(() => window.firstFrame);
  if (phases) phases.push(await page.evaluate(() => window.phases));
  await context.close();
  return ms;
}

async function peakMemory(url, game, mark) {
  const browser = await launch(puppeteer);
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(probe, mark.point, mark.want);
  await page.goto(url);
  await page.waitForFunction(() => window.firstFrame !== undefined, { timeout: 60000, polling: 50 });
  if (game) {
    for (const [x, y] of BUTTONS) {
      await page.mouse.click(mark.client.x + x, mark.client.y + y);
      await sleep(1200); // the clip plays through
    }
  }
  await sleep(1000);
  const peaks = rendererPeak(browser.process().pid);
  await browser.close();
  return peaks;
}

async function main() {
  const gameGzip = await serve(gameFolder, { gzip: true });
  const gameBrotli = await serve(gameFolder, { brotli: true });
  const game = await serve(gameFolder);
  const bare = await serve(bareFolder);
  const browser = await launch(puppeteer);
  try {
    // Bytes sent, compressed, for one load of the game until its first clip frame; then what
    // the page adds to keep its files for offline play, once it has kept them.
    const gameMark = await landmarks(browser, game.url, true);
    const transfer = async (server) => {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setCacheEnabled(false);
      await page.evaluateOnNewDocument(probe, gameMark.point, gameMark.want);
      await page.goto(server.url);
      await page.waitForFunction(() => window.firstFrame !== undefined, { timeout: 60000, polling: 50 });
      // What the page asked for: the service worker's own fetches, which keep the rest of the
      // build for offline play, may come before the first frame or after it, as threads run.
      const sent = { bytes: server.sent.bytes, files: { ...server.sent.files } };
      await page
        .waitForFunction(() => document.documentElement.dataset.offline === "ready", { timeout: 60000 })
        .catch(() => {});
      sent.kept = server.sent.bytes - sent.bytes + server.sent.worker.bytes;
      await context.close();
      return sent;
    };
    const sent = await transfer(gameGzip);
    const kept = sent.kept;
    const sentBrotli = await transfer(gameBrotli);
    const plain = Object.keys(sent.files).reduce((n, f) => n + fs.statSync(path.join(gameFolder, f)).size, 0);

    const bareMark = await landmarks(browser, bare.url, false);
    const times = { game: [], bare: [] };
    const phases = { game: [], bare: [] };
    await firstFrame(browser, game.url, gameMark); // warm: the browser's own start
    for (let i = 0; i < runs; ++i) {
      times.game.push(await firstFrame(browser, game.url, gameMark, null, phases.game));
      times.bare.push(await firstFrame(browser, bare.url, bareMark, null, phases.bare));
    }
    const slow = { latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 };
    const slowGame = await firstFrame(browser, gameGzip.url, gameMark, slow);
    const slowBrotli = await firstFrame(browser, gameBrotli.url, gameMark, slow);
    await browser.close();
    const memories = { game: [], bare: [] };
    for (let i = 0; i < memoryRuns; ++i) {
      memories.game.push(await peakMemory(game.url, true, gameMark));
      memories.bare.push(await peakMemory(bare.url, false, bareMark));
    }
    const byRenderer = (list) => [...list].sort((a, b) => a.renderer - b.renderer)[Math.floor(list.length / 2)];
    const memGame = byRenderer(memories.game);
    const memBare = byRenderer(memories.bare);

    const mb = (n) => (n / 1e6).toFixed(2);
    const verdict = (ok) => (ok ? "PASS" : "MISS");
    console.log("== the browser build");
    console.log(`bytes sent to the first clip frame, gzip: ${mb(sent.bytes)} MB (${mb(plain)} MB uncompressed); target <= 2.8 MB: ${verdict(sent.bytes <= 2.8e6)}`);
    for (const [file, n] of Object.entries(sent.files).sort((a, b) => b[1] - a[1]))
      console.log(`  ${file}: ${(n / 1e3).toFixed(0)} kB`);
    console.log(`bytes sent to the first clip frame, Brotli: ${mb(sentBrotli.bytes)} MB`);
    for (const [file, n] of Object.entries(sentBrotli.files).sort((a, b) => b[1] - a[1]).slice(0, 3))
      console.log(`  ${file}: ${(n / 1e3).toFixed(0)} kB`);
    const sharper = Object.keys(sent.files).filter((f) => f.includes("-2x"));
    console.log(`  the sharper clips at density 1: ${sharper.length ? `fetched (${sharper.join(", ")})` : "not fetched"}`);
    console.log(`  kept for offline play besides, by the page and its service worker: ${mb(kept)} MB more`);
    const g = median(times.game);
    const b = median(times.bare);
    console.log(`page load to first frame, median of ${runs}: game ${g.toFixed(0)} ms, bare window ${b.toFixed(0)} ms, ratio ${(g / b).toFixed(2)}; target <= 1.15: ${verdict(g / b <= 1.15)}`);
    console.log(`  game: ${times.game.map((t) => t.toFixed(0)).join(" ")}`);
    console.log(`  bare: ${times.bare.map((t) => t.toFixed(0)).join(" ")}`);
    // Where the time went, medians: the program compiled, main() begun, the window's canvas made.
    for (const [page, list] of Object.entries(phases)) {
      const at = (key) => median(list.map((p) => p[key] ?? NaN)).toFixed(0);
      console.log(`  ${page}: compiled at ${at("compiled")} ms, main() from ${at("main")}, canvas at ${at("canvas")}, first frame at ${median(times[page]).toFixed(0)}`);
    }
    const m = memGame.renderer / memBare.renderer;
    console.log(`peak memory of the tab (renderer), median of ${memoryRuns}: game ${(memGame.renderer / 1024).toFixed(1)} MiB, bare window ${(memBare.renderer / 1024).toFixed(1)} MiB, ratio ${m.toFixed(2)}; target <= 1.05: ${verdict(m <= 1.05)}; GPU process: ${(memGame.gpu / 1024).toFixed(1)} / ${(memBare.gpu / 1024).toFixed(1)} MiB`);
    const mib = (list) => list.map((p) => (p.renderer / 1024).toFixed(1)).join(" ");
    console.log(`  game: ${mib(memories.game)}`);
    console.log(`  bare: ${mib(memories.bare)}`);
    console.log(`1.6 Mbit/s, 150 ms line, gzip: first clip frame at ${(slowGame / 1000).toFixed(1)} s; target <= 15 s: ${verdict(slowGame <= 15000)}`);
    console.log(`1.6 Mbit/s, 150 ms line, Brotli: first clip frame at ${(slowBrotli / 1000).toFixed(1)} s`);
  } finally {
    if (browser.connected) await browser.close();
    await gameGzip.close();
    await gameBrotli.close();
    await game.close();
    await bare.close();
  }
}

main().catch((e) => {
  console.error(e.stack);
  process.exit(1);
});
