// SPDX-License-Identifier: MIT
// Keeps a copy of the page so that it starts without a network once it
// has been visited. The network comes first, so a new build shows at the
// next visit; the copy answers only when the network does not.
const CACHE = 'mibo-v2';
const FILES = ['./', 'index.html', 'mibo.js', 'mibo.wasm', 'manifest.webmanifest', 'icon-192.png',
               'icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(req)
      .then((res) => {
        if (res.ok) {
          const copy = res.clone();
          caches.open(CACHE).then((c) => c.put(req, copy));
        }
        return res;
      })
      .catch(() => caches.match(req, {ignoreSearch: true}).then((hit) => hit ||
        (req.mode === 'navigate' ? caches.match('index.html') : Response.error()))));
});
