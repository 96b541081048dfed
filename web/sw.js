// The page's offline copy: one version of the game for one density of pictures, so that after
// one visit it starts and plays with no network, and a device never fetches the other density.
// The build writes the version (a hash of the files) and the list below from packages.json
// (cmake/web_offline.cmake); the page names its density in this script's address
// (sw.js?density=hd), and the packages of any other density stay out (without one, every density's do).
// A new version is fetched whole and checked against the list before it may serve; the page
// lets it take over at its next start (tavimo.js), and the old version's files go then. Until
// that moment the old version serves alone.
'use strict';
const VERSION = '@TAVIMO_VERSION@';
// [name relative to the page's folder, sha-256 in hex, density or null for every device]
const LISTED = @TAVIMO_FILES@;
const DENSITY = new URL(self.location.href).searchParams.get('density');
const FILES = LISTED.filter(([, , density]) => density === null || density === DENSITY);
const CACHE = 'tavimo-' + VERSION + '-' + (DENSITY || 'common');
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

// Every other copy goes: older versions, and this version for another density.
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
// (another density's packages, the scenarios, the maker's server, other pages) goes to the
// network as it would without a worker.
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
