// The browser build's download and start-up on an emulated phone (390 x 844) at pixel ratios 1
// and 3: the bytes fetched before the first presented frame (the browser's resource timing up to
// Module.tavimo.firstFrameAt, each file counted as gzip -9 of it) beside all the page fetches
// once the steps' package is in, and beside everything the server was asked for once the offline
// copy is in too (its service worker registers after the first frame and fetches its files
// again; those never show in the page's own resource timing), and the time to the first frame over an emulated 10 Mbit/s,
// 40 ms link (DevTools protocol) against the bare SDL page under the same link, served gzipped,
// and the same on loopback with no emulated link. Each ratio is the median of the pair-by-pair
// ratios of RUNS pairs (default 7) of fresh loads, alternating which page goes first.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch, serveWeb, webDir } from './support.mjs';

const runs = Math.max(1, parseInt(process.env.RUNS || '7', 10));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const gzipped = new Map();
const gzipSize = (name) => {
  if (!gzipped.has(name)) gzipped.set(name, gzipSync(readFileSync(join(webDir, name)), { level: 9 }).length);
  return gzipped.get(name);
};
const link = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
const goals = { 1: 2.0e6, 3: 2.5e6 };

const requests = [];  // every file asked for, by the page or its service worker
const web = await serveWeb({ gzip: true, requests });
const browser = await launch();

// The files of build/web a page fetched (the page itself included), those asked for before `until`.
async function fetchedFiles(p, until) {
  return p.evaluate((until) => {
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    return entries.filter((e) => e.startTime < until && new URL(e.name).origin === location.origin)
      .map((e) => { const path = new URL(e.name).pathname; return path.endsWith('/') ? path + 'index.html' : path; });
  }, until);
}

async function load(page, scale, { throttled = false, whole = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: scale,
    hasTouch: true, isMobile: true });
  const p = await context.newPage();
  const errors = [];
  // Offline, the browser logs the maker's server it cannot reach; that is not the page's error.
  p.on('console', (m) => { if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) errors.push(m.text()); });
  p.on('pageerror', (e) => errors.push(String(e)));
  if (throttled) {
    const cdp = await context.newCDPSession(p);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', link);
  }
  await p.goto(`${web.url}/${page}`);
  await p.waitForFunction(() => window.Module && Module.tavimo && Module.tavimo.firstFrameAt !== null, null, { timeout: 120000 });
  const firstFrameAt = await p.evaluate(() => Module.tavimo.firstFrameAt);
  const result = { firstFrameAt };
  if (whole) {
    result.before = await fetchedFiles(p, firstFrameAt);
    await p.waitForFunction(() => Module.tavimo.packageReady('game'), null, { timeout: 120000 });
    result.all = await fetchedFiles(p, Infinity);
    result.density = await p.evaluate(() => Module.tavimo.packages.density);
    await p.evaluate(() => navigator.serviceWorker.ready);
    result.served = requests.splice(0).map((r) => (r.path.endsWith('/') ? r.path + 'index.html' : r.path));
  }
  await context.close();
  if (errors.length) throw new Error(`${page}: ${errors.join('; ')}`);
  return result;
}

const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
const sum = (files) => [...new Set(files)].reduce((n, f) => n + gzipSize(f.slice(1)), 0);
const lines = [];
for (const scale of [1, 3]) {
  requests.length = 0;
  const bytes = await load('index.html', scale, { whole: true });
  const before = sum(bytes.before), all = sum(bytes.all);
  // Every answer counts here, a file the worker fetched again as often as it was sent.
  const served = bytes.served.filter((f) => existsSync(join(webDir, f))).reduce((n, f) => n + gzipSize(f.slice(1)), 0);
  lines.push(`web ratio ${scale} (${bytes.density} pictures): ${mb(before)} before the first frame ` +
    `(goal ${mb(goals[scale])}; ${[...new Set(bytes.before)].length} files), ${mb(all)} with the steps' package, ` +
    `${mb(served)} sent in all with the offline copy (${bytes.served.length} answers); gzip -9 of each file`);
  for (const throttled of [true, false]) {
    const ratios = [], game = [], bare = [];
    for (let i = 0; i < runs; ++i) {  // pairs, alternating which goes first
      const order = i % 2 === 0 ? ['bare_sdl.html', 'index.html'] : ['index.html', 'bare_sdl.html'];
      const ms = {};
      for (const page of order) ms[page] = (await load(page, scale, { throttled })).firstFrameAt;
      game.push(ms['index.html']);
      bare.push(ms['bare_sdl.html']);
      ratios.push(ms['index.html'] / ms['bare_sdl.html']);
    }
    lines.push(`web ratio ${scale} first frame ${throttled ? 'over 10 Mbit/s, 40 ms' : 'on loopback'}: ` +
      `${median(game).toFixed(0)} ms, bare SDL page ${median(bare).toFixed(0)} ms, ratio ${median(ratios).toFixed(2)} ` +
      `(median of ${runs} pairs' ratios, headless chromium)`);
  }
}
await browser.close();
await web.close();
for (const line of lines) console.log(line);
