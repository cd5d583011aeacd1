#!/usr/bin/env node
// Plays the browser build in Debian's headless Chromium, served from 127.0.0.1.
//
//   node play_web.js FOLDER [--work DIR]
//
// FOLDER is the unpacked zip. The test serves it (and a copy whose data package lacks one
// clip) with a static server of its own, and plays the game as a player would: mouse and
// keyboard on the page. The game draws into a canvas, so everything is seen in the pixels of
// screenshots (DIR/screens/NN-name.png): the window's place, the gauge, the countdown, boxes
// and dialogs. It cannot read text: the boxes' messages and titles and the Russian of Qt's
// dialogs are only in the screenshots.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { serve, launch, decodePng, near, boxOf, crop } = require("./lib.js");

const args = process.argv.slice(2);
const folder = path.resolve(args[0] || "");
const work = path.resolve(args.includes("--work") ? args[args.indexOf("--work") + 1] : "build/web/play");
const screens = path.join(work, "screens");

// Design positions in the client area (below the menu bar): left, top, width, height.
const BUTTONS = [
  [328, 56, 89, 33],
  [328, 96, 89, 33],
  [328, 136, 89, 33],
  [328, 176, 89, 33],
  [328, 216, 89, 33],
];
const COLOUR_BUTTON = [328, 352, 105, 25];
const GAUGE = [16, 320, 273, 25];
const LABEL1 = [136, 288, 60, 29]; // the label sizes itself to its text: room for two digits
const CLIP = [48, 48, 224, 229];
const CLIENT = { w: 446 - 0, h: 0 }; // filled in from the screen
const DAMAGE = [15, 20, 25, 30, 25];
const MAROON = [128, 0, 0];
const MISSING = "zagim.avi"; // the third weapon's clip
const MENU = { file: 0, settings: 1, level: 2, help: 3 };

class Failure extends Error {}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const log = (text) => console.log(`play_web: ${text}`);

// A copy of FOLDER whose data package holds every file but `clip`: the package and its list of
// files made anew from the original's.
function withoutClip(from, to, clip) {
  fs.rmSync(to, { recursive: true, force: true });
  fs.cpSync(from, to, { recursive: true });
  const meta = JSON.parse(fs.readFileSync(path.join(from, "tulvobash-data.js.metadata"), "utf8"));
  const data = fs.readFileSync(path.join(from, "tulvobash.data"));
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
  fs.writeFileSync(path.join(to, "tulvobash.data"), Buffer.concat(parts));
  fs.writeFileSync(
    path.join(to, "tulvobash-data.js.metadata"),
    JSON.stringify({ ...meta, files, remote_package_size: at }),
  );
}

class Game {
  constructor(browser, url, label) {
    this.browser = browser;
    this.url = url;
    this.label = label;
    this.errors = [];
  }

  static shotNo = 0;

  async open() {
    this.page = await this.browser.newPage();
    this.page.on("pageerror", (e) => this.errors.push(e.message));
    this.page.on("console", (m) => {
      if (m.type() === "error") this.errors.push(m.text());
    });
    await this.page.goto(this.url);
    if ((await this.page.title()) !== "Tulvobash II") throw new Failure(`page title ${await this.page.title()}`);
    // The game's icon as the page's: every icon the page names is there, and is a PNG.
    const icons = await this.page.$$eval('link[rel="icon"]', (links) =>
      Promise.all(links.map((l) => fetch(l.href).then((r) => r.ok && r.headers.get("content-type") === "image/png"))),
    );
    if (!icons.length || !icons.every(Boolean)) throw new Failure(`${this.label}: the page's icon is missing`);
    // The game window: its maroon client area, of the designed size, in the middle of the page.
    // It is placed once its frame is known: the same box in two screenshots in a row.
    let last = null;
    const found = await this.waitFor("the game window", 30000, (s) => {
      const box = boxOf(s, MAROON, undefined, 2);
      const same = box && last && JSON.stringify(box) === JSON.stringify(last);
      last = box;
      return same && box.w > 400 && box.h > 350 ? box : null;
    });
    this.client = { x: found.x, y: found.y };
    this.clientSize = { w: found.w, h: found.h };
    log(`${this.label}: client area ${found.w}x${found.h} at ${found.x},${found.y}`);
    return found;
  }

  async close() {
    await this.page.close();
    if (this.errors.length) throw new Failure(`${this.label}: the page reported ${this.errors.join("; ")}`);
  }

  async shot(name) {
    const file = path.join(screens, `${String(++Game.shotNo).padStart(2, "0")}-${this.label}-${name}.png`);
    const png = await this.page.screenshot({ path: file });
    return decodePng(Buffer.from(png));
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

  at([x, y, w, h]) {
    return [this.client.x + x + Math.floor(w / 2), this.client.y + y + Math.floor(h / 2)];
  }

  rect([x, y, w, h]) {
    return { x: this.client.x + x, y: this.client.y + y, w, h };
  }

  async click(rect) {
    const [x, y] = this.at(rect);
    await this.page.mouse.click(x, y);
  }

  gauge(s) {
    const [x, y, w] = GAUGE;
    let filled = 0;
    for (let i = 1; i < w - 1; ++i) {
      const [r, g, b] = s.at(this.client.x + x + i, this.client.y + y + 3);
      if (r + g + b < 96) ++filled;
    }
    return Math.round((100 * filled) / (w - 2));
  }

  async waitGauge(want, what) {
    await this.waitFor(`the gauge at ${want}% ${what}`, 5000, (s) => Math.abs(this.gauge(s) - want) <= 1, "gauge");
    log(`${this.label}: gauge ${want}% ${what}`);
  }

  countdown(s) {
    return crop(s, this.rect(LABEL1));
  }

  async countdownRuns(what) {
    const before = this.countdown(await this.shot("count-a"));
    await sleep(1300);
    const after = this.countdown(await this.shot("count-b"));
    if (before === after) throw new Failure(`${this.label}: the countdown did not change in 1.3 s ${what}`);
    log(`${this.label}: the countdown runs ${what}`);
  }

  async countdownStands(seconds, what) {
    const before = this.countdown(await this.shot("stand-a"));
    await sleep(seconds * 1000);
    const after = this.countdown(await this.shot("stand-b"));
    if (before !== after) throw new Failure(`${this.label}: the countdown changed ${what}`);
    log(`${this.label}: the countdown stands ${what}`);
  }

  // The page is alive: its script runs, so the program is not stuck in a loop of its own.
  async alive(what) {
    const answer = await Promise.race([this.page.evaluate(() => 42), sleep(3000).then(() => 0)]);
    if (answer !== 42) throw new Failure(`${this.label}: the page hangs ${what}`);
  }

  // A rectangle of the screen as it is now, to tell later whether something covers it.
  async remember(name, rect) {
    return crop(await this.shot(name), rect);
  }

  // The menu bar: the strip between the window's title bar and its client area. Its entries
  // are the clusters of dark text pixels along it.
  menuEntries(s) {
    const y0 = this.client.y - 17;
    const columns = [];
    for (let x = this.client.x; x < this.client.x + this.clientSize.w; ++x) {
      let dark = false;
      for (let y = y0; y < this.client.y - 3; ++y) {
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
      } else if (start >= 0 && ++gap > 7) {
        entries.push({ x: this.client.x + start, w: i - gap - start + 1 });
        start = -1;
      }
    });
    if (start >= 0) entries.push({ x: this.client.x + start, w: columns.length - start });
    return entries;
  }

  // Chooses item `item` (0 on) of menu `menu` (0 on): a click on the entry, then on the item's
  // line of text in the menu that opens under it.
  async choose(menu, item, what) {
    const before = await this.shot("menu-bar");
    const entries = this.menuEntries(before);
    if (entries.length !== 4) throw new Failure(`${this.label}: ${entries.length} menu entries, not 4`);
    const entry = entries[menu];
    await this.page.mouse.click(entry.x + Math.floor(entry.w / 2), this.client.y - 10);
    const lines = await this.waitFor(`the menu under entry ${menu}`, 3000, (s) => {
      const found = [];
      let inLine = false;
      for (let y = this.client.y + 2; y < this.client.y + 120; ++y) {
        let dark = false;
        for (let x = entry.x; x < entry.x + 60; ++x) {
          const [r, g, b] = s.at(x, y);
          const [r0, g0, b0] = before.at(x, y);
          if (r + g + b < 450 && Math.abs(r - r0) + Math.abs(g - g0) + Math.abs(b - b0) > 60) dark = true;
        }
        if (dark && !inLine) found.push({ top: y });
        if (!dark && inLine) found[found.length - 1].bottom = y;
        inLine = dark;
      }
      return found.length > item && found[item].bottom ? found : null;
    }, "menu");
    const line = lines[item];
    await this.page.mouse.click(entry.x + 20, Math.floor((line.top + line.bottom) / 2));
    log(`${this.label}: chose ${what}`);
    await sleep(300);
  }

  async strike(k, health, what = "") {
    await this.click(BUTTONS[k - 1]);
    await this.waitGauge(health, `after weapon ${k}${what}`);
  }
}

// A window over the middle of the page: what was remembered there has changed.
const covered = (s, rect, remembered) => crop(s, rect) !== remembered;
// Boxes stand in the middle of the page: a patch there right of the clip, left of the
// weapons, which nothing but a box or a dialog covers.
const centre = (s) => ({ x: Math.floor(s.width / 2) + 66, y: Math.floor(s.height / 2), w: 30, h: 30 });
const hasRed = (s, rect) => boxOf(s, [220, 30, 30], rect, 45) !== null;

async function main() {
  if (!fs.existsSync(path.join(folder, "index.html"))) throw new Failure(`${folder} holds no index.html`);
  fs.rmSync(screens, { recursive: true, force: true });
  fs.mkdirSync(screens, { recursive: true });
  const lacking = path.join(work, "without-clip");
  withoutClip(folder, lacking, MISSING);

  const full = await serve(folder);
  const partial = await serve(lacking);
  const browser = await launch(puppeteer);
  try {
    // 1. The window as designed, strikes by keyboard and mouse, the countdown, a win.
    let game = new Game(browser, full.url, "win");
    const client = await game.open();
    const s0 = await game.shot("start");
    const dx = client.x + client.w / 2 - s0.width / 2;
    const dy = client.y + client.h / 2 - s0.height / 2;
    // The client area is the window less its title and menu bars: centred across, and a
    // little below the middle.
    if (Math.abs(dx) > 2 || dy < 0 || dy > 40)
      throw new Failure(`the window is not in the middle of the page (client area off by ${dx}, ${dy})`);
    if (Math.abs(client.w - 438) > 4)
      throw new Failure(`the client area is ${client.w} wide`);
    if (game.gauge(s0) !== 100) throw new Failure(`the gauge starts at ${game.gauge(s0)}%`);
    await game.countdownRuns("after the start");
    const clip = game.rect(CLIP);
    const firstFrame = crop(s0, clip);

    // Keyboard: the first weapon has the focus; Tab moves it on to the second.
    await game.page.keyboard.press("Space");
    await game.waitGauge(85, "after Space on the first weapon");
    await game.page.keyboard.press("Tab");
    await game.page.keyboard.press("Space");
    await game.waitGauge(65, "after Tab and Space");
    if (crop(await game.shot("clip"), clip) === firstFrame) throw new Failure("the strike clip does not show");
    await game.strike(3, 40);
    await game.strike(4, 10);
    const middle = centre(s0);
    const plain = await game.remember("before-win", middle);
    await game.strike(5, 0);
    await game.waitFor("the win box", 3000, (s) => covered(s, middle, plain), "win-box");
    await game.alive("with the win box open");
    await game.countdownStands(2.2, "while the win box is open");
    await game.page.keyboard.press("Enter");
    await game.waitFor("the win box to close", 3000, (s) => !covered(s, middle, plain), "win-closed");
    log("win: the box came and closed");

    // About, opened from the menu, with the countdown running on behind it.
    const aboutArea = { ...centre(s0), y: Math.floor(s0.height / 2) - 80 };
    const noAbout = await game.remember("before-about", aboutArea);
    await game.choose(MENU.help, 0, "About");
    await game.waitFor("the About window", 3000, (s) => covered(s, aboutArea, noAbout), "about");
    await game.alive("with About open");
    await game.page.keyboard.press("Escape");
    await game.waitFor("the About window to close", 3000, (s) => !covered(s, aboutArea, noAbout), "about-closed");
    log("win: About opened and closed");

    // The colour dialog: a basic colour confirmed becomes the window's background.
    await game.click(COLOUR_BUTTON);
    const dialog = await game.waitFor("the colour dialog", 3000, (s) => {
      const blue = boxOf(s, [0, 0, 255], undefined, 4);
      return blue && blue.w < 40 ? blue : null;
    }, "colour-dialog");
    await game.alive("with the colour dialog open");
    await game.page.mouse.click(dialog.x + Math.floor(dialog.w / 2), dialog.y + Math.floor(dialog.h / 2));
    await sleep(300);
    await game.shot("colour-chosen");
    await game.page.keyboard.press("Enter");
    await game.waitFor("the blue background", 3000, (s) => near(s.at(client.x + 4, client.y + client.h - 4), [0, 0, 255], 8), "blue");
    log("win: the colour dialog set a blue background");
    await game.close();

    // 2. A loss, with its box over the colour dialog; then " Выход".
    game = new Game(browser, full.url, "loss");
    await game.open();
    await game.choose(MENU.level, 2, "the shortest level");
    const mid = centre(await game.shot("level"));
    const bare = await game.remember("before-dialog", mid);
    await game.click(COLOUR_BUTTON);
    const withDialog = await game.waitFor("the colour dialog", 3000, (s) => (covered(s, mid, bare) ? crop(s, mid) : null), "colour-dialog");
    await game.waitFor("the loss box over the colour dialog", 13000, (s) => crop(s, mid) !== withDialog, "loss-box");
    await game.alive("with the loss box over the colour dialog");
    await game.countdownStands(2.2, "while the loss box is open");
    await game.page.keyboard.press("Enter");
    await game.waitFor("the loss box to close", 3000, (s) => crop(s, mid) === withDialog, "loss-closed");
    await game.alive("after the loss box closed");
    await game.page.keyboard.press("Escape");
    await game.waitFor("the colour dialog to close", 3000, (s) => crop(s, mid) === bare || !covered(s, mid, withDialog), "dialog-closed");
    log("loss: the box came over the colour dialog, both closed");
    await game.choose(MENU.file, 1, "Выход");
    await game.page.waitForFunction(
      () => document.getElementById("screen").hidden && document.getElementById("note").textContent.includes("Игра окончена"),
      { timeout: 5000 },
    );
    await game.shot("ended");
    log("loss: Выход ended the game and the page says so");
    await game.close();

    // 3. A missing clip: the error box, no damage, and the game goes on.
    game = new Game(browser, partial.url, "missing");
    const c3 = await game.open();
    const m = centre(await game.shot("start"));
    const before = await game.remember("before-error", m);
    await game.click(BUTTONS[2]);
    const errorBox = await game.waitFor("the error box", 3000, (s) => (covered(s, m, before) ? s : null), "error-box");
    const boxArea = { x: c3.x, y: c3.y + 100, w: c3.w, h: 200 };
    if (!hasRed(errorBox, boxArea)) throw new Failure("the error box shows no error icon");
    if (game.gauge(errorBox) !== 100) throw new Failure(`the failed strike took health: ${game.gauge(errorBox)}%`);
    await game.page.keyboard.press("Enter");
    await game.waitFor("the error box to close", 3000, (s) => !covered(s, m, before), "error-closed");
    await game.strike(1, 85, ", the game going on");

    // The loss box over the About window: the same one loop a page can hold.
    await game.choose(MENU.level, 2, "the shortest level");
    const plainAgain = await game.remember("before-about", m);
    await game.choose(MENU.help, 0, "About");
    const withAbout = await game.waitFor("the About window", 3000, (s) => (covered(s, m, plainAgain) ? crop(s, m) : null), "about");
    await game.waitFor("the loss box over About", 13000, (s) => crop(s, m) !== withAbout, "loss-box");
    await game.alive("with the loss box over About");
    await game.page.keyboard.press("Enter");
    await game.waitFor("the loss box to close", 3000, (s) => crop(s, m) === withAbout, "loss-closed");
    await game.page.keyboard.press("Escape");
    await game.waitFor("About to close", 3000, (s) => near(s.at(m.x + 5, m.y + 5), MAROON, 4), "about-closed");
    log("missing: the loss box came over About, both closed");
    await game.close();

  } finally {
    await browser.close();
    await full.close();
    await partial.close();
  }
  log(`passed; screenshots in ${screens}`);
}

main().catch((e) => {
  console.error(`play_web: FAILED: ${e instanceof Failure ? e.message : e.stack}`);
  process.exit(1);
});
