// The page's own shell in Debian's headless chromium: the loading screen, installing, starting
// with no network, a sub-path of a plain static server, no IndexedDB, leaving by the exit
// question, a hidden page, and the compressed answers of scripts/run_web.sh's server.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { basename, dirname, join } from 'node:path';
import { describe, test } from 'node:test';

import {
  closeNoticeAndOffer, declineAlerts, gameState, launchProfile, openPage, pageFixture, serveWeb, sourceDir, startButton, touchSession, waitForState, webDir,
} from './support.mjs';

// The page's server, the maker's stand-in and chromium, for this file's tests.
const env = pageFixture();

async function freePort() {
  const s = createServer();
  await new Promise((ok) => s.listen(0, '127.0.0.1', ok));
  const { port } = s.address();
  await new Promise((ok) => s.close(ok));
  return port;
}

// A python server of the folder on a free port, answering once it is up.
async function python(args, url) {
  const port = await freePort();
  const child = spawn('python3', args(port), { stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 200; ++i) {
    try {
      if ((await fetch(base + url)).ok) break;
    } catch { await new Promise((ok) => setTimeout(ok, 50)); }
  }
  return { url: base, stop: () => child.kill('SIGTERM') };
}

const game = (base = env.web.url) => `${base}/index.html?server=${encodeURIComponent(env.server.url)}`;

// The shell's tests run on a window of the game's own size and on a phone at three times its
// pixels, where every tap goes where the game draws.
const phone = (ratio) => ({ viewport: { width: 390, height: 844 }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
const devices = [
  ['a 320 x 480 window', { viewport: { width: 320, height: 480 }, hasTouch: true }],
  ['a 390 x 844 phone at ratio 3', phone(3)],
];
// Pages at three times a phone's pixels in software WebGL start slowly on a busy machine.
const kStartMs = 90000;
const packages = () => JSON.parse(readFileSync(join(webDir, 'packages.json'), 'utf8')).packages;
// The console's errors other than resources the browser could not reach (the offline page's server).
const pageErrors = (page) => page.errors.filter((e) => !e.startsWith('Failed to load resource'));

describe('the page\'s shell', () => {
  // The bar counts the wasm and the menu's packages (those of this density, hd at ratio 3): with
  // either held back it moves but cannot reach the end; the steps' packages come after it.
  for (const held of ['index.wasm', 'menu-hd.data']) {
    test(`the loading screen shows before ${held} arrives, its progress rises, and the first frame replaces it`, async () => {
      const context = await env.browser.newContext({ ...phone(3), serviceWorkers: 'block' });
      await context.addInitScript(() => {
        window.progressSeen = [];
        new MutationObserver(() => {
          const el = document.getElementById('loading');
          if (el) window.progressSeen.push(Number(el.getAttribute('aria-valuenow')));
        }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-valuenow'] });
      });
      let release;
      const holding = new Promise((ok) => { release = ok; });
      await context.route(`**/${held}`, async (route) => { await holding; await route.continue(); });
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(String(e)));
      await page.goto(game());
      const bar = page.getByRole('progressbar');
      await bar.waitFor({ state: 'visible' });
      assert.equal(await bar.getAttribute('aria-valuemax'), '100');
      assert.ok(await page.evaluate(() => document.querySelector('#loading img').complete), 'the logo shows');
      await page.waitForFunction(() => window.progressSeen.length > 0);
      await page.waitForTimeout(1000);
      const whileHeld = Number(await bar.getAttribute('aria-valuenow'));
      assert.ok(whileHeld > 0 && whileHeld < 100, `progress while ${held} is held: ${whileHeld}`);
      assert.equal(await page.evaluate(() => Module.tavimo.firstFrameAt), null);
      release();
      await page.waitForFunction(() => Module.tavimo.firstFrameAt !== null, null, { timeout: kStartMs });
      await bar.waitFor({ state: 'hidden' });
      const seen = await page.evaluate(() => window.progressSeen);
      assert.equal(seen.at(-1), 100);
      assert.deepEqual(seen, [...seen].sort((a, b) => a - b), 'the bar never goes back');
      assert.ok(new Set(seen).size >= 3, `a few steps: ${seen}`);
      assert.deepEqual(pageErrors(page), []);
      await context.close();
    });
  }

  // What the build lists comes from packages.json: a file of an older build left in the folder
  // is neither counted nor kept offline.
  test('the page\'s sizes and the offline copy\'s list are the page\'s files and the packages a device may fetch', async () => {
    const sizes = await (await fetch(`${env.web.url}/index.html`)).text().then((html) => {
      const page = html.match(/sizes: \{\/\*tavimo-sizes\*\/([^}]*)\}/);
      return JSON.parse(`{${page[1].replace(/,\s*$/, '')}}`);
    });
    const data = Object.keys(sizes).filter((name) => name.endsWith('.data')).sort();
    assert.deepEqual(data, packages().filter((p) => p.part !== 'scenarios').map((p) => p.file).sort());
    for (const p of packages().filter((q) => q.part !== 'scenarios')) assert.equal(sizes[p.file], p.size, p.file);
    for (const name of ['index.wasm', 'index.js', 'tavimo.js']) {
      assert.equal(sizes[name], readFileSync(join(webDir, name)).length, name);
    }
    const listed = [...readFileSync(join(webDir, 'sw.js'), 'utf8').matchAll(/^ {2}\['([^']+)', '[0-9a-f]{64}', (null|'(1x|hd)')\],$/gm)]
      .map((m) => [m[1], m[3] || null]);
    const pageFiles = ['icons/icon-192.png', 'icons/icon-512.png', 'icons/icon-maskable-512.png', 'index.html', 'index.js',
      'index.wasm', 'manifest.webmanifest', 'packages.json', 'tavimo.js'];
    assert.deepEqual(listed.sort(), [...pageFiles.map((f) => [f, null]),
      ...packages().filter((p) => p.part !== 'scenarios').map((p) => [p.file, p.density])].sort());
  });

  // A device keeps its own density only: no request for the other one's packages, by the page
  // or by its service worker, on the first visit or the one with no network.
  for (const [ratio, density, other] of [[3, 'hd', '1x'], [1, '1x', 'hd']]) {
    test(`a 390 x 844 phone at ratio ${ratio}: the page is installable, and after one visit it starts with no network ` +
      `and the start button opens the game, with no ${other} package ever asked for`, async () => {
      const requests = [];
      const own = await serveWeb({ requests });
      const context = await launchProfile(phone(ratio));
      const page = context.pages()[0] || await context.newPage();
      page.errors = [];
      page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
      await page.goto(game(own.url));
      const touch = await touchSession(page);
      await closeNoticeAndOffer(page, touch, kStartMs);
      assert.equal(await page.evaluate(() => Module.tavimo.packages.density), density);
      const registration = await page.evaluate(async () => (await navigator.serviceWorker.ready).active.scriptURL);
      assert.ok(registration.endsWith(`/sw.js?density=${density}`), registration);
      const cdp = await context.newCDPSession(page);
      assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      await page.waitForFunction(() => !Module.tavimo.syncing && !Module.tavimo.syncAgain);

      await context.setOffline(true);
      await page.reload();
      await waitForState(page, (s) => s.scene === 'menu' && s.state.menu_ready, kStartMs);
      await declineAlerts(page, touch);  // the promotion's offer comes again (its icons were kept)
      const menu = await waitForState(page, (s) => !s.open_alert);
      await touch.tapDrawn(menu, startButton(menu));
      await waitForState(page, (s) => s.scene === 'game' && s.state.current_step === 1, kStartMs);
      assert.deepEqual(pageErrors(page), []);
      await context.close();
      await own.close();

      const asked = new Set(requests.map((r) => r.path));
      assert.deepEqual([...asked].filter((path) => path.endsWith(`-${other}.data`) || path.endsWith('scenarios.data')), []);
      for (const p of packages().filter((q) => q.part !== 'scenarios' && q.density !== other)) {
        assert.ok(asked.has('/' + p.file), `${p.file} was fetched`);
      }
    });
  }

  for (const [name, device] of devices) {
    test(`on ${name}: it works from a sub-path of a plain static server run from a parent folder`, async () => {
      const sub = basename(webDir);
      const plain = await python((port) => ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', dirname(webDir)],
        `/${sub}/index.html`);
      try {
        const page = await openPage(env.browser, `${plain.url}/${sub}/?server=${encodeURIComponent(env.server.url)}`, { device });
        await waitForState(page, (s) => s.state.menu_ready, kStartMs);
        const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
        assert.equal(scope, `${plain.url}/${sub}/`);
        const start = await page.evaluate(async () => {
          const link = document.querySelector('link[rel=manifest]').href;
          return new URL((await (await fetch(link)).json()).start_url, link).href;
        });
        assert.equal(start, `${plain.url}/${sub}/`);
        assert.deepEqual(pageErrors(page), []);
        await page.context().close();
      } finally {
        plain.stop();
      }
    });

    test(`on ${name}: with no IndexedDB the menu shows, and the console says once that the saves stay in memory`, async () => {
      const context = await env.browser.newContext(device);
      await context.addInitScript(() => { delete window.indexedDB; });
      const page = await context.newPage();
      const warnings = [];
      page.on('console', (m) => { if (m.text().includes('saves last only')) warnings.push(m.text()); });
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(String(e)));
      await page.goto(game());
      const touch = await touchSession(page);
      const menu = await closeNoticeAndOffer(page, touch, kStartMs);  // a saved answer, in memory
      await touch.tapDrawn(menu, startButton(menu));
      await waitForState(page, (s) => s.scene === 'game' && s.state.current_step === 1, kStartMs);
      assert.equal(warnings.length, 1, JSON.stringify(warnings));
      assert.deepEqual(page.errors, []);
      await context.close();
    });

    // Before the game, the tab showed another page of the site; or the game opened in a tab of its
    // own (as a link to a new tab or the installed app does), with nothing before it.
    for (const earlier of [true, false]) {
      test(`on ${name}: "Yes" to the exit question ${earlier ? 'goes back to the page before' : 'ends the game, and it starts again'}`, async () => {
        const context = await env.browser.newContext(device);
        let page = await context.newPage();
        const before = `${env.web.url}/icons/icon-192.png`;
        await page.goto(before);
        if (earlier) {
          await page.goto(game());
        } else {
          const opened = context.waitForEvent('page');
          await page.evaluate((url) => { window.open(url, '_blank', 'noopener'); }, game());
          page = await opened;
          await page.waitForLoadState();
          assert.equal(await page.evaluate(() => history.length), 2, 'the game\'s entry and the one it keeps');
        }
        page.errors = [];
        page.on('pageerror', (e) => page.errors.push(String(e)));
        const touch = await touchSession(page);
        await closeNoticeAndOffer(page, touch, kStartMs);
        await page.waitForFunction(() => !Module.tavimo.syncing);
        await page.keyboard.press('Escape');  // the back key, on the menu
        const asked = await waitForState(page, (s) => s.open_alert && s.open_alert.title === 'Confirmation');
        assert.deepEqual(asked.open_alert.buttons, ['Yes', 'No']);
        await touch.tapDrawn(asked, asked.alert_buttons[0]);
        if (earlier) {
          await page.waitForURL(before);
        } else {
          const ended = page.getByText('The game has ended.');
          await ended.waitFor({ state: 'visible' });
          assert.equal(await page.evaluate(() => Module.tavimo.state()), null, 'the run is over');
          await page.getByRole('button', { name: 'Play again' }).click();
          await waitForState(page, (s) => s.scene === 'menu' && s.state.menu_ready, kStartMs);
          assert.equal(await ended.isVisible(), false);
        }
        assert.deepEqual(page.errors, []);
        await context.close();
      });
    }

    test(`on ${name}: a hidden page stops the game clock and holds the music until it shows again`, async () => {
      const context = await env.browser.newContext(device);
      // Hidden as a browser hides a tab: the page says so, and animation callbacks stop coming.
      await context.addInitScript(() => {
        let hidden = false;
        const waiting = [];
        const frame = window.requestAnimationFrame.bind(window);
        Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden });
        Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
        window.requestAnimationFrame = (cb) => (hidden ? waiting.push(cb) : frame(cb));
        window.hideForTest = (h) => {
          hidden = h;
          document.dispatchEvent(new Event('visibilitychange'));
          if (!h) waiting.splice(0).forEach((cb) => frame(cb));
        };
      });
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(String(e)));
      await page.goto(game());
      const touch = await touchSession(page);
      await closeNoticeAndOffer(page, touch, kStartMs);
      await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running');
      // (The music is in the steps' package, which comes after the first frame.)
      await waitForState(page, (s) => s.sound_out.playing >= 1 && !s.suspended, kStartMs);

      await page.evaluate(() => hideForTest(true));
      const hidden = await gameState(page);
      await page.waitForTimeout(2000);
      const later = await gameState(page);
      assert.equal(later.time_ms, hidden.time_ms, 'no game time passes while hidden');
      assert.ok(later.suspended);
      assert.equal(later.sound_out.playing, 0, 'nothing sounds while hidden');
      assert.ok(later.sound_out.held >= 1, 'the music is held, not stopped');

      await page.evaluate(() => hideForTest(false));
      const shown = await waitForState(page, (s) => s.time_ms > hidden.time_ms);
      assert.ok(shown.time_ms - hidden.time_ms < 1000, `the clock goes on where it stopped: ${shown.time_ms - hidden.time_ms} ms`);
      assert.ok(!shown.suspended && shown.sound_out.playing >= 1 && shown.sound_out.held === 0, JSON.stringify(shown.sound_out));
      assert.deepEqual(page.errors, []);
      await context.close();
    });
  }
});

describe('scripts/run_web.sh\'s server', () => {
  test('sends the brotli or gzip copy to a browser that takes it, with its headers, and the file itself otherwise', async () => {
    const served = await python((port) => [join(sourceDir, 'scripts', 'serve_web.py'), String(port), webDir], '/index.html');
    try {
      const file = readFileSync(join(webDir, 'index.wasm'));
      for (const [accept, encoding] of [['gzip, deflate, br', 'br'], ['gzip', 'gzip'], ['identity', null]]) {
        const response = await fetch(`${served.url}/index.wasm`, { headers: { 'Accept-Encoding': accept } });
        assert.equal(response.status, 200);
        assert.equal(response.headers.get('content-encoding'), encoding, accept);
        assert.equal(response.headers.get('content-type'), 'application/wasm');
        assert.equal(response.headers.get('vary'), 'Accept-Encoding');
        const body = Buffer.from(await response.arrayBuffer());  // decoded by fetch
        assert.ok(body.equals(file), `${accept}: the same bytes`);
        // Asked again with what it has (a browser's cache, the offline copy's refresh): not the file again.
        const tag = response.headers.get('etag') ?? response.headers.get('last-modified');
        const header = response.headers.get('etag') ? 'If-None-Match' : 'If-Modified-Since';
        const again = await fetch(`${served.url}/index.wasm`, { headers: { 'Accept-Encoding': accept, [header]: tag } });
        assert.equal(again.status, 304, `${accept}: asked again`);
      }
      const folder = await fetch(`${served.url}/`, { headers: { 'Accept-Encoding': 'br' } });
      assert.equal(folder.headers.get('content-encoding'), 'br');
      assert.equal(await folder.text(), readFileSync(join(webDir, 'index.html'), 'utf8'));
    } finally {
      served.stop();
    }
  });
});
