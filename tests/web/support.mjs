// What the browser tests share: the page served from build/web on loopback, the server stand-in,
// Debian's chromium through playwright-core (never a downloaded browser), the native scenario
// runner, and picture comparison done inside the browser.
import { execFile, spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { gzipSync } from 'node:zlib';

import { chromium } from 'playwright-core';

export const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const binaryDir = process.env.TAVIMO_BINARY_DIR || join(sourceDir, 'build');
export const webDir = process.env.TAVIMO_WEB_DIR || join(sourceDir, 'build', 'web');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
};

// build/web on a free loopback port; with `gzip`, each file gzip -9 to a client that takes it.
// `requests`, an array, gets every path asked for (by the page or its service worker) with the
// time it was asked (Date.now()).
export async function serveWeb({ gzip = false, requests = null } = {}) {
  const gzipped = new Map();
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests?.push({ path, at: Date.now() });
    const file = join(webDir, path === '/' ? 'index.html' : path);
    if (!file.startsWith(webDir) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      if (!gzipped.has(file)) gzipped.set(file, gzipSync(readFileSync(file), { level: 9 }));
      res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': gzipped.get(file).length });
      res.end(gzipped.get(file));
      return;
    }
    res.writeHead(200, headers);
    createReadStream(file).pipe(res);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((ok) => server.close(ok)) };
}

async function freePort() {
  const s = createNetServer();
  await new Promise((ok) => s.listen(0, '127.0.0.1', ok));
  const { port } = s.address();
  await new Promise((ok) => s.close(ok));
  return port;
}

// The server stand-in (build/tavimo_server) on a free loopback port; stops with the tests.
export async function startServer() {
  const port = await freePort();
  const child = spawn(join(binaryDir, 'tavimo_server'), ['--port', String(port), '--bind', '127.0.0.1'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((ok, fail) => {
    child.once('error', fail);
    child.once('exit', (code) => fail(new Error(`tavimo_server ended with ${code}`)));
    child.stdout.once('data', ok);  // it prints its address once it serves
  });
  child.removeAllListeners('exit');
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; ++i) {  // bound and answering
    try {
      if ((await fetch(url + '/ping.txt')).ok) break;
    } catch { await new Promise((ok) => setTimeout(ok, 50)); }
  }
  return { url, stop: () => { child.kill('SIGTERM'); } };
}

const launchOptions = {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  // Software WebGL: there is no GPU on the test machines.
  // As a person's browser does: no sound before a gesture (playwright turns that off by default).
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
         '--autoplay-policy=user-gesture-required'],
  ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'],
};

export async function launch() {
  return chromium.launch(launchOptions);
}

// A browser with a profile of its own (not an incognito one, where nothing installs); one context.
export async function launchProfile(options = {}) {
  return chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), 'tavimo-profile-')), { ...launchOptions, ...options });
}

// A page of the given size that keeps every console error and page error it sees; `setup` gets
// the browser context before the page loads (routes); `mobile` makes it a phone's browser;
// `device`, when given, is the context's options instead (viewport, deviceScaleFactor, isMobile,
// hasTouch).
export async function openPage(browser, url, { width = 320, height = 480, scale = 1, mobile = false, setup = null, device = null } = {}) {
  const context = await browser.newContext(device || { viewport: { width, height }, deviceScaleFactor: scale, hasTouch: true, isMobile: mobile });
  if (setup) await setup(context);
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(url);
  return page;
}

export const gameState = (page) => page.evaluate(() => Module.tavimo.state());

// Waits for the game to reach a state that `test` accepts; gives the last state on time-out.
export async function waitForState(page, test, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  let state = null;
  while (Date.now() < until) {
    state = await page.evaluate(() => (window.Module && Module.calledRun) ? Module.tavimo.state() : null);
    if (state && test(state)) return state;
    await page.waitForTimeout(50);
  }
  throw new Error('the game did not get there; last state: ' + JSON.stringify(state && { scene: state.scene, frame: state.frame, open_alert: state.open_alert, state: state.state }).slice(0, 2000));
}

// A point of the content area (320 x 480 points) where the page shows it, in CSS pixels, from
// the state's letterbox (in device pixels) at the device's pixel ratio.
export function cssPoint(state, [x, y], ratio) {
  const { scale, origin } = state.letterbox;
  return [(x - origin[0]) * scale / ratio, (y - origin[1]) * scale / ratio];
}

// The edges the game places against, as calcYBottom gives them for a letterbox.
export const calcYBottom = (state, y) => y - state.letterbox.origin[1];

// The start button's place on the menu, in content points.
export const startButton = (state) => [247, calcYBottom(state, 314)];

// Touches through the browser's own input pipeline, as a phone's screen sends them: at CSS
// pixels (tap), or where the game draws a point of its content area (tapDrawn).
export async function touchSession(page) {
  const cdp = await page.context().newCDPSession(page);
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y, id]) => ({ x, y, id, radiusX: 1, radiusY: 1, force: 1 })),
  });
  const tap = async (x, y) => {
    await send('touchStart', [[x, y, 1]]);
    await send('touchEnd', []);
  };
  return { send, tap, tapDrawn: (state, point) => tap(...cssPoint(state, point, ratio)) };
}

// Plays a scenario with the native runner; the folder of its shots and dumps.
export async function playNative(scenario) {
  const out = mkdtempSync(join(tmpdir(), 'tavimo-native-'));
  await promisify(execFile)(join(binaryDir, 'tavimo'), ['--scenario', scenario, '--out', out], {
    env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
  });
  return out;
}

export function nativeFiles(out) {
  const files = {};
  for (const name of readdirSync(out)) {
    if (name.endsWith('.png') || name.endsWith('.json')) files[name] = readFileSync(join(out, name)).toString('base64');
  }
  return files;
}

// Plays a scenario inside the page (index.html?scenario=NAME) on simulated time.
export async function playInPage(browser, base, name) {
  const page = await openPage(browser, `${base}/index.html?scenario=${encodeURIComponent(name)}`);
  await page.waitForFunction(() => window.Module && Module.tavimo && Module.tavimo.result, null, { timeout: 120000 });
  const result = await page.evaluate(() => Module.tavimo.result);
  result.errors = page.errors;
  await page.context().close();
  return result;
}

// Compares two PNG pictures (base64) in the browser: their sizes, the share of pixels whose
// colour differs by more than `threshold` in some channel, and that colour at given points.
export async function comparePictures(page, a, b, { threshold = 24, points = [] } = {}) {
  return page.evaluate(async ({ a, b, threshold, points }) => {
    const pixels = async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      return { w: bitmap.width, h: bitmap.height, data: g.getImageData(0, 0, bitmap.width, bitmap.height).data };
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.w !== q.w || p.h !== q.h) return { sameSize: false, size: [p.w, p.h, q.w, q.h] };
    let differing = 0;
    for (let i = 0; i < p.data.length; i += 4) {
      const d = Math.max(Math.abs(p.data[i] - q.data[i]), Math.abs(p.data[i + 1] - q.data[i + 1]),
        Math.abs(p.data[i + 2] - q.data[i + 2]));
      if (d > threshold) ++differing;
    }
    const at = (img, [x, y]) => Array.from(img.data.slice((y * img.w + x) * 4, (y * img.w + x) * 4 + 3));
    return { sameSize: true, share: differing / (p.w * p.h), points: points.map((pt) => [at(p, pt), at(q, pt)]) };
  }, { a, b, threshold, points });
}

export const colourDistance = (c, d) => Math.max(...c.map((v, i) => Math.abs(v - d[i])));

// A first start up to a menu that takes touches: the notice closed, and the promotion's offer
// (it may come once the strip has its icons) declined.
// Taps are at the drawn places, so any size and pixel ratio will do.
export async function closeNoticeAndOffer(page, touch, startMs = 20000) {
  const notice = await waitForState(page, (s) => s.open_alert && s.open_alert.title === 'Notice' && s.alert_buttons.length > 0, startMs);
  await touch.tapDrawn(notice, notice.alert_buttons[0]);  // "Close message"
  await waitForState(page, (s) => !s.open_alert || s.open_alert.title !== 'Notice');
  await waitForState(page, (s) => s.state.crosspromo.icons > 0, 30000);
  await declineAlerts(page, touch);
  return waitForState(page, (s) => !s.open_alert);
}

// For a while, each alert that comes (the promotion's offer) is answered with its first button.
export async function declineAlerts(page, touch, ms = 1500) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const s = await gameState(page);
    if (s.open_alert && s.alert_buttons.length) await touch.tapDrawn(s, s.alert_buttons[0]);  // "Cancel"
    await page.waitForTimeout(100);
  }
}

// Registers a test file's shared pieces: the page's server, the maker's stand-in on loopback and
// one chromium, started before its tests and stopped after; the object holds them meanwhile.
export function pageFixture() {
  const env = {};
  before(async () => {
    env.web = await serveWeb();
    env.server = await startServer();
    env.browser = await launch();
  });
  after(async () => {
    await env.browser?.close();
    env.server?.stop();
    await env.web?.close();
  });
  return env;
}
