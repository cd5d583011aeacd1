// A W3C WebDriver client: a page of WebKit's MiniBrowser, driven by WebKitWebDriver, behind the
// interface every engine gives the tests.
"use strict";

// How long WebKitWebDriver may take to answer one command, however busy the machine: a driver
// whose browser died answers nothing, and a run that waited on it for ever would never end.
const ANSWER_WITHIN = 120000;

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
      // One turn of the wheel over a point: `steps` notches of 120 pixels, up where positive.
      wheel: (x, y, steps) =>
        this.actions([
          {
            type: "wheel",
            id: "wheel",
            actions: [{ type: "scroll", x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY: -120 * steps, origin: "viewport" }],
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
      signal: AbortSignal.timeout(ANSWER_WITHIN),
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

module.exports = { WebDriverPage, ANSWER_WITHIN };
