// Keeps one build of the game, so that a second visit plays without the network. The build
// writes its version and files in below; a new build is a new worker with a cache of its own,
// and the old build's cache goes once the new one is complete.
"use strict";
const build = "@BUILD@";
const files = typeof build === "object" ? Object.keys(build.files) : [];
const name = typeof build === "object" ? `tulvobash-${build.version}` : "";
// The sharper clips are kept only where the page fetched them: a screen that does not ask for
// them should not download them to play offline.
const wanted = files.filter((f) => !f.startsWith("tulvobash-2x"));

const complete = async () => {
  const cache = await caches.open(name);
  for (const file of wanted) if (!(await cache.match(file))) return false;
  return true;
};

self.addEventListener("install", (event) => {
  if (!name) return;
  event.waitUntil(
    (async () => {
      const cache = await caches.open(name);
      // What the page has kept already is not fetched again.
      for (const file of wanted) {
        if (await cache.match(file)) continue;
        const response = await fetch(file, { cache: "no-cache" });
        if (!response.ok) throw new Error(`${file}: ${response.status}`);
        await cache.put(file, response);
      }
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const key of await caches.keys()) if (key.startsWith("tulvobash-") && key !== name) await caches.delete(key);
      await self.clients.claim();
    })(),
  );
});

self.addEventListener("message", (event) => {
  if (event.data !== "kept?" || !name) return;
  complete().then((yes) => yes && event.source.postMessage("kept"));
});

self.addEventListener("fetch", (event) => {
  if (!name || event.request.method !== "GET") return;
  const url = new URL(event.request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let file = url.pathname.slice(scope.pathname.length);
  if (file === "" || event.request.mode === "navigate") file = "index.html";
  if (!files.includes(file)) return;
  event.respondWith(
    caches
      .open(name)
      .then((cache) => cache.match(file))
      .then((hit) => hit || fetch(event.request)),
  );
});
