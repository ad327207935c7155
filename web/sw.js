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
    // The page as it was opened (its address may have a query, ?nopause): the browser's cache
    // has it under that address.
    const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
    const opened = pages.map((c) => new URL(c.url)).find((u) => {
      u.hash = '';
      return new URL('./', u).href === new URL('./', self.location).href;
    });
    // The page kept must be this build's: it names this build's page.js and plonk.js.
    const scripts = build.files.filter((f) => /^(page|plonk)\.[0-9a-f]+\.js$/.test(f));
    const thisBuilds = async (response) => {
      const text = await response.clone().text();
      return scripts.every((f) => text.includes(`"${f}"`));
    };
    await Promise.all(build.files.map(async (file) => {
      // From the browser's cache, where the page's own fetches left them.
      let response = await fetch(file === './' && opened ? opened.href : file, { cache: 'force-cache' });
      if (file === './' && response.ok && !(await thisBuilds(response))) {
        response = await fetch(file, { cache: 'no-cache' });
        if (response.ok && !(await thisBuilds(response))) throw new Error('the page is of another build');
      }
      if (!response.ok) throw new Error(`${file}: ${response.status}`);
      await cache.put(file, response);
    }));
    await self.skipWaiting();
  })());
});
// (Only the page's own sets go: a site may keep caches of its own beside it.)
self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => /^plonk-/.test(n) && n !== build.store)
      .map((n) => caches.delete(n))))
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
