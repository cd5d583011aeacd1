// Looking at a decoded screenshot: colours, where a colour is, whether a rectangle changed.
"use strict";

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

module.exports = { near, boxOf, crop };
