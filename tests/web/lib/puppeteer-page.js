// A page of Chromium or Firefox, driven through puppeteer, behind the interface every engine
// gives the tests.
"use strict";
const { shrinkPng } = require("./png.js");

class PuppeteerPage {
  constructor(page, engine) {
    this.page = page;
    this.engine = engine;
    this.errors = [];
    page.on("pageerror", (e) => this.errors.push(e.message));
    page.on("console", (m) => {
      if (m.type() === "error") this.errors.push(m.text());
    });
    this.mouse = {
      click: (x, y) => page.mouse.click(Math.round(x), Math.round(y)),
      // One turn of the wheel over a point: `steps` notches of 120 of the page's pixels, up where
      // positive. Chromium takes the turn in the screen's pixels.
      wheel: async (x, y, steps) => {
        const dpr = engine === "chromium" ? page.viewport()?.deviceScaleFactor || 1 : 1;
        await page.mouse.move(Math.round(x), Math.round(y));
        await page.mouse.wheel({ deltaY: -120 * steps * dpr });
      },
    };
    // A pen's tap: Chromium's input takes a pen for a mouse event's pointer. Firefox's driver
    // has no pen (its actions answer "Unimplemented pointerMove for pointerType pen").
    this.pen = {
      tap: async (x, y) => {
        if (engine !== "chromium") throw new Error(`${engine} offers the tests no pen`);
        this.cdp ??= await page.createCDPSession();
        const at = { x: Math.round(x), y: Math.round(y), pointerType: "pen", clickCount: 1 };
        await this.cdp.send("Input.dispatchMouseEvent", { ...at, type: "mouseMoved", button: "none", buttons: 0 });
        await this.cdp.send("Input.dispatchMouseEvent", { ...at, type: "mousePressed", button: "left", buttons: 1, force: 0.5 });
        await this.cdp.send("Input.dispatchMouseEvent", { ...at, type: "mouseReleased", button: "left", buttons: 0 });
      },
    };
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

module.exports = { PuppeteerPage };
