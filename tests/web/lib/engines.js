// The three engines the tests play in, each started with what it needs: Debian's Chromium
// (headless), Firefox ESR (headless, on an X display for its software WebGL) and WebKit's
// MiniBrowser (through WebKitWebDriver, on an X display), their pages behind one interface.
"use strict";
const childProcess = require("child_process");
const net = require("net");
const { PuppeteerPage } = require("./puppeteer-page.js");
const { WebDriverPage, ANSWER_WITHIN } = require("./webdriver.js");
const { xvfb } = require("./xvfb.js");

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
        signal: AbortSignal.timeout(ANSWER_WITHIN),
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

module.exports = { launch, engine };
