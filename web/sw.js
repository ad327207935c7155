// The page's offline copy. Every file but the page (index.html) and this one carries a hash of
// its content in its name, so a file once kept never changes: those come from the copy when it
// has them, from the network otherwise. The page itself comes from the network first (a new
// build arrives as soon as it is online) and from the copy when offline. The copy is one build's
// whole set, kept as this worker installs and never added to afterwards: a new build's worker
// keeps its own set whole and only then takes the old one away, so that the page and its files
// come from one build at a time. On a first visit the files were just fetched by the page, so
// they come from the browser's own cache (one request each to the site, not two).
'use strict';

// (The build writes the list of this build's files and a name for their set here.)
const build = { store: 'plonk-unbuilt', files: [] };

self.addEventListener('install', (e) => {
  e.waitUntil((async () => {
    const cache = await caches.open(build.store);
    await Promise.all(build.files.map(async (file) => {
      // From the browser's cache where the page's own fetch left it; the page's address is
      // asked of the network, as it is the one file that changes under its name.
      const response = await fetch(file, { cache: file === './' ? 'no-cache' : 'force-cache' });
      if (!response.ok) throw new Error(`${file}: ${response.status}`);
      await cache.put(file, response);
    }));
    await self.skipWaiting();
  })());
});
self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== build.store).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

const pageAddress = () => new URL('./', self.location).href;
self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  // The page (its address, with any query such as ?nopause, or index.html): the network first.
  if (url.href === pageAddress() || url.href === pageAddress() + 'index.html') {
    e.respondWith(fetch(request).catch(() =>
      caches.open(build.store).then((cache) => cache.match('./')).then((kept) => kept || Response.error())));
    return;
  }
  // A file of a build: it never changes under its name.
  e.respondWith(caches.open(build.store).then((cache) => cache.match(url.href))
    .then((kept) => kept || fetch(request)));
});
