// Starting an X server of our own for the engines that need a display.
"use strict";
const childProcess = require("child_process");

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

module.exports = { xvfb };
