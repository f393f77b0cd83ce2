// Keeps the site for playing offline: the first visit stores every file of the site, and from
// then on the files come from that store. A new site (another version) fills a store of its own
// and waits until the page tells it to take over, between quizzes; it then replaces the store,
// and the page loads again, all of it from the new one.
// web/tools/make-site.py fills in the version and the list of files as the site is built.
'use strict';
const VERSION = '@VERSION@';
const FILES = [@FILES@];
const STORE = `zarnip-${VERSION}`;

self.addEventListener('install', (event) => {
  // Fetched past the browser's HTTP cache: a new version's store never takes an old file.
  const fresh = FILES.map((file) => new Request(file, { cache: 'reload' }));
  event.waitUntil(caches.open(STORE).then((store) => store.addAll(fresh)));
});

// The page says when the player chose to load the new version.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('zarnip-') && n !== STORE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(STORE)
    .then((store) => store.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
