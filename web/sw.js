// The page's offline copy: one version of the game, every file of it, so that after one visit it
// starts and plays with no network. The build writes the version (a hash of the files) and the
// list below (cmake/web_offline.cmake). A new version is fetched whole and checked against the
// list before it may serve; the page lets it take over at its next start (tavimo.js), and the
// old version's files go then. Until that moment the old version serves alone.
'use strict';
const VERSION = '@TAVIMO_VERSION@';
const FILES = @TAVIMO_FILES@;  // [name relative to the page's folder, sha-256 in hex]
const CACHE = 'tavimo-' + VERSION;
const scope = self.registration.scope;
const names = new Set(FILES.map(([name]) => name));

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

// Fetched past the browser's own cache (revalidated), and kept only if each file is the one the
// build listed: a server part-way through an update fails the install, and the old version stays.
async function fill() {
  const cache = await caches.open(CACHE);
  await Promise.all(FILES.map(async ([name, sha256]) => {
    const response = await fetch(new Request(new URL(name, scope), { cache: 'no-cache' }));
    if (!response.ok) throw new Error(name + ': ' + response.status);
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) !== sha256) throw new Error(name + ': not this version');
    const headers = new Headers();
    headers.set('Content-Type', response.headers.get('Content-Type') || 'application/octet-stream');
    await cache.put(new URL(name, scope), new Response(body, { headers }));
  }));
}

self.addEventListener('install', (event) => {
  event.waitUntil(fill().catch(async (e) => {
    await caches.delete(CACHE);
    throw e;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('tavimo-') && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

// The listed files from this version's copy; the folder itself is its index.html. Anything else
// (the maker's server, other pages) goes to the network as it would without a worker.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(scope)) return;
  let name = request.url.slice(scope.length).split(/[?#]/)[0];
  if (name === '') name = 'index.html';
  if (!names.has(name)) return;
  event.respondWith((async () => {
    const hit = await caches.match(new URL(name, scope), { cacheName: CACHE });
    return hit || fetch(request);
  })());
});
