// The page's offline copy: its files are kept on install, and every later fetch of the page's
// own files goes to the network first (so a new version arrives as soon as it is online) and
// falls back to the copy kept, which each successful fetch renews. A reload offline plays.
'use strict';

const store = 'plonk-v1';
const files = ['./', 'index.html', 'settings.js', 'page.js', 'picture.js', 'sound.js', 'touch.js',
               'pad.js',
               'share_link.js', 'watch.js',
               'plonk.js', 'plonk.wasm', 'icon.png', 'manifest.webmanifest',
               'icons/64.png', 'icons/128.png', 'icons/256.png'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(store).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== store).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});
self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  e.respondWith(fetch(request).then((response) => {
    if (response.ok && response.type === 'basic') {
      const copy = response.clone();
      // The page's address with any query (?nopause) is the same page.
      const key = new URL(request.url);
      key.search = '';
      caches.open(store).then((cache) => cache.put(key, copy));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
