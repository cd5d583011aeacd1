#!/usr/bin/env node
// Plays the browser build in Debian's Chromium, Firefox ESR and WebKit, served from 127.0.0.1.
//
//   node play_web.js FOLDER [--work DIR] [--engines chromium,firefox,webkit] [--only SUITE,...]
//
// FOLDER is the unpacked zip. The test serves it (and copies with a file missing or broken)
// with a static server of its own and plays the game as a player would: mouse, keyboard and
// fingers on the page. The game draws into a canvas, so everything is seen in the pixels of
// screenshots (DIR/screens/NN-engine-name.png): the window's place and scale, the gauge, the
// countdown, boxes and dialogs; the page's own texts are read from the page. Every suite runs;
// the test fails if any did, naming each.
"use strict";
const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");
const puppeteer = require("puppeteer-core");
const design = require("../design.json");
const { engine } = require("./lib/engines.js");
const { boxOf, crop, near } = require("./lib/pixels.js");
const { decodePng } = require("./lib/png.js");
const { serve } = require("./lib/serve.js");

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const folder = path.resolve(args[0] || "");
const work = path.resolve(option("--work", "build/web/play"));
const engines = option("--engines", "chromium,firefox,webkit").split(",");
const only = option("--only", "") ? option("--only", "").split(",") : null;
const screens = path.join(work, "screens");

// The design, in the client area at scale 1. The countdown label sizes itself to its text:
// room for two digits and a minus.
const BUTTONS = design.weapons.map((w) => w.button);
const DAMAGE = design.weapons.map((w) => w.damage);
const COLOUR_BUTTON = design.colourButton.place;
const GAUGE = design.gauge.place;
const LABEL1 = [...design.countdown.at, 60, 29];
const CLIP = design.weapons[0].playerPlace;
const MAROON = design.window.background;
// The client area is the window less the page's frame round it (read from the page) and the
// menu bar, whose height at scale 1 is Qt's.
const MENU_BAR = 18;
const MISSING = design.weapons[2].clip;
const MENU = { file: 0, settings: 1, level: 2, help: 3 };
// The colour of a highlighted menu entry or item: Qt's.
const HIGHLIGHT = [48, 140, 198];
// Patience for what the game shows: generous, as the machine may be busy; a wait ends as soon
// as the game shows what it waits for.
const SOON = 20000;
// How often a failing suite is played before it counts as failed (TULVO_WEB_TRIES=1: once).
const TRIES = Number(process.env.TULVO_WEB_TRIES || 2);
const LOADED = 120000;

class Failure extends Error {}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const log = (text) => console.log(`play_web: ${text}`);

// The build's facts as its page holds them (scripts/web-pack writes them): the name each of the
// program's files has in this build, and the size of each file.
const FACTS = ['<script id="build" type="application/json">', "</script>"];
function facts(dir, changed = null) {
  const page = path.join(dir, "index.html");
  const html = fs.readFileSync(page, "utf8");
  const at = html.indexOf(FACTS[0]) + FACTS[0].length;
  const to = html.indexOf(FACTS[1], at);
  const known = JSON.parse(html.slice(at, to));
  if (changed) fs.writeFileSync(page, html.slice(0, at) + JSON.stringify(changed(known)) + html.slice(to));
  return known;
}
// A file of the build by the name the page knows it by (tulvobash.wasm), as it is in `dir`.
const named = (dir, file) => facts(dir).names[file] || file;

// A copy of FOLDER whose data package holds every file but `clip`: the package and its list of
// files made anew from the original's.
function withoutClip(from, to, clip) {
  fs.rmSync(to, { recursive: true, force: true });
  fs.cpSync(from, to, { recursive: true });
  const [dataFile, listFile] = [named(from, "tulvobash.data"), named(from, "tulvobash.json")];
  const meta = JSON.parse(fs.readFileSync(path.join(from, listFile), "utf8"));
  const data = fs.readFileSync(path.join(from, dataFile));
  const parts = [];
  let at = 0;
  const files = [];
  for (const f of meta.files) {
    if (path.basename(f.filename) === clip) continue;
    const bytes = data.subarray(f.start, f.end);
    files.push({ ...f, start: at, end: at + bytes.length });
    parts.push(bytes);
    at += bytes.length;
  }
  if (files.length !== meta.files.length - 1) throw new Failure(`the data package has no ${clip}`);
  fs.writeFileSync(path.join(to, dataFile), Buffer.concat(parts));
  const list = JSON.stringify({ ...meta, files, remote_package_size: at });
  fs.writeFileSync(path.join(to, listFile), list);
  // The page's sizes follow the package.
  facts(to, (known) => ({ ...known, files: { ...known.files, [dataFile]: at, [listFile]: Buffer.byteLength(list) } }));
}

// The files the page has fetched so far, by name.
const fetched = (game) => game.page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name.split("/").pop()));
// The sharper clips come only where the density asks: in the build's package, if it has one.
async function sharper(game, wanted) {
  const sharp = named(folder, "tulvobash-2x.data");
  if (!fs.existsSync(path.join(folder, sharp))) return;
  const got = (await fetched(game)).includes(sharp);
  if (got !== wanted) throw new Failure(`${game.label}: the page ${got ? "fetched" : "did not fetch"} the sharper clips`);
  log(`${game.label}: the sharper clips ${got ? "fetched" : "not fetched"}, as the density asks`);
}

// localStorage, sessionStorage and IndexedDB as the page sees them.
const storage = () =>
  (indexedDB.databases ? indexedDB.databases() : Promise.resolve(null)).then((dbs) =>
    JSON.stringify({
      local: Object.entries(localStorage).sort(),
      session: Object.entries(sessionStorage).sort(),
      indexedDB: dbs && dbs.map((d) => `${d.name}:${d.version}`).sort(),
    }),
  );

class Game {
  // `device`, what the player presses with: "mouse", "touch" (a finger) or "pen".
  constructor(browser, url, label, { device = "mouse", viewport = null } = {}) {
    this.browser = browser;
    this.url = url;
    this.label = `${browser.name}-${label}`;
    this.device = device;
    this.viewport = viewport;
  }

  static shotNo = 0;

  async open({ waitWindow = true } = {}) {
    this.page = await this.browser.newPage();
    if (this.viewport) await this.page.resize(...this.viewport);
    await this.page.goto(this.url);
    this.storage = await this.page.evaluate(storage);
    if ((await this.page.title()) !== design.window.title) throw new Failure(`${this.label}: page title ${await this.page.title()}`);
    // The game's icon as the page's: every icon the page names is there, and is a PNG.
    const icons = await this.page.evaluate(() =>
      Promise.all(
        [...document.querySelectorAll('link[rel="icon"]')].map((l) =>
          fetch(l.href).then((r) => r.ok && r.headers.get("content-type") === "image/png"),
        ),
      ),
    );
    if (!icons.length || !icons.every(Boolean)) throw new Failure(`${this.label}: the page's icon is missing`);
    if (waitWindow) return this.settle("the game window", LOADED);
    return null;
  }

  // The game window, once it stands: its maroon client area the same in two screenshots in a
  // row. The scale it is shown at follows from the client area's width.
  async settle(what = "the game window", ms = SOON) {
    let last = null;
    const found = await this.waitFor(what, ms, (s) => {
      const box = boxOf(s, MAROON, undefined, 2);
      const same = box && last && JSON.stringify(box) === JSON.stringify(last);
      last = box;
      return same && box.w > 200 && box.h > 150 ? { box, s } : null;
    });
    this.client = { x: found.box.x, y: found.box.y };
    this.clientSize = { w: found.box.w, h: found.box.h };
    // The frame is the page's and never changes: read once, the first time the window stands.
    this.frame ??= await pageFrame(this);
    this.designClient = {
      w: design.window.outer[2] - this.frame.left - this.frame.right,
      h: design.window.outer[3] - this.frame.top - this.frame.bottom - MENU_BAR,
    };
    this.scale = found.box.w / this.designClient.w;
    this.entries = null;
    this.window = this.windowBox(found.s);
    log(`${this.label}: client area ${found.box.w}x${found.box.h} at ${found.box.x},${found.box.y}, scale ${this.scale.toFixed(3)}`);
    return found.box;
  }

  // The window, frame and title bar included: what is neither the screen's own colour around
  // the client area nor a shadow of it.
  windowBox(s) {
    const back = s.at(0, s.height - 1);
    const differs = (x, y) => {
      const ratios = s.at(x, y).map((v, i) => v / Math.max(back[i], 1));
      const mean = (ratios[0] + ratios[1] + ratios[2]) / 3;
      return Math.max(...ratios) - Math.min(...ratios) > 0.08 || mean > 1.04 || mean < 0.4;
    };
    let { x, y } = this.client;
    let right = x + this.clientSize.w - 1;
    let bottom = y + this.clientSize.h - 1;
    const row = y + Math.floor(this.clientSize.h / 2);
    const column = x + Math.floor(this.clientSize.w / 2);
    while (x > 0 && differs(x - 1, row)) --x;
    while (right < s.width - 1 && differs(right + 1, row)) ++right;
    while (y > 0 && differs(column, y - 1)) --y;
    while (bottom < s.height - 1 && differs(column, bottom + 1)) ++bottom;
    return { x, y, w: right - x + 1, h: bottom - y + 1, screen: { w: s.width, h: s.height } };
  }

  // The whole window on the page and in its middle: its client area of the design's
  // proportions at the scale shown (one cut by the page's edge is not), the title and menu bars
  // above it, all of it within the page.
  onScreen(what) {
    const { x, y, w, h, screen } = this.window;
    const k = this.scale;
    const bars = this.frame.top + MENU_BAR;
    const whole =
      Math.abs(this.clientSize.h - this.designClient.h * k) <= 2 &&
      this.client.y - y >= (bars - 4) * k &&
      x >= 0 && y >= 0 && x + w <= screen.w && y + h <= screen.h;
    if (!whole)
      throw new Failure(`${this.label}: the window (${w}x${h} at ${x},${y}, client area ${this.clientSize.w}x${this.clientSize.h}) is not whole on the ${screen.w}x${screen.h} page ${what}`);
    const dx = x + w / 2 - screen.w / 2;
    const dy = y + h / 2 - screen.h / 2;
    if (Math.abs(dx) > 2 || Math.abs(dy) > 2)
      throw new Failure(`${this.label}: the window (${w}x${h} at ${x},${y}) is off the middle by ${dx},${dy} ${what}`);
    log(`${this.label}: the window, ${w}x${h} at ${x},${y}, is whole and centred ${what}`);
  }

  async close() {
    if (this.storage !== undefined) {
      const now = await this.page.evaluate(storage);
      if (now !== this.storage) throw new Failure(`${this.label}: the session changed the page's storage: ${this.storage} → ${now}`);
    }
    const errors = this.page.errors;
    await this.page.close();
    if (errors.length) throw new Failure(`${this.label}: the page reported ${errors.join("; ")}`);
  }

  async shot(name) {
    const file = path.join(screens, `${String(++Game.shotNo).padStart(3, "0")}-${this.label}-${name}.png`);
    const png = await this.page.screenshot();
    fs.writeFileSync(file, png);
    return decodePng(png);
  }

  // Polls screenshots until `probe` gives something; fails naming `what` after `ms`.
  async waitFor(what, ms, probe, name = "wait") {
    const end = Date.now() + ms;
    for (;;) {
      const s = await this.shot(name);
      const got = probe(s);
      if (got) return got;
      if (Date.now() > end) throw new Failure(`${this.label}: ${what} did not come within ${ms} ms`);
      await sleep(250);
    }
  }

  // A window come over `rect`, once it stands: the rectangle differs from `before` and is the
  // same in two screenshots in a row (a window shows before its contents are drawn). Its pixels.
  async covering(what, rect, before, name) {
    let last = null;
    return this.waitFor(what, SOON, (s) => {
      const now = covered(s, rect, before) ? crop(s, rect) : null;
      const stands = now !== null && now === last;
      last = now;
      return stands ? now : null;
    }, name);
  }

  rect([x, y, w, h]) {
    const k = this.scale;
    return { x: Math.round(this.client.x + x * k), y: Math.round(this.client.y + y * k), w: Math.round(w * k), h: Math.round(h * k) };
  }

  at(place) {
    const { x, y, w, h } = this.rect(place);
    return [x + Math.floor(w / 2), y + Math.floor(h / 2)];
  }

  // A press where the player would, with the game's device.
  press(x, y) {
    return this.device === "mouse" ? this.page.mouse.click(x, y) : this.page[this.device].tap(x, y);
  }

  async click(place) {
    await this.press(...this.at(place));
  }

  gauge(s) {
    const { x, y, w } = this.rect(GAUGE);
    let filled = 0;
    for (let i = 1; i < w - 1; ++i) {
      const [r, g, b] = s.at(x + i, y + Math.max(3, Math.round(6 * this.scale)));
      if (r + g + b < 96) ++filled;
    }
    return Math.round((100 * filled) / (w - 2));
  }

  async waitGauge(want, what) {
    await this.waitFor(`the gauge at ${want}% ${what}`, SOON, (s) => Math.abs(this.gauge(s) - want) <= 1, "gauge");
    log(`${this.label}: gauge ${want}% ${what}`);
  }

  countdown(s) {
    return crop(s, this.rect(LABEL1));
  }

  // The countdown shows a new number: waited for, as long as the game takes.
  async countdownRuns(what) {
    const before = this.countdown(await this.follow(await this.shot("count-a")));
    await this.waitFor(`a new number in the countdown ${what}`, SOON, (s) => this.countdown(s) !== before, "count-b");
    log(`${this.label}: the countdown runs ${what}`);
  }

  async countdownStands(seconds, what) {
    const before = this.countdown(await this.follow(await this.shot("stand-a")));
    await sleep(seconds * 1000);
    const after = this.countdown(await this.shot("stand-b"));
    if (before !== after) throw new Failure(`${this.label}: the countdown changed ${what}`);
    log(`${this.label}: the countdown stands ${what}`);
  }

  // The page is alive: its script runs, so the program is not stuck in a loop of its own.
  async alive(what) {
    const answer = await Promise.race([this.page.evaluate(() => 42), sleep(SOON).then(() => 0)]);
    if (answer !== 42) throw new Failure(`${this.label}: the page hangs ${what}`);
  }

  // A rectangle of the screen as it is now, to tell later whether something covers it.
  async remember(name, rect) {
    return crop(await this.shot(name), rect);
  }

  // The menu bar: the strip between the window's title bar and its client area. Its entries
  // are the clusters of dark text pixels along it.
  menuEntries(s) {
    const k = this.scale;
    const y0 = this.client.y - Math.round(17 * k);
    const columns = [];
    for (let x = this.client.x; x < this.client.x + this.clientSize.w; ++x) {
      let dark = false;
      for (let y = y0; y < this.client.y - Math.round(3 * k); ++y) {
        const [r, g, b] = s.at(x, y);
        if (r + g + b < 300) dark = true;
      }
      columns.push(dark);
    }
    const entries = [];
    let start = -1;
    let gap = 0;
    columns.forEach((dark, i) => {
      if (dark) {
        if (start < 0) start = i;
        gap = 0;
      } else if (start >= 0 && ++gap > 10 * k) {
        entries.push({ x: this.client.x + start, w: i - gap - start + 1 });
        start = -1;
      }
    });
    if (start >= 0) entries.push({ x: this.client.x + start, w: columns.length - start });
    return entries;
  }

  // The rows of a menu open under `entry`: from just below the menu bar, the run of the menu's
  // white (or of its highlighted item) at the entry's left, where no item's text reaches, down
  // to the menu's frame. None where no menu is open there. The frame's light grey (239 in
  // Chromium and Firefox) ends the run: below it may stand the white of the clip's picture.
  menuRows(s, entry) {
    const inside = (y) => {
      const rgb = s.at(entry.x, y);
      return Math.min(...rgb.slice(0, 3)) >= 247 || near(rgb, HIGHLIGHT, 40);
    };
    const end = this.client.y + Math.round(120 * this.scale);
    let y = this.client.y;
    while (y < this.client.y + 4 && !inside(y)) ++y;
    const top = y;
    while (y < end && inside(y)) ++y;
    return y - top > 10 * this.scale ? { top, bottom: y } : null;
  }

  // The lines of text of a menu open under `entry`, greyed ones too: the runs of rows, within the
  // menu's, where anything but its white shows. Nothing outside the menu counts, such as the
  // strike clip, which may still be playing below it. A line whose darkest pixel is light grey
  // is `greyed`.
  menuLines(s, entry) {
    const rows = this.menuRows(s, entry);
    if (!rows) return [];
    const found = [];
    let inLine = false;
    for (let y = rows.top; y < rows.bottom; ++y) {
      let darkest = 765;
      for (let x = entry.x; x < entry.x + Math.round(60 * this.scale); ++x) {
        const [r, g, b] = s.at(x, y);
        darkest = Math.min(darkest, r + g + b);
      }
      const text = darkest < 690;
      if (text && !inLine) found.push({ top: y, darkest });
      if (text) found[found.length - 1].darkest = Math.min(found[found.length - 1].darkest, darkest);
      if (!text && inLine) found[found.length - 1].bottom = y;
      inLine = text;
    }
    if (inLine) found[found.length - 1].bottom = rows.bottom;
    return found.map(({ top, bottom, darkest }) => ({ top, bottom, greyed: darkest > 450 }));
  }

  // Follows the window if it has moved or changed its scale since it was last found.
  async follow(s) {
    const box = boxOf(s, MAROON, undefined, 2);
    // A box or a dialog over the window covers it; it has not moved.
    if (!box || box.w <= 200 || box.h <= 150 || (box.x === this.client.x && box.y === this.client.y && box.w === this.clientSize.w)) return s;
    log(`${this.label}: the window moved (client area ${box.w}x${box.h} at ${box.x},${box.y})`);
    await this.settle("the window, moved");
    return this.shot("moved");
  }

  // Whether the client area's bottom corners, below any menu, are where they were found: at
  // another place or scale they are not.
  standsIn(s) {
    const left = this.client.x;
    const right = this.client.x + this.clientSize.w - 1;
    const bottom = this.client.y + this.clientSize.h - 1;
    const maroon = (x, y) => near(s.at(x, y), MAROON, 2);
    return maroon(left, bottom) && maroon(right, bottom) && !maroon(left - 2, bottom) && !maroon(right + 2, bottom) && !maroon(right, bottom + 2);
  }

  // A menu opens under its entry, and the window stays as it was: its place and scale are the
  // page's and the windows', never a menu's.
  async openMenu(menu) {
    const before = await this.follow(await this.shot("menu-bar"));
    // The entries as first found: an entry left highlighted would hide its text.
    const entries = this.entries || this.menuEntries(before);
    if (entries.length !== design.menu.length) throw new Failure(`${this.label}: ${entries.length} menu entries, not ${design.menu.length}`);
    this.entries = entries;
    const entry = entries[menu];
    await this.press(entry.x + Math.floor(entry.w / 2), this.client.y - Math.round(10 * this.scale));
    const lines = await this.waitFor(`the menu under entry ${menu}`, SOON, (s) => {
      if (!this.standsIn(s)) return { moved: boxOf(s, MAROON, undefined, 2) || { x: 0, y: 0, w: 0, h: 0 } };
      const found = this.menuLines(s, entry);
      return found.length === design.menu[menu].items.length ? found : null;
    }, "menu");
    if (lines.moved) {
      const { x, y, w, h } = lines.moved;
      throw new Failure(`${this.label}: the window moved as menu ${menu} opened (client area ${this.clientSize.w}x${this.clientSize.h} at ${this.client.x},${this.client.y} → ${w}x${h} at ${x},${y})`);
    }
    return { entry, lines };
  }

  // Chooses item `item` (0 on) of menu `menu` (0 on): the entry, then the item's line of text
  // in the menu that opens under it. Where `greyed` is given (0 on), that item and no other
  // shows greyed: the level in force, which tells that the last level chosen was the one meant.
  async choose(menu, item, what, greyed = null) {
    const { entry, lines } = await this.openMenu(menu);
    const shown = lines.flatMap((l, i) => (l.greyed ? [i] : []));
    if (greyed !== null && shown.join() !== String(greyed))
      throw new Failure(`${this.label}: menu ${menu} shows items [${shown}] greyed, not ${greyed}`);
    const line = lines[item];
    if (line.greyed) throw new Failure(`${this.label}: ${what} is greyed in menu ${menu}: it cannot be chosen`);
    await this.press(entry.x + Math.round(20 * this.scale), Math.floor((line.top + line.bottom) / 2));
    log(`${this.label}: chose ${what}`);
    await sleep(300);
  }

  async strike(k, health, what = "") {
    await this.follow(await this.shot("before-strike"));
    await this.click(BUTTONS[k - 1]);
    await this.waitGauge(health, `after weapon ${k}${what}`);
  }

  // The patch right of the clip and left of the weapons, which nothing but a box or a dialog
  // covers: boxes stand in the middle of the page.
  centre(s, up = 0) {
    return { x: Math.floor(s.width / 2) + Math.round(66 * this.scale), y: Math.floor(s.height / 2) - up, w: 30, h: 30 };
  }
}

// A window over the middle of the page: what was remembered there has changed.
const covered = (s, rect, remembered) => crop(s, rect) !== remembered;
const hasRed = (s, rect) => boxOf(s, [220, 30, 30], rect, 45) !== null;

// The game window as the page lays it out, in the page's pixels: its element, the one that
// holds the title bar of the game's title, and the canvas Qt draws it in; with the page's
// links, and whether their last letter is seen where it is drawn. Null without such a window.
const pageLayout = (game) =>
  game.page.evaluate((title) => {
    const find = (root) => {
      for (const element of root.querySelectorAll("*")) {
        if (element.classList.contains("title-bar") && element.textContent.trim() === title) return element.parentElement;
        const inside = element.shadowRoot && find(element.shadowRoot);
        if (inside) return inside;
      }
      return null;
    };
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const window = find(document.getElementById("screen"));
    const canvas = window && window.querySelector("canvas");
    if (!canvas) return null;
    const links = document.getElementById("terms");
    const last = links && [...links.querySelectorAll("a")].pop();
    const end = last && box(last);
    const hit = end && document.elementFromPoint(end.right - 2, (end.top + end.bottom) / 2);
    return {
      page: { w: innerWidth, h: innerHeight },
      window: box(window),
      client: box(canvas),
      links: links && box(links),
      seen: !!hit && hit.closest("#terms") !== null,
    };
  }, design.window.title);

// The frame the page draws round the game window, in the page's pixels (the same at every
// scale): how far the canvas lies inside the window's element.
const pageFrame = async (game) => {
  const layout = await pageLayout(game);
  if (!layout) throw new Failure(`${game.label}: no window titled ${design.window.title} with a canvas in the page`);
  const { window: w, client: c } = layout;
  const frame = { left: c.left - w.left, top: c.top - w.top, right: w.right - c.right, bottom: w.bottom - c.bottom };
  log(`${game.label}: the page's frame round the window: ${frame.left}, ${frame.top}, ${frame.right}, ${frame.bottom}`);
  return frame;
};

// What the title bars Qt draws in the page show: each one's text and its pictures' sources.
const titleBars = (game) =>
  game.page.evaluate(() => {
    const bars = [];
    const walk = (root) => {
      for (const element of root.querySelectorAll("*")) {
        if (element.classList.contains("title-bar"))
          bars.push({
            text: element.textContent.trim(),
            pictures: [...element.querySelectorAll("img")].map((img) => img.getAttribute("src") || ""),
          });
        if (element.shadowRoot) walk(element.shadowRoot);
      }
    };
    walk(document.getElementById("screen"));
    return bars;
  });

// The game window's title bar carries the game's icon: it comes once the first picture is on
// the screen, in place of the Qt logo that the title bar's style keeps out of sight meanwhile.
// Looked for well before the round's end at twenty seconds, whose box would bring an icon too.
async function titleIcon(game) {
  const end = Date.now() + 10000;
  for (;;) {
    const pictures = (await titleBars(game)).flatMap((bar) => bar.pictures);
    if (pictures.some((src) => src.startsWith("data:image/png"))) {
      log(`${game.label}: the title bar carries the game's icon`);
      return;
    }
    if (Date.now() > end)
      throw new Failure(`${game.label}: the title bar shows no game icon (${pictures.map((src) => src.slice(0, 24)).join(", ") || "no picture"})`);
    await sleep(100);
  }
}

// Strikes by keyboard and mouse, the countdown, both boxes, About and the colour dialog, a
// missing clip: the game as on the desktop. The page's storage is checked as each page closes.
async function play(browser, servers) {
  // 1. The window as designed, strikes by keyboard and mouse, the countdown, a win.
  let game = new Game(browser, servers.full.url, "win");
  const client = await game.open();
  game.onScreen("at the start");
  await sharper(game, false);
  await titleIcon(game);
  const s0 = await game.shot("start");
  if (game.gauge(s0) !== design.fullHealth) throw new Failure(`the gauge starts at ${game.gauge(s0)}%`);
  await game.countdownRuns("after the start");
  const clip = game.rect(CLIP);
  const firstFrame = crop(s0, clip);
  let health = design.fullHealth;

  // Keyboard: the first weapon has the focus; Tab moves it on to the second.
  await game.page.keyboard.press("Space");
  await game.waitGauge((health -= DAMAGE[0]), "after Space on the first weapon");
  await game.page.keyboard.press("Tab");
  await game.page.keyboard.press("Space");
  // The strike clip plays as the gauge falls, from a first frame like the figure's own: it is
  // looked for in every picture from the strike on, since on a slow machine one picture can
  // come when the clip has ended.
  health -= DAMAGE[1];
  let clipShown = false;
  let fallen = false;
  await game.waitFor(`the gauge at ${health}% and the strike clip after Tab and Space`, SOON, (s) => {
    clipShown = clipShown || crop(s, clip) !== firstFrame;
    fallen = fallen || Math.abs(game.gauge(s) - health) <= 1;
    return fallen && clipShown;
  }, "clip");
  log(`${game.label}: gauge ${health}% and the strike clip after Tab and Space`);
  await game.strike(3, (health -= DAMAGE[2]));
  await game.strike(4, (health -= DAMAGE[3]));
  const middle = game.centre(s0);
  const plain = await game.remember("before-win", middle);
  await game.strike(5, Math.max(0, health - DAMAGE[4]));
  await game.waitFor("the win box", SOON, (s) => covered(s, middle, plain), "win-box");
  await game.alive("with the win box open");
  await game.countdownStands(2.2, "while the win box is open");
  await game.page.keyboard.press("Enter");
  await game.waitFor("the win box to close", SOON, (s) => !covered(s, middle, plain), "win-closed");
  log(`${game.label}: the box came and closed`);

  // About, opened from the menu, with the countdown running on behind it.
  const aboutArea = game.centre(s0, 80);
  const noAbout = await game.remember("before-about", aboutArea);
  await game.choose(MENU.help, 0, "About");
  await game.waitFor("the About window", SOON, (s) => covered(s, aboutArea, noAbout), "about");
  await game.alive("with About open");
  await game.page.keyboard.press("Escape");
  await game.waitFor("the About window to close", SOON, (s) => !covered(s, aboutArea, noAbout), "about-closed");
  log(`${game.label}: About opened and closed`);

  // The colour dialog: a basic colour confirmed becomes the window's background.
  await game.click(COLOUR_BUTTON);
  const dialog = await game.waitFor("the colour dialog", SOON, (s) => {
    const blue = boxOf(s, [0, 0, 255], undefined, 4);
    return blue && blue.w < 40 ? blue : null;
  }, "colour-dialog");
  await game.alive("with the colour dialog open");
  // Qt's own texts are Russian in the page too: the dialog's title is Qt's, not the game's.
  const titles = (await titleBars(game)).map((bar) => bar.text);
  if (!titles.includes("Выбор цвета")) throw new Failure(`${game.label}: the colour dialog's title bar says ${JSON.stringify(titles)}, not Qt's Russian "Выбор цвета"`);
  await game.page.mouse.click(dialog.x + Math.floor(dialog.w / 2), dialog.y + Math.floor(dialog.h / 2));
  await sleep(300);
  await game.shot("colour-chosen");
  await game.page.keyboard.press("Enter");
  await game.waitFor("the blue background", SOON, (s) => near(s.at(client.x + 4, client.y + client.h - 4), [0, 0, 255], 8), "blue");
  log(`${game.label}: the colour dialog set a blue background`);
  await game.close();

  // 2. A loss, with its box over the colour dialog; then " Выход".
  game = new Game(browser, servers.full.url, "loss");
  await game.open();
  await game.choose(MENU.level, 2, "the shortest level");
  const mid = game.centre(await game.shot("level"));
  const bare = await game.remember("before-dialog", mid);
  await game.click(COLOUR_BUTTON);
  const withDialog = await game.covering("the colour dialog", mid, bare, "colour-dialog");
  await game.waitFor("the loss box over the colour dialog", SOON + 1000 * design.levels[2].seconds, (s) => crop(s, mid) !== withDialog, "loss-box");
  await game.alive("with the loss box over the colour dialog");
  await keysReach(game, "the loss box", (label) => label !== "Выбор цвета");  // not the dialog beneath
  await game.countdownStands(2.2, "while the loss box is open");
  await game.page.keyboard.press("Enter");
  await game.waitFor("the loss box to close", SOON, (s) => crop(s, mid) === withDialog, "loss-closed");
  await game.alive("after the loss box closed");
  await game.page.keyboard.press("Escape");
  await game.waitFor("the colour dialog to close", SOON, (s) => crop(s, mid) === bare || !covered(s, mid, withDialog), "dialog-closed");
  log(`${game.label}: the box came over the colour dialog, both closed`);
  await game.choose(MENU.file, 1, "Выход");
  await ended(game);
  await game.close();

  // 3. A missing clip: the error box, no damage, and the game goes on.
  game = new Game(browser, servers.partial.url, "missing");
  const c3 = await game.open();
  const m = game.centre(await game.shot("start"));
  const before = await game.remember("before-error", m);
  await game.click(BUTTONS[2]);
  const errorBox = await game.waitFor("the error box", SOON, (s) => (covered(s, m, before) ? s : null), "error-box");
  const boxArea = { x: c3.x, y: c3.y + 100, w: c3.w, h: 200 };
  if (!hasRed(errorBox, boxArea)) throw new Failure(`${game.label}: the error box shows no error icon`);
  if (game.gauge(errorBox) !== design.fullHealth) throw new Failure(`${game.label}: the failed strike took health: ${game.gauge(errorBox)}%`);
  await game.page.keyboard.press("Enter");
  await game.waitFor("the error box to close", SOON, (s) => !covered(s, m, before), "error-closed");
  await game.strike(1, design.fullHealth - DAMAGE[0], ", the game going on");

  // The loss box over the About window: the same one loop a page can hold.
  await game.choose(MENU.level, 2, "the shortest level");
  const plainAgain = await game.remember("before-about", m);
  await game.choose(MENU.help, 0, "About");
  const withAbout = await game.covering("the About window", m, plainAgain, "about");
  await game.waitFor("the loss box over About", SOON + 1000 * design.levels[2].seconds, (s) => crop(s, m) !== withAbout, "loss-box");
  await game.alive("with the loss box over About");
  await game.page.keyboard.press("Enter");
  await game.waitFor("the loss box to close", SOON, (s) => crop(s, m) === withAbout, "loss-closed");
  await game.page.keyboard.press("Escape");
  await game.waitFor("About to close", SOON, (s) => near(s.at(m.x + 5, m.y + 5), MAROON, 4), "about-closed");
  log(`${game.label}: the loss box came over About, both closed`);
  await game.close();
}

// The page says the game is over where the window was.
async function ended(game) {
  const end = Date.now() + SOON;
  while (!(await game.page.evaluate(() => document.getElementById("screen").hidden && document.getElementById("note").innerText.includes("Игра окончена")))) {
    if (Date.now() > end) throw new Failure(`${game.label}: the page does not say the game is over`);
    await sleep(250);
  }
  await game.shot("ended");
  log(`${game.label}: Выход ended the game and the page says so`);
}

// The keyboard alone into the menu: the desktop's Alt, or F10 where the engine keeps Alt for
// itself, then Down opens " Файл"; Right three times reaches " Помощь", Enter chooses
// " О программе", Escape closes it.
async function keyboard(browser, servers) {
  const game = new Game(browser, servers.full.url, "keyboard");
  await game.open();
  const s0 = await game.shot("start");
  const entries = game.menuEntries(s0);
  const opened = (s) => game.menuLines(s, entries[0]).length === design.menu[0].items.length;
  let key = null;
  for (const tried of ["Alt", "F10"]) {
    await game.page.keyboard.press(tried);
    await game.page.keyboard.press("ArrowDown");
    try {
      await game.waitFor(`the menu opened by ${tried} and Down`, SOON / 4, opened, "menu");
      key = tried;
      break;
    } catch (e) {
      if (!(e instanceof Failure)) throw e;
      await game.page.keyboard.press("Escape");
      await game.page.keyboard.press("Escape");
    }
  }
  if (!key) throw new Failure(`${game.label}: neither Alt nor F10, then Down, opened the first menu`);
  log(`${game.label}: ${key} and Down opened the first menu`);
  const aboutArea = game.centre(s0, 80);
  const noAbout = crop(s0, aboutArea);
  for (let i = 0; i < MENU.help; ++i) await game.page.keyboard.press("ArrowRight");
  await game.page.keyboard.press("Enter");
  await game.waitFor("About, chosen by keyboard", SOON, (s) => covered(s, aboutArea, noAbout), "about");
  await game.page.keyboard.press("Escape");
  await game.waitFor("About to close", SOON, (s) => !covered(s, aboutArea, noAbout), "about-closed");
  log(`${game.label}: About chosen and closed by keyboard alone`);
  await game.close();
}

// The page made smaller mid-game, at each density: the whole window stays on it, in its middle,
// clear of the page's links, and as large as that allows. WebKit's window here takes no density
// of its own and no width below about 450.
const resizeWalks = {
  default: [
    [1, [[1280, 800], [800, 600], [500, 450], [1024, 768], [844, 390], [640, 300], [683, 340]]],
    [2, [[683, 340], [640, 300], [360, 640], [420, 400], [320, 480], [390, 844]]],
  ],
  webkit: [[1, [[1280, 800], [800, 600], [500, 450], [1024, 768], [844, 390], [640, 300], [683, 340]]]],
};
async function resize(browser, servers) {
  for (const [density, sizes] of resizeWalks[browser.name] || resizeWalks.default) {
    // At density 1 from the default page, at 2 from the walk's first size.
    const viewport = density === 1 ? null : [...sizes[0], { deviceScaleFactor: density }];
    const game = new Game(browser, servers.full.url, `resize@${density}`, { viewport });
    await game.open();
    for (const [w, h] of sizes) {
      if (w !== game.window.screen.w || h !== game.window.screen.h) {
        await game.page.resize(w, h);
        await game.settle(`the window at ${w}x${h}`);
      }
      game.onScreen(`at ${w}x${h}`);
      await clearOfLinks(game, `at ${w}x${h} at density ${density}`);
    }
    await game.strike(1, design.fullHealth - DAMAGE[0], " after the resizes");
    await game.close();
  }
}

// The game window, frame and title bar included, and the page's links as the page lays them
// out: both whole within the page, apart, and the links' last letter seen where it is drawn.
// A window shown smaller could be no larger: 3 % more of its client area would leave the page
// or come nearer the links than their own margin from the page's edge.
async function clearOfLinks(game, what) {
  const found = await pageLayout(game);
  if (!found) throw new Failure(`${game.label}: no window titled ${design.window.title} with a canvas in the page ${what}`);
  const { page, window, client, links, seen } = found;
  if (!links) throw new Failure(`${game.label}: the page has no links to its terms ${what}`);
  const within = (r) => r.left >= 0 && r.top >= 0 && r.right <= page.w && r.bottom <= page.h;
  const apart = (a, b, gap = 0) =>
    a.right + gap <= b.left || b.right + gap <= a.left || a.bottom + gap <= b.top || b.bottom + gap <= a.top;
  const shown = (r) => `${(r.right - r.left).toFixed(1)}x${(r.bottom - r.top).toFixed(1)} at ${r.left.toFixed(1)},${r.top.toFixed(1)}`;
  const where = `the window ${shown(window)}, the links ${shown(links)}, on the ${page.w}x${page.h} page ${what}`;
  if (!within(window)) throw new Failure(`${game.label}: the window is not whole on the page: ${where}`);
  if (!within(links) || !seen) throw new Failure(`${game.label}: the links' end is not seen: ${where}`);
  if (!apart(window, links)) throw new Failure(`${game.label}: the window covers the links: ${where}`);
  if (game.scale < 0.99) {
    const dw = 0.015 * (client.right - client.left);
    const dh = 0.015 * (client.bottom - client.top);
    const larger = { left: window.left - dw, top: window.top - dh, right: window.right + dw, bottom: window.bottom + dh };
    if (within(larger) && apart(larger, links, links.left))
      throw new Failure(`${game.label}: the window is smaller than it need be, at scale ${game.scale.toFixed(3)}: ${where}`);
  }
  log(`${game.label}: ${where}: whole, clear of the links${game.scale < 0.99 ? " and no smaller than need be" : ""}`);
}

// A phone: 390×844 at density 3, touch only. Taps strike, a long press is one strike, every
// menu item is reached by touch, About closes by a tap on its close box, the window is whole
// on screen; then other phones and a turn of the phone.
async function phone(browser, servers) {
  const mobile = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const game = new Game(browser, servers.full.url, "phone", { device: "touch", viewport: [390, 844, mobile] });
  await game.open();
  game.onScreen("at 390x844");
  // Nothing here turns the phone or resizes the page: a resize would be the test's own doing,
  // and the game closes its menus on it as on a turn.
  await game.page.evaluate(() => {
    window.tulvoResizes = 0;
    addEventListener("resize", () => ++window.tulvoResizes);
  });
  await sharper(game, true);
  // Over the game a finger neither zooms, scrolls, selects nor pulls to refresh: a headless
  // engine does none of these by itself, so the page's own settings for it are read instead.
  const touchy = await game.page.evaluate(() => {
    const style = getComputedStyle(document.getElementById("screen"));
    return {
      touchAction: style.touchAction,
      userSelect: style.userSelect || style.webkitUserSelect,
      overscroll: getComputedStyle(document.documentElement).overscrollBehaviorY,
      viewport: document.querySelector('meta[name="viewport"]').content,
    };
  });
  if (touchy.touchAction !== "none" || touchy.userSelect !== "none" || touchy.overscroll !== "none" || !/user-scalable=no/.test(touchy.viewport))
    throw new Failure(`${game.label}: the page lets a finger move or zoom it: ${JSON.stringify(touchy)}`);
  // The countdown is paused while a finger walks the menus, which takes longer than a level.
  await game.choose(MENU.settings, 0, "Пауза");
  await game.countdownStands(2.2, "after Пауза by touch");
  // Every menu opens under a finger with all its items; each closes again by a tap on the page
  // beside the window.
  const beside = [Math.floor(game.window.screen.w / 2), Math.floor(game.window.y / 2)];
  const plain = await game.shot("menus-closed");
  // The menu bar shows the open menu's entry highlighted.
  const bar = { x: game.client.x, y: game.client.y - Math.round(17 * game.scale), w: game.clientSize.w, h: Math.round(15 * game.scale) };
  for (let menu = 0; menu < design.menu.length; ++menu) {
    await game.openMenu(menu);
    log(`${game.label}: menu ${design.menu[menu].caption.trim()} opened by touch`);
    await game.page.touch.tap(...beside);
    await game.waitFor("the menu to close by a tap beside it", SOON, (s) => crop(s, bar) === crop(plain, bar), "menu-closed");
  }
  await game.choose(MENU.settings, 1, "Продолжить");
  await game.countdownRuns("after Продолжить by touch");
  // A level chosen by touch starts the time and the health afresh: the longest but the one in
  // force, which is greyed, so that the strikes below fit in its time on a busy machine.
  await game.choose(MENU.level, 1, design.levels[1].caption.trim(), 0);
  let health = design.fullHealth;
  await game.strike(1, (health -= DAMAGE[0]), " by a tap");
  await game.page.touch.hold(...game.at(BUTTONS[1]), 1500);
  await game.waitGauge((health -= DAMAGE[1]), "after a long press on weapon 2");
  await sleep(1500);
  if (Math.abs(game.gauge(await game.shot("held")) - health) > 1) throw new Failure(`${game.label}: a long press struck more than once`);
  log(`${game.label}: a long press is one strike`);
  await game.choose(MENU.level, 0, "Новичок", 1);

  // About by touch, closed by a tap on its close box: the right end of its title bar.
  const s0 = await game.shot("before-about");
  await game.choose(MENU.help, 0, "About");
  const about = await game.waitFor("About by touch", SOON, (s) => {
    // Looked for below the game's title and menu bars and its running news line, which change
    // by themselves as About takes the keyboard.
    const changed = { x: s.width, y: s.height, r: -1, b: -1 };
    for (let y = game.client.y + Math.round(25 * game.scale); y < s.height; y += 1)
      for (let x = game.client.x; x < game.client.x + game.clientSize.w; x += 1)
        // Plainly changed: not the window's soft shadow on the page.
        if (!near(s.at(x, y), s0.at(x, y), 60)) {
          changed.x = Math.min(changed.x, x);
          changed.y = Math.min(changed.y, y);
          changed.r = Math.max(changed.r, x);
          changed.b = Math.max(changed.b, y);
        }
    return changed.r - changed.x > 100 * game.scale && changed.b - changed.y > 100 * game.scale ? changed : null;
  }, "about");
  await game.page.touch.tap(about.r - Math.round(12 * game.scale), about.y + Math.round(11 * game.scale));
  // Its title bar, over what stood there before, is gone.
  const title = { x: about.x + 30, y: about.y + 2, w: about.r - about.x - 60, h: Math.round(12 * game.scale) };
  await game.waitFor("About to close by a tap on its close box", SOON, (s) => crop(s, title) === crop(s0, title), "about-closed");
  log(`${game.label}: About closed by a tap on its close box`);

  const resizes = await game.page.evaluate(() => window.tulvoResizes);
  if (resizes) throw new Failure(`${game.label}: the page changed size ${resizes} times with the phone held still`);
  await game.choose(MENU.file, 1, "Выход");
  await ended(game);
  await game.close();
}

// Phones of other sizes, and a phone turned: the whole window on screen and centred each time,
// and a tap strikes. Each phone is a fresh game, so that its turns fit in one level's time.
async function phones(browser, servers) {
  const mobile = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  for (const turns of [
    [
      [390, 844, "upright"],
      [844, 390, "turned to landscape"],
      [390, 844, "turned back"],
    ],
    [
      [360, 640, "upright"],
      [640, 360, "turned"],
    ],
  ]) {
    const [[w0, h0]] = turns;
    const game = new Game(browser, servers.full.url, `phone-${w0}x${h0}`, { device: "touch", viewport: [w0, h0, mobile] });
    await game.open();
    let health = design.fullHealth;
    // The window at each page size, as first shown there: the same whenever the page is that
    // size again, whatever it was in between.
    const shown = new Map();
    for (const [w, h, what] of turns) {
      if (w !== game.window.screen.w || h !== game.window.screen.h) {
        await game.page.resize(w, h, { isLandscape: w > h });
        await game.settle(`the window ${what}`);
      }
      game.onScreen(`${what} (${w}x${h})`);
      await clearOfLinks(game, `${what} (${w}x${h})`);
      const window = JSON.stringify({ client: game.client, size: game.clientSize });
      if (shown.has(`${w}x${h}`) && shown.get(`${w}x${h}`) !== window)
        throw new Failure(`${game.label}: at ${w}x${h} the window is ${window} ${what}, not ${shown.get(`${w}x${h}`)} as before`);
      shown.set(`${w}x${h}`, window);
      await game.strike(1, (health -= DAMAGE[0]), ` by a tap ${what}`);
    }
    await game.close();
  }
}

// What a screen reader hears follows the game, politely and only what changed: the time and
// the health at the start, then the health after a strike and the time when it matters (not
// at every tick). Nothing in the page's accessible tree is English.
async function status(browser, servers) {
  const game = new Game(browser, servers.full.url, "status");
  await game.open();
  const read = () => game.page.evaluate(() => document.getElementById("status").textContent);
  const until = async (what, test) => {
    const end = Date.now() + SOON;
    for (;;) {
      const text = await read();
      if (test(text)) return text;
      if (Date.now() > end) throw new Failure(`${game.label}: the status region says "${text}", not ${what}`);
      await sleep(100);
    }
  };
  const live = await game.page.evaluate(() => document.getElementById("status").getAttribute("aria-live"));
  if (live !== "polite") throw new Failure(`${game.label}: the status region is ${live}, not polite`);
  const first = await until("the time and the health at the start", (t) => t === `Осталось секунд: ${design.levels[0].seconds}. Здоровье Тулво: ${design.fullHealth} %.`);
  await game.countdownRuns("once");
  await game.countdownRuns("twice");
  if ((await read()) !== first) throw new Failure(`${game.label}: the status region said "${await read()}" on an ordinary tick`);
  const hit = `Здоровье Тулво: ${design.fullHealth - DAMAGE[0]} %.`;
  await game.strike(1, design.fullHealth - DAMAGE[0]);
  await until(`"${hit}"`, (t) => t.includes(hit) && !/Осталось секунд: (1[6-9]|2\d)\./.test(t));
  await until("the time at 15 seconds", (t) => /^Осталось секунд: 15\.$/.test(t));
  log(`${game.label}: the status region is polite and says what changed ("${first}", "${hit}", "${await read()}")`);
  await treeInRussian(game);
  await game.close();
}

// Whether a text a screen reader would read is English: the game's name and a web address the
// game shows are not.
const english = (t) => /[A-Za-z]{3,}/.test((t || "").replace(/Tulvobash II|\b(?:[a-z\d-]+\.)+[a-z]{2,}\b/gi, ""));

// No name in the tree as the browser hands it to a screen reader is English.
async function treeInRussian(game) {
  const names = [];
  const walk = (node) => {
    if (!node) return;
    if (node.name) names.push(node.name);
    (node.children || []).forEach(walk);
  };
  walk(await game.page.page.accessibility.snapshot({ interestingOnly: false }));
  const wrong = names.filter(english);
  if (wrong.length) throw new Failure(`${game.label}: the accessible tree says ${JSON.stringify(wrong)}`);
  log(`${game.label}: the accessible tree has ${names.length} names, none English`);
}

// The screen reader let in after a menu has been opened and closed, as a blind player who tried
// the menus first would: the switch puts every window's elements in the page, each weapon and
// each menu item by its name, nothing in English; no error is reported, the game plays on, and
// a menu opens and closes again. The errors are gathered in the page itself, where every
// engine, WebKit's too, reports what a handler of the page threw.
async function reader(browser, servers) {
  const game = new Game(browser, servers.full.url, "reader");
  await game.open();
  await game.page.evaluate(() => {
    window.playErrors = [];
    addEventListener("error", (e) => playErrors.push(e.message));
    addEventListener("unhandledrejection", (e) => playErrors.push(String(e.reason)));
  });
  const menuOnce = async (what) => {
    const plain = await game.shot("menu-closed");
    const { entry } = await game.openMenu(MENU.file);
    await game.page.keyboard.press("Escape");
    await game.waitFor(`the menu to close by Escape ${what}`, SOON, (s) => game.menuLines(s, plain, entry).length === 0, "menu-closed");
    log(`${game.label}: a menu opened and closed ${what}`);
  };
  await menuOnce("before the screen reader");
  const switches = await game.page.evaluate((selector) => {
    const found = [];
    const walk = (root) => {
      for (const element of root.querySelectorAll("*")) {
        if (element.matches(selector)) found.push(element);
        if (element.shadowRoot) walk(element.shadowRoot);
      }
    };
    walk(document);
    // What a screen reader does with a button: a click on it.
    for (const button of found) button.click();
    return found.map((button) => button.textContent);
  }, "button.hidden-visually-read-by-screen-reader");
  if (!switches.length) throw new Failure(`${game.label}: the page has no switch for screen readers`);
  log(`${game.label}: pressed the switch ${JSON.stringify(switches)}`);
  // The elements Qt puts under each window for screen readers, by their names.
  const elements = () =>
    game.page.evaluate(() => {
      const found = [];
      const walk = (root) => {
        for (const element of root.querySelectorAll(".qt-window-a11y-container *")) found.push((element.title || element.textContent).trim());
        for (const element of root.querySelectorAll("*")) if (element.shadowRoot) walk(element.shadowRoot);
      };
      walk(document);
      return found;
    });
  const wanted = [...design.weapons.map((w) => w.caption), ...design.menu.flatMap((m) => m.items.map((i) => i.caption.trim()))];
  const end = Date.now() + SOON;
  for (;;) {
    const found = await elements();
    const missing = wanted.filter((name) => !found.includes(name));
    if (!missing.length) break;
    if (Date.now() > end) throw new Failure(`${game.label}: after the switch the page's elements for screen readers lack ${JSON.stringify(missing)}`);
    await sleep(100);
  }
  log(`${game.label}: every weapon and menu item is in the page for screen readers`);
  await pageNames(game);
  // The browser's own tree comes through Chromium's protocol alone.
  if (browser.name === "chromium") await treeInRussian(game);
  await game.countdownRuns("with the screen reader in");
  await game.strike(1, design.fullHealth - DAMAGE[0], " with the screen reader in");
  await menuOnce("with the screen reader in");
  const errors = await game.page.evaluate(() => playErrors);
  if (errors.length) throw new Failure(`${game.label}: the page reported ${errors.join("; ")}`);
  await game.close();
}

// A mouse, a finger and a pen where the window is shown smaller, at each scale the fit chooses
// and under a browser's zoom (683×340 at density 2 is a 1366×768 laptop at 200 %): the middle
// and both inner corners of every weapon button strike with that weapon, and the menu's items
// do what they say. A press that lands beside its place strikes a neighbour, whose damage
// differs, or nothing. Each engine plays the devices its driver can make: Firefox's has no pen;
// WebKit's makes a touch a mouse's, and its pen, once a page takes a press for itself as Qt
// does, lifts no more (a plain page that captures a pen's pointerdown and prevents its default
// gets no pen event after it). WebKit's window here takes no density of its own and no width
// below about 450: it is made low instead.
const pointerRows = {
  default: [
    [360, 640, 2, "mouse"],
    [844, 390, 1, "mouse"],
    [420, 400, 2, "mouse"],
    [320, 480, 1, "mouse"],
    [683, 340, 2, "mouse"],
    [360, 640, 2, "touch"],
    [844, 390, 1, "touch"],
    [320, 480, 1, "touch"],
  ],
  chromium: [
    [360, 640, 2, "pen"],
    [844, 390, 1, "pen"],
    [320, 480, 1, "pen"],
  ],
  webkit: [
    [844, 390, 1, "mouse"],
    [800, 362, 1, "mouse"],
    [683, 340, 1, "mouse"],
    [640, 300, 1, "mouse"],
  ],
};
const pointerTable = (engine) => (engine === "webkit" ? pointerRows.webkit : [...pointerRows.default, ...(pointerRows[engine] || [])]);

async function pointer(browser, servers) {
  const inset = 3;
  for (const [w, h, dpr, device] of pointerTable(browser.name)) {
    const viewport = [w, h, { deviceScaleFactor: dpr, hasTouch: device === "touch" }];
    const game = new Game(browser, servers.full.url, `pointer-${device}-${w}x${h}@${dpr}`, { device, viewport });
    await game.open();
    const [pageW, pageH] = await game.page.evaluate(() => [innerWidth, innerHeight]);
    if (pageW !== w || pageH !== h) throw new Failure(`${game.label}: the page is ${pageW}x${pageH}, not ${w}x${h}`);
    if (game.scale > 0.99) throw new Failure(`${game.label}: the window is not shown smaller (scale ${game.scale.toFixed(3)})`);
    await game.choose(MENU.settings, 0, "Пауза");
    await game.countdownStands(2.2, `after Пауза by ${device}`);
    await game.choose(MENU.settings, 1, "Продолжить");
    await game.countdownRuns(`after Продолжить by ${device}`);
    // The strikes start on a fresh level, the countdown having run since the page opened: the
    // two longest take turns, since the level in force is greyed in the menu.
    let health = 0;
    let refilled = 0;
    let level = 0;
    for (let k = 1; k <= BUTTONS.length; ++k) {
      const [x, y, bw, bh] = BUTTONS[k - 1];
      const caption = design.weapons[k - 1].caption;
      for (const [where, place] of [
        ["middle", BUTTONS[k - 1]],
        ["top left corner", [x + inset, y + inset, 0, 0]],
        ["bottom right corner", [x + bw - 1 - inset, y + bh - 1 - inset, 0, 0]],
      ]) {
        // A new level for each weapon, and before the health or the time runs out.
        if (where === "middle" || health - DAMAGE[k - 1] < 1 || Date.now() - refilled > 5000) {
          const inForce = level;
          level = 1 - level;
          const caption = design.levels[level].caption.trim();
          await game.choose(MENU.level, level, caption, inForce);
          await game.waitGauge(design.fullHealth, `after ${caption} by ${device}`);
          health = design.fullHealth;
          refilled = Date.now();
        }
        await game.click(place);
        await game.waitGauge((health -= DAMAGE[k - 1]), `after a ${device} press on the ${where} of ${caption}`);
      }
    }
    log(`${game.label}: every weapon struck from its middle and its corners, scale ${game.scale.toFixed(3)}`);
    if (device === "mouse") await wheel(game);
    await game.close();
  }
}

// The wheel where the window is shown smaller. Nothing of the game's own takes it; the colour
// dialog's number boxes do, each stepping its number by one a notch. From black, the notches
// given over red, green and blue make a colour that says which box each turn reached: one
// that reached tone or saturation changes nothing, brightness makes a grey, a neighbour
// another channel. Confirmed, the colour is the window's background.
async function wheel(game) {
  // Paused, the level's time never ends with a box over the dialog.
  await game.choose(MENU.settings, 0, "Пауза");
  const before = await game.shot("before-dialog");
  await game.click(COLOUR_BUTTON);
  const { boxes, opened } = await game.waitFor("the colour dialog's six number boxes", SOON, (s) => {
    const found = numberBoxes(s);
    return found.length === 6 && crop(s, found[0]) !== crop(before, found[0]) ? { boxes: found, opened: s } : null;
  }, "colour-dialog");
  // Tone and red, saturation and green, brightness and blue, row by row.
  const [red, green, blue] = [boxes[1], boxes[3], boxes[5]];
  const want = [3, 5, 7];
  for (const [i, box] of [red, green, blue].entries()) {
    await game.page.mouse.wheel(box.x + Math.floor(box.w / 2), box.y + Math.floor(box.h / 2), want[i]);
    // The dialog shows the number before the next turn: each box is read for a change alone.
    await game.waitFor(`a new number in the colour dialog's box ${2 * i + 2}`, SOON, (s) => crop(s, box) !== crop(opened, box), "wheel");
  }
  await game.page.keyboard.press("Enter");
  const [x, y] = [game.client.x + 4, game.client.y + game.clientSize.h - 4];
  let got = null;
  try {
    await game.waitFor(`the background ${want.join(",")}`, SOON, (s) => near((got = s.at(x, y).slice(0, 3)), want, 0), "wheeled");
  } catch (e) {
    if (e instanceof Failure) throw new Failure(`${game.label}: the wheel over red, green and blue made the background ${got}, not ${want}`);
    throw e;
  }
  log(`${game.label}: the wheel set red, green and blue to ${want.join(", ")} in the colour dialog`);
}

// The colour dialog's number boxes, top to bottom and left to right: its white fields about
// twice as wide as high. The other white fields are the squares of the colours and the one
// long line of the colour's name.
function numberBoxes(s) {
  const seen = new Uint8Array(s.width * s.height);
  const white = (x, y) => {
    const [r, g, b] = s.at(x, y);
    return r === 255 && g === 255 && b === 255;
  };
  const boxes = [];
  for (let y0 = 0; y0 < s.height; ++y0)
    for (let x0 = 0; x0 < s.width; ++x0) {
      if (seen[y0 * s.width + x0] || !white(x0, y0)) continue;
      let [left, top, right, bottom, count] = [x0, y0, x0, y0, 0];
      const stack = [[x0, y0]];
      seen[y0 * s.width + x0] = 1;
      while (stack.length) {
        const [x, y] = stack.pop();
        ++count;
        [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
        for (const [nx, ny] of [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]])
          if (nx >= 0 && ny >= 0 && nx < s.width && ny < s.height && !seen[ny * s.width + nx] && white(nx, ny)) {
            seen[ny * s.width + nx] = 1;
            stack.push([nx, ny]);
          }
      }
      const [w, h] = [right - left + 1, bottom - top + 1];
      // Filled but for the digits within.
      if (h >= 10 && h <= 40 && w >= 1.5 * h && w <= 3.5 * h && count > 0.7 * w * h) boxes.push({ x: left, y: top, w, h });
    }
  return boxes.sort((a, b) => (Math.abs(a.y - b.y) > a.h / 2 ? a.y - b.y : a.x - b.x));
}

// What a screen reader walks in the page: no English, a Russian name on every window's canvas
// (the game window's is the game's name) and on each title bar's buttons, and no picture
// without its text.
async function pageNames(game) {
  const found = await game.page.evaluate(() => {
    const seen = [];
    const walk = (root) => {
      for (const element of root.querySelectorAll("*")) {
        if (element.shadowRoot) walk(element.shadowRoot);
        // A window's canvas is itself hidden, as Qt makes it, but still carries its name.
        const under = element.tagName === "CANVAS" ? element.parentElement : element;
        if ((under && under.closest("[aria-hidden=true]")) || ["STYLE", "SCRIPT"].includes(element.tagName)) continue;
        const text = [...element.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join(" ").trim();
        const kind = element.tagName === "CANVAS" ? "canvas" : element.classList.contains("image-button") ? "title-bar button" : element.tagName === "IMG" ? "picture" : "";
        seen.push({ kind, text, label: element.getAttribute("aria-label"), title: element.getAttribute("title"), alt: element.getAttribute("alt") });
      }
    };
    walk(document.getElementById("screen"));
    return seen;
  });
  const wrong = found.filter(
    (e) =>
      english(e.text) ||
      english(e.label) ||
      english(e.title) ||
      (e.kind === "picture" && e.alt === null) ||
      (e.kind === "canvas" && !/[А-Яа-яЁё]|Tulvobash II/.test(e.label || "")) ||
      (e.kind === "title-bar button" && !/[А-Яа-яЁё]/.test(e.label || "")),
  );
  if (wrong.length) throw new Failure(`${game.label}: the page's accessible elements say ${JSON.stringify(wrong.slice(0, 6))}`);
  log(`${game.label}: ${found.filter((e) => e.kind && e.kind !== "picture").length} canvases and title-bar buttons named in Russian, nothing English`);
}

// The label of the picture of the window whose element holds the browser's keys (Qt hands
// them to the window's canvas or to an input of its own inside the window), looked for inside
// shadow roots; null where no window holds them.
const keysAt = (game) =>
  game.page.evaluate(() => {
    let node = document.activeElement;
    while (node && node.shadowRoot && node.shadowRoot.activeElement) node = node.shadowRoot.activeElement;
    for (; node; node = node.parentElement || (node.parentNode && node.parentNode.host) || null) {
      const canvas = node.tagName === "CANVAS" ? node : node.querySelector && node.querySelector("canvas[aria-label]");
      if (canvas) return canvas.getAttribute("aria-label") || "";
    }
    return null;
  });

// Waits until `wanted` accepts where the browser's keys are: the label of the window that
// holds them, or null where the page itself holds them (Qt then takes them for its active
// window, as Chromium does).
async function keysReach(game, what, wanted) {
  const until = Date.now() + SOON;
  let label;
  while (!wanted((label = await keysAt(game)))) {
    if (Date.now() > until) throw new Failure(`${game.label}: the keys do not reach ${what}: the browser's focus is on ${label === null ? "no window" : `the window ${JSON.stringify(label)}`}`);
    await sleep(100);
  }
}

// Focus follows the active window: with About open, a click on the game window's title bar or
// on the page beside the windows leaves About active, and Escape still closes it.
async function focus(browser, servers) {
  const game = new Game(browser, servers.full.url, "focus");
  await game.open();
  const aboutArea = game.centre(await game.shot("start"), 80);
  const noAbout = await game.remember("before-about", aboutArea);
  const places = [
    ["the game window's title bar", [game.window.x + 30, game.window.y + 10]],
    ["the page beside the windows", [Math.floor(game.window.x / 2), Math.floor(game.window.y / 2)]],
  ];
  for (const [what, [x, y]] of places) {
    await game.choose(MENU.help, 0, "About");
    await game.waitFor("the About window", SOON, (s) => covered(s, aboutArea, noAbout), "about");
    await game.page.mouse.click(x, y);
    await sleep(500);
    await game.page.keyboard.press("Escape");
    await game.waitFor(`About to close by Escape after a click on ${what}`, SOON, (s) => !covered(s, aboutArea, noAbout), "about-closed");
    log(`${game.label}: Escape closed About after a click on ${what}`);
  }
  // Every window has been shown once.
  await game.choose(MENU.help, 0, "About");
  await game.waitFor("the About window", SOON, (s) => covered(s, aboutArea, noAbout), "about");
  await pageNames(game);
  await game.close();
}

// At a scale below 1 on a dense screen, the window after ticks, strikes and dialogs is pixel
// for pixel what a fresh paint of the same state gives: the window painted anew for another
// page size and then for this one again. The keyboard plays, and the round is left to run out,
// after which nothing changes; compared in the screen's own pixels.
async function residue(browser, servers) {
  for (const [w, h, density] of [
    [360, 640, 2],
    [390, 844, 3],
  ]) {
    const game = new Game(browser, servers.full.url, `residue-${w}x${h}@${density}`, { viewport: [w, h, { deviceScaleFactor: density }] });
    await game.open();
    const started = Date.now();
    const middle = game.centre(await game.shot("start"));
    const plain = await game.remember("plain", middle);
    let health = design.fullHealth;
    await game.page.keyboard.press("Space");
    await game.waitGauge((health -= DAMAGE[0]), "after Space on the first weapon");
    await game.page.keyboard.press("Tab");
    await game.page.keyboard.press("Space");
    await game.waitGauge((health -= DAMAGE[1]), "after Tab and Space");
    // The colour button, after the other weapons: its dialog opened and closed.
    for (let i = 0; i < BUTTONS.length - 1; ++i) await game.page.keyboard.press("Tab");
    await game.page.keyboard.press("Space");
    await game.waitFor("the colour dialog", SOON, (s) => covered(s, middle, plain), "colour-dialog");
    await game.page.keyboard.press("Escape");
    await game.waitFor("the colour dialog to close", SOON, (s) => !covered(s, middle, plain), "dialog-closed");
    await game.waitFor("the loss box", SOON + 1000 * design.levels[0].seconds - (Date.now() - started), (s) => covered(s, middle, plain), "loss-box");
    await game.page.keyboard.press("Enter");
    await game.waitFor("the loss box to close", SOON, (s) => !covered(s, middle, plain), "loss-closed");
    await game.page.page.mouse.move(1, 1);
    // The client area in device pixels, less its outermost row and column on each side: there
    // the canvas meets the window's frame, and the browser's blending of a box that ends inside
    // a pixel decides them, not the game's painting.
    const client = { x: game.client.x * density + 1, y: game.client.y * density + 1, w: game.clientSize.w * density - 2, h: game.clientSize.h * density - 2 };
    const full = async (name) => {
      const png = Buffer.from(await game.page.page.screenshot());
      fs.writeFileSync(path.join(screens, `${String(++Game.shotNo).padStart(3, "0")}-${game.label}-${name}.png`), png);
      return decodePng(png);
    };
    // The same picture twice in a row: nothing moves any more.
    let before = await full("played");
    for (let last = null; !last || crop(before, client) !== crop(last, client); ) {
      await sleep(1000);
      last = before;
      before = await full("played");
    }
    const shown = JSON.stringify([game.client, game.clientSize]);
    await game.page.resize(w + 60, h + 60);
    await game.settle("the window at another size");
    await game.page.resize(w, h);
    await game.settle("the window at its size again");
    if (JSON.stringify([game.client, game.clientSize]) !== shown) throw new Failure(`${game.label}: the window stands elsewhere after the page's size came back`);
    const after = await full("painted-afresh");
    let differ = 0;
    let first = null;
    for (let y = client.y; y < client.y + client.h; ++y)
      for (let x = client.x; x < client.x + client.w; ++x)
        if (!near(before.at(x, y), after.at(x, y), 0)) {
          ++differ;
          first = first || [x - client.x, y - client.y];
        }
    if (differ)
      throw new Failure(`${game.label}: ${differ} device pixels of the window differ from a fresh paint, the first at ${first} of the client area (scale ${game.scale.toFixed(3)})`);
    log(`${game.label}: after ticks, strikes and dialogs the window is a fresh paint, pixel for pixel (scale ${game.scale.toFixed(3)})`);
    await game.close();
  }
}

// Loading: the page shows how much of how much; the program and its data come side by side;
// a second visit plays without the network.
async function loading(browser, folder) {
  const server = await serve(folder, { gzip: true });
  try {
    const game = new Game(browser, server.url, "loading");
    game.page = await browser.newPage();
    const cdp = await game.page.page.createCDPSession();
    await cdp.send("Network.enable");
    // A slow line, so that the progress has time to show.
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 50, downloadThroughput: 8e6 / 8, uploadThroughput: 1e6 / 8 });
    await game.page.goto(server.url);
    // The amounts the page shows until the game window is there.
    const seen = new Set();
    const end = Date.now() + LOADED;
    for (;;) {
      const text = await game.page.evaluate(() => document.getElementById("note").innerText);
      const got = /Загрузка: ([\d,]+) из ([\d,]+) МБ/.exec(text);
      if (got) seen.add(got[1]);
      const s = decodePng(await game.page.screenshot());
      const box = boxOf(s, MAROON, undefined, 2);
      if (box && box.w > 200) break;
      if (Date.now() > end) throw new Failure(`loading: the game did not start; the page says "${text}"`);
      await sleep(100);
    }
    if (seen.size < 3) throw new Failure(`loading: the page showed ${seen.size} different amounts loaded, not a progress`);
    log(`loading: the page showed the progress (${[...seen].slice(0, 4).join(", ")}, … MB)`);
    // The browser's own times of each request: asked for, and all of it come.
    const times = await game.page.evaluate(() =>
      Object.fromEntries(performance.getEntriesByType("resource").map((e) => [e.name.split("/").pop(), [e.startTime, e.responseEnd]])),
    );
    const wasm = times[named(folder, "tulvobash.wasm")];
    const data = times[named(folder, "tulvobash.data")];
    if (!wasm || !data || data[0] > wasm[1] || wasm[0] > data[1])
      throw new Failure(`loading: the program and its data package were not fetched side by side (${JSON.stringify({ wasm, data })})`);
    log(`loading: the data package was asked for ${(data[0] - wasm[0]).toFixed(0)} ms after the program, ${(wasm[1] - data[0]).toFixed(0)} ms before it had come`);
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await game.settle();
    // Offline: the service worker has kept the build; the server then goes away.
    const end2 = Date.now() + LOADED;
    while ((await game.page.evaluate(() => document.documentElement.dataset.offline)) !== "ready") {
      if (Date.now() > end2) throw new Failure("loading: the page did not keep its files for offline play");
      await sleep(250);
    }
    // What the page downloaded is what it kept: the program and its data came once.
    const twice = ["tulvobash.wasm", "tulvobash.data"].filter(
      (f) => server.sent.requests.filter((r) => r.file === `/${named(folder, f)}`).length > 1,
    );
    if (twice.length) throw new Failure(`loading: keeping the build for offline play downloaded ${twice.join(" and ")} again`);
    await game.page.close();
    await server.close();
    const again = new Game(browser, server.url, "offline");
    await again.open();
    await again.strike(1, design.fullHealth - DAMAGE[0], " offline");
    log("offline: a second visit plays without the server");
    await again.close();
  } finally {
    await server.close();
  }
}

// Never a blank page: without WebGL the page either plays or says why in Russian, on top of
// everything; so does a download that fails, and a program that cannot start.
async function says(game, what, pattern) {
  const end = Date.now() + LOADED;
  for (;;) {
    const seen = await game.page.evaluate(() => {
      const note = document.getElementById("note");
      const box = note.getBoundingClientRect();
      const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return {
        text: note.innerText,
        shown: !note.hidden && box.width > 0 && note.contains(top),
        maroon: false,
      };
    });
    if (seen.shown && pattern.test(seen.text)) {
      await game.shot("says");
      log(`${game.label}: the page says "${seen.text.replace(/\s+/g, " ")}" ${what}`);
      return seen;
    }
    if (Date.now() > end) throw new Failure(`${game.label}: the page says "${seen.text}" ${what} (shown on top: ${seen.shown})`);
    await sleep(250);
  }
}

async function noWebGL(browser, servers) {
  const game = new Game(browser, servers.full.url, "no-webgl");
  await game.open({ waitWindow: false });
  // Plays, or says why: whichever comes first.
  const end = Date.now() + LOADED;
  for (;;) {
    const s = await game.shot("wait");
    const box = boxOf(s, MAROON, undefined, 2);
    if (box && box.w > 200) {
      await game.settle();
      await game.strike(1, design.fullHealth - DAMAGE[0], " without WebGL");
      log(`${game.label}: the game plays without WebGL`);
      break;
    }
    const text = await game.page.evaluate(() => (document.getElementById("note").hidden ? "" : document.getElementById("note").innerText));
    if (/WebGL/.test(text) && /[а-я]{4}/.test(text)) {
      await says(game, "without WebGL", /WebGL[\s\S]*(браузер|настройк)/);
      break;
    }
    if (Date.now() > end) throw new Failure(`${game.label}: neither the game nor a reason came (the page shows "${text}")`);
    await sleep(250);
  }
  game.page.errors.length = 0;
  await game.close();
}

async function failures(browser, folder) {
  const broken = path.join(work, "broken");
  const cases = [
    ["without its data package", (dir) => fs.rmSync(path.join(dir, named(dir, "tulvobash.data"))), /не удалось загрузить[\s\S]*обновите страницу/i],
    [
      "with a broken program",
      (dir) => fs.writeFileSync(path.join(dir, named(dir, "tulvobash.wasm")), Buffer.alloc(4096, 7)),
      /не удалось запустить[\s\S]*(обновите|браузере)/i,
    ],
  ];
  for (const [what, spoil, pattern] of cases) {
    fs.rmSync(broken, { recursive: true, force: true });
    fs.cpSync(folder, broken, { recursive: true });
    spoil(broken);
    const server = await serve(broken);
    try {
      const game = new Game(browser, server.url, "failure");
      await game.open({ waitWindow: false });
      await says(game, what, pattern);
      await game.page.close();
    } finally {
      await server.close();
    }
  }
}

// Opened from the disk, as a player who unpacked the zip and double-clicked index.html would:
// an engine that lets such a page read the files beside it plays; one that does not gets told
// to serve the folder, and how, never to check a network that is not to blame.
async function fromDisk(browser) {
  const game = new Game(browser, pathToFileURL(path.join(folder, "index.html")).href, "disk");
  game.page = await browser.newPage();
  await game.page.goto(game.url);
  const end = Date.now() + LOADED;
  for (;;) {
    const box = boxOf(await game.shot("wait"), MAROON, undefined, 2);
    if (box && box.w > 200) {
      await game.settle();
      await game.strike(1, design.fullHealth - DAMAGE[0], " opened from the disk");
      log(`${game.label}: the game plays opened from the disk`);
      break;
    }
    const text = await game.page.evaluate(() => (document.getElementById("note").hidden ? "" : document.getElementById("note").innerText));
    if (/[а-я]{4}/.test(text) && !/^Загрузка/.test(text)) {
      if (/сет[ьи]/.test(text)) throw new Failure(`${game.label}: opened from the disk, the page blames the network: "${text}"`);
      await says(game, "opened from the disk", /веб-сервер[\s\S]*python3 -m http\.server[\s\S]*http:\/\/127\.0\.0\.1:8000\//);
      break;
    }
    if (Date.now() > end) throw new Failure(`${game.label}: opened from the disk, neither the game nor a reason came (the page shows "${text}")`);
    await sleep(250);
  }
  game.page.errors.length = 0;
  await game.page.close();
}

// A wasm custom section: a program with it is the same program, by other bytes.
function customSection(name, text) {
  const leb = (n) => {
    const out = [];
    do {
      out.push((n & 0x7f) | (n > 0x7f ? 0x80 : 0));
      n >>>= 7;
    } while (n);
    return out;
  };
  const body = Buffer.concat([Buffer.from(leb(name.length)), Buffer.from(name), Buffer.from(text)]);
  return Buffer.concat([Buffer.from([0, ...leb(body.length)]), body]);
}

// An update on a host that caches every file but the page and its worker for a year: a player
// who played one build and comes back after the next has gone up runs the next build's program,
// whatever the browser kept of the first. The next build is this one with its program changed
// (it says which build it is), packed as the build packs. Played without the service worker,
// as on a plain-http host or in a browser without one: the worker would answer first.
async function update(browser) {
  const site = path.join(work, "site");
  const next = path.join(work, "next");
  fs.rmSync(next, { recursive: true, force: true });
  fs.cpSync(folder, next, { recursive: true });
  fs.appendFileSync(path.join(next, named(next, "tulvobash.js")), '\n;globalThis.tulvobashBuild = "the next";\n');
  fs.appendFileSync(path.join(next, named(next, "tulvobash.wasm")), customSection("tulvobash-build", "the next"));
  const pack = path.join(__dirname, "..", "..", "scripts", "web-pack");
  childProcess.execFileSync("python3", [pack, "names", next]);
  childProcess.execFileSync("python3", [pack, "facts", next, "next"]);
  fs.rmSync(site, { recursive: true, force: true });
  fs.cpSync(folder, site, { recursive: true });
  const server = await serve(site, { cache: "public, max-age=31536000, immutable" });
  try {
    const game = new Game(browser, server.url, "update");
    game.page = await browser.newPage();
    await game.page.page.setBypassServiceWorker(true);
    await game.page.goto(server.url);
    await game.settle("the first build's window", LOADED);
    fs.rmSync(site, { recursive: true, force: true });
    fs.cpSync(next, site, { recursive: true });
    const before = server.sent.requests.length;
    await game.page.goto(server.url);
    await game.settle("the next build's window", LOADED);
    const ran = await game.page.evaluate(() => globalThis.tulvobashBuild || "the first");
    const asked = server.sent.requests.slice(before).map((r) => r.file);
    const kept = ["tulvobash.js", "tulvobash.wasm"].filter((f) => !asked.includes(`/${named(next, f)}`));
    if (ran !== "the next" || kept.length)
      throw new Failure(`update: after the next build went up, the page ran ${ran} build's program (taken from the cache: ${kept.join(", ") || "none"})`);
    await game.strike(1, design.fullHealth - DAMAGE[0], " of the next build");
    log("update: the next build's page ran the next build's program, asked for by its new names");
    await game.close();
  } finally {
    await server.close();
  }
}

const suites = {
  play: { engines: ["chromium", "firefox", "webkit"], run: play },
  keyboard: { engines: ["chromium", "firefox", "webkit"], run: keyboard },
  resize: { engines: ["chromium", "firefox", "webkit"], run: resize },
  pointer: { engines: ["chromium", "firefox", "webkit"], run: pointer },
  focus: { engines: ["chromium", "firefox", "webkit"], run: focus },
  residue: { engines: ["chromium", "firefox"], run: residue },
  status: { engines: ["chromium"], run: status },
  reader: { engines: ["chromium", "firefox", "webkit"], run: reader },
  phone: { engines: ["chromium"], run: phone },
  phones: { engines: ["chromium"], run: phones },
  loading: { engines: ["chromium"], run: (b) => loading(b, folder) },
  failures: { engines: ["chromium"], run: (b) => failures(b, folder) },
  "no-webgl": { engines: ["chromium"], webgl: false, run: noWebGL },
  disk: { engines: ["chromium", "firefox", "webkit"], run: fromDisk },
  update: { engines: ["chromium"], run: update },
};

async function main() {
  if (!fs.existsSync(path.join(folder, "index.html"))) throw new Failure(`${folder} holds no index.html`);
  fs.rmSync(screens, { recursive: true, force: true });
  fs.mkdirSync(screens, { recursive: true });
  const lacking = path.join(work, "without-clip");
  withoutClip(folder, lacking, MISSING);

  const servers = { full: await serve(folder), partial: await serve(lacking) };
  const failed = [];
  const again = [];
  try {
    for (const name of engines) {
      for (const webgl of [true, false]) {
        const here = Object.entries(suites).filter(
          ([suite, s]) => s.engines.includes(name) && (s.webgl ?? true) === webgl && (!only || only.includes(suite)),
        );
        if (!here.length) continue;
        const browser = await engine(name, puppeteer, { webgl });
        try {
          for (const [suite, s] of here) {
            // A suite that fails is played once more, and a pass on that second try is named
            // at the end: a real browser on a busy machine now and then misses a step that the
            // game did take, and the name keeps such a suite in sight until it is mended.
            for (let tries = 1; ; ++tries) {
              log(`== ${suite} in ${name}${tries > 1 ? ", once more" : ""}`);
              try {
                await s.run(browser, servers);
                log(`${suite} in ${name}: passed`);
                if (tries > 1) again.push(`${suite} in ${name}`);
                break;
              } catch (e) {
                console.error(`play_web: ${suite} in ${name}: FAILED: ${e instanceof Failure ? e.message : e.stack}`);
                if (tries >= TRIES) {
                  failed.push(`${suite} in ${name}`);
                  break;
                }
              } finally {
                await browser.leftOpen();
              }
            }
          }
        } finally {
          await browser.close();
        }
      }
    }
  } finally {
    await servers.full.close();
    await servers.partial.close();
  }
  if (again.length) log(`passed on a second try, after a first that failed (see above): ${again.join(", ")}`);
  if (failed.length) throw new Failure(`${failed.length} failed: ${failed.join(", ")}; screenshots in ${screens}`);
  log(`passed; screenshots in ${screens}`);
}

main().catch((e) => {
  console.error(`play_web: FAILED: ${e instanceof Failure ? e.message : e.stack}`);
  process.exit(1);
});
