// The browser build in Debian's headless chromium: the page against the native runner, touch,
// saved files across a reload, the server's strip, and a whole scenario played in the page.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  closeNoticeAndOffer, colourDistance, comparePictures, cssPoint, gameState, nativeFiles, openPage, pageFixture, playInPage, playNative, sourceDir, touchSession, waitForState,
} from './support.mjs';

// The page's server, the maker's stand-in and chromium, for this file's tests.
const env = pageFixture();

// A picture of the same moment in both builds may differ in font smoothing and filtering only.
const kSameShare = 0.02;

// What the page keeps of its photos: the keys IndexedDB holds and the files of the photos folder;
// and whether any saved file is stored.
const storedPhotos = (page) => page.evaluate(() => new Promise((ok, fail) => {
  const open = indexedDB.open('/persist');
  open.onerror = () => fail(String(open.error));
  open.onsuccess = () => {
    const keys = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => ok({
      saves: keys.result.some((k) => k.startsWith('/persist/documents/')),
      stored: keys.result.filter((k) => k.startsWith('/persist/photos/')),
      files: Module.FS.readdir('/persist/photos').filter((n) => n !== '.' && n !== '..'),
    });
  };
}));

describe('the page', () => {
  test('loads with no console error, and its first frames match the native runner at frame 30', async () => {
    const page = await openPage(env.browser, `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}&frames=30`);
    await waitForState(page, (s) => s.frame >= 30);
    await page.waitForTimeout(200);  // the held frame is the one on screen
    const shot = (await page.screenshot({ type: 'png' })).toString('base64');
    assert.deepEqual(page.errors, []);
    assert.ok(await page.evaluate(() => Module.tavimo.firstFrameAt > 0), 'the page tells when its first frame shows');

    const dir = mkdtempSync(join(tmpdir(), 'tavimo-scn-'));
    writeFileSync(join(dir, 'first.scn'), `server ${env.server.url}\nstart\nwait 500\nshot first\n`);
    const native = nativeFiles(await playNative(join(dir, 'first.scn')));
    const cmp = await comparePictures(page, shot, native['first.png']);
    assert.ok(cmp.sameSize, JSON.stringify(cmp));
    assert.ok(cmp.share < kSameShare, `differing share ${cmp.share}`);
    await page.context().close();
  });

  test('touches close the notice, start the game and knock kernels off the cob; a reload keeps the saved files', async () => {
    const url = `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}`;
    const page = await openPage(env.browser, url);
    const touch = await touchSession(page);
    await closeNoticeAndOffer(page, touch);
    // The sound runs after the first gesture (headless chromium may allow it sooner).
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running');
    // The answer is saved and copied into IndexedDB.
    await page.waitForFunction(() => Module.tavimo.flushes > 0 && !Module.tavimo.syncing);
    await page.waitForTimeout(600);
    await touch.tap(247, 314);  // the start button
    const cob = await waitForState(page, (s) => s.scene === 'game' && s.state.current_step === 1 && s.state.kernels_left > 0);
    const left = cob.state.kernels_left;
    for (const [x, y] of [[158.6, 166], [181.2, 166], [136.0, 166]]) {
      await touch.tap(x, y);
      await page.waitForTimeout(150);
    }
    await waitForState(page, (s) => s.state.kernels_left <= left - 3);
    assert.deepEqual(page.errors, []);

    await page.waitForTimeout(500);
    await page.waitForFunction(() => !Module.tavimo.syncing && !Module.tavimo.syncAgain);
    const saved = Object.keys((await gameState(page)).files).sort();
    assert.ok(saved.some((f) => f.endsWith('.png')) && saved.length > 3, JSON.stringify(saved));

    // A photo an earlier visit left without offering its download (its alert answered "OK").
    await page.evaluate(() => {
      Module.FS.mkdirTree('/persist/photos');
      Module.FS.writeFile('/persist/photos/Tavimo 0001.png', new Uint8Array([137, 80, 78, 71]));
      Module.tavimo.flushStorage();
    });
    await page.waitForFunction(() => !Module.tavimo.syncing && !Module.tavimo.syncAgain);

    await page.reload();
    await waitForState(page, (s) => s.scene === 'menu' && s.state.menu_ready);
    await page.waitForTimeout(1000);
    await page.waitForFunction(() => !Module.tavimo.syncing && !Module.tavimo.syncAgain);
    const photos = await storedPhotos(page);
    assert.deepEqual(photos, { saves: true, stored: [], files: [] }, 'a photo of an earlier visit leaves the storage');
    const again = await gameState(page);
    // (The promotion's offer may show instead: it comes only once the notice was closed.)
    assert.deepEqual(again.alerts.filter((a) => a.title === 'Notice'), [], 'the notice stays closed after a reload');
    const back = Object.keys(again.files);
    assert.deepEqual(saved.filter((f) => !back.includes(f)), [], 'every saved file came back from IndexedDB');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a player reaches decorating by touch, places two items with two fingers at once, and downloads the photo', async () => {
    const page = await openPage(env.browser, `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}`);
    const touch = await touchSession(page);
    const drag = async (points) => {
      await touch.send('touchStart', [[...points[0], 1]]);
      for (const p of points.slice(1)) {
        await page.waitForTimeout(30);
        await touch.send('touchMove', [[...p, 1]]);
      }
      await touch.send('touchEnd', []);
      await page.waitForTimeout(700);
    };
    const step = (n) => waitForState(page, (s) => s.scene === 'game' && s.state.current_step === n, 40000);
    await closeNoticeAndOffer(page, touch);
    await touch.tap(247, 314);
    await step(1);
    await page.waitForTimeout(1500);
    // Every kernel, row by row, until the cob is bare.
    const rows = [[146, [57, 78, 99, 120, 141, 162, 183, 204, 225, 246, 267]],
      [166, [45.6, 68.2, 90.8, 113.4, 136, 158.6, 181.2, 203.8, 226.4, 249, 271.6]],
      [192, [56, 78, 100, 122, 144, 166, 188, 210, 232, 254, 276]]];
    for (let round = 0; round < 4 && (await gameState(page)).state.kernels_left > 0; ++round) {
      for (const [y, xs] of rows) {
        for (const x of xs) {
          await touch.tap(x, y);
          await page.waitForTimeout(120);
        }
      }
      await page.waitForTimeout(1500);
    }
    assert.equal((await gameState(page)).state.kernels_left, 0);
    await touch.tap(285, 445);
    await step(2);
    await page.waitForTimeout(800);
    await drag([[40, 125], [90, 200], [160, 299]]);    // the oil
    await drag([[140, 114], [150, 200], [160, 299]]);  // the corn
    await drag([[260, 114], [200, 200], [160, 299]]);  // the cover
    await touch.tap(160, 460);                         // the heater
    // The popping over, the next button leads on.
    await waitForState(page, (s) => s.state.cook_progress >= 100 && s.state.pot_stage >= 3, 45000);
    await page.waitForTimeout(1500);
    await touch.tap(285, 445);
    await step(3);
    await page.waitForTimeout(800);
    await touch.tap(285, 445);
    await step(4);
    await page.waitForTimeout(800);
    await touch.tap(160, 95);  // the candy menu
    await page.waitForTimeout(400);
    await touch.tap(92, 235);  // the first candy
    const chosen = await waitForState(page, (s) => s.state.selected_item > 0 && !s.state.item_menu);
    const placed = chosen.state.placed_items.length;
    await page.waitForTimeout(300);
    // Two fingers down in one touch event, then both up.
    await touch.send('touchStart', [[120, 250, 1], [200, 330, 2]]);
    await page.waitForTimeout(100);
    await touch.send('touchEnd', []);
    const two = await waitForState(page, (s) => s.state.placed_items.length >= placed + 2);
    assert.equal(two.state.placed_items.length, placed + 2);

    // Eating, then the photo: saved in the page's storage, and offered as a PNG download once
    // the adult question is answered.
    await touch.tap(285, 445);
    await step(5);
    await page.waitForTimeout(1500);
    await touch.tap(97.6, 95);
    const saved = await waitForState(page, (s) => s.open_alert && s.open_alert.title === 'Success');
    assert.deepEqual(saved.open_alert.buttons, ['OK', 'Download']);
    assert.equal(saved.photos.length, 1);
    await touch.tap(...saved.alert_buttons[1]);
    // Three questions in a row; the download comes after the last right answer.
    let asked = 0;
    let download;
    for (let q = 0; q < 3; ++q) {
      const gate = await waitForState(page, (s) => s.open_alert && s.open_alert.title === 'Adult Verification' &&
                                                   s.alerts.length > asked);
      asked = gate.alerts.length;
      assert.deepEqual(await page.evaluate(() => Module.tavimo.offered), [], 'nothing offered before the answers');
      const [a, b] = gate.open_alert.message.match(/\d+/g).map(Number);
      const right = gate.open_alert.buttons.indexOf(String(a + b));
      if (q === 2) download = page.waitForEvent('download');
      await touch.tap(...gate.alert_buttons[right]);
    }
    const file = await download;
    assert.match(file.suggestedFilename(), /^Tavimo \d{4}\.png$/);
    const png = await page.evaluate(async (url) => new Uint8Array(await (await fetch(url)).arrayBuffer()).slice(0, 8).join(','), file.url());
    assert.equal(png, '137,80,78,71,13,10,26,10', 'a PNG file');
    // Offered, the photo leaves the page's storage: its files and, once copied, IndexedDB.
    await page.waitForFunction(() => !Module.tavimo.syncing && !Module.tavimo.syncAgain);
    const kept = await storedPhotos(page);
    assert.deepEqual(kept, { saves: true, stored: [], files: [] });
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  for (const [scale, suffix] of [[1, ''], [2, '-hd']]) {
    test(`a device pixel ratio of ${scale} draws at the device's pixels and picks the "${suffix}" pictures`, async () => {
      const page = await openPage(env.browser, `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}`, { scale });
      const s = await waitForState(page, (st) => st.state.menu_ready);
      assert.equal(s.state.suffix, suffix);
      assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]), [320 * scale, 480 * scale]);
      // Turned on its side, the canvas still fills the page.
      await page.setViewportSize({ width: 640, height: 360 });
      await page.waitForFunction((k) => Module.canvas.width === 640 * k && Module.canvas.height === 360 * k, scale);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  for (const [scale, density] of [[1, '1x'], [3, 'hd']]) {
    test(`at a pixel ratio of ${scale} the page fetches the ${density} pictures only, and the start button waits with loading dots for the steps' package`, async () => {
      let release;
      const held = new Promise((ok) => { release = ok; });
      const page = await openPage(env.browser, `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}`, {
        scale,
        setup: (context) => context.route(/\/game(-[a-z0-9]+)?\.data$/, async (route) => { await held; await route.continue(); }),
      });
      const touch = await touchSession(page);
      await closeNoticeAndOffer(page, touch);
      assert.equal(await page.evaluate(() => Module.tavimo.packageReady('game')), false);
      await touch.tap(247, 314);  // the start button
      await page.waitForTimeout(1500);
      const waiting = await gameState(page);
      assert.equal(waiting.scene, 'menu');
      assert.ok(JSON.stringify(waiting.display).includes('"start_loading_dots"'), 'loading dots over the start button');
      release();
      await waitForState(page, (s) => s.scene === 'game' && s.state.current_step === 1);
      assert.ok(!JSON.stringify((await gameState(page)).display).includes('"start_loading_dots"'));
      const data = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)
        .filter((path) => path.endsWith('.data')).sort());
      assert.deepEqual(data, ['/game-' + density + '.data', '/game.data', '/menu-' + density + '.data', '/menu.data']);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  // Played with the mouse once and by touch once: the mouse is one finger.
  for (const [how, press, mouse] of [['the browser\'s back navigation', (page) => page.evaluate(() => history.back()), false],
    ['Escape', (page) => page.keyboard.press('Escape'), true]]) {
    test(`${how} is the back key: from the cob back to the menu (${mouse ? 'mouse' : 'touch'})`, async () => {
      const page = await openPage(env.browser, `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}`);
      const touch = mouse
        ? { tap: (x, y) => page.mouse.click(x, y), tapDrawn: (st, point) => page.mouse.click(...cssPoint(st, point, 1)) }
        : await touchSession(page);
      await closeNoticeAndOffer(page, touch);
      await touch.tap(247, 314);
      await waitForState(page, (s) => s.scene === 'game' && s.state.current_step === 1);
      await page.waitForTimeout(1000);
      await press(page);
      await waitForState(page, (s) => s.scene === 'menu');
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  for (const on of [false, true]) {
    test(`no ad network runs in the page; the ad simulator ${on ? 'draws its placeholder ads' : 'stays off'} by the setting`, async () => {
      const page = await openPage(env.browser,
        `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}&setting=ad_simulator=${on}`);
      const touch = await touchSession(page);
      await closeNoticeAndOffer(page, touch);
      const s = await waitForState(page, (st) => st.state.lib_ads.settings_ready);
      const names = [];
      const walk = (n) => {
        if (Array.isArray(n)) n.forEach(walk);
        else if (n && typeof n === 'object') {
          if (typeof n.name === 'string') names.push(n.name);
          Object.values(n).forEach(walk);
        }
      };
      walk(s.display);
      const simulated = names.filter((n) => n.startsWith('sim_'));
      if (on) assert.ok(simulated.length > 0, 'the simulator draws its placeholder ads');
      else assert.deepEqual(simulated, []);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  test('with the loopback server the strip fills with its icons', async () => {
    const page = await openPage(env.browser, `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}`);
    const s = await waitForState(page, (st) => st.state.crosspromo && st.state.crosspromo.icons > 0, 30000);
    assert.ok(s.state.crosspromo.icons > 0);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

// Plays a scenario in the page and natively; every shot of the page matches the native one.
async function playBoth(name, file) {
  const inPage = await playInPage(env.browser, env.web.url, name);
  assert.equal(inPage.rc, 0);
  assert.deepEqual(inPage.errors, []);
  const native = nativeFiles(await playNative(file));
  const page = await openPage(env.browser, `${env.web.url}/bare_sdl.html`);
  const shots = Object.keys(native).filter((n) => n.endsWith('.png'));
  assert.ok(shots.length > 0);
  for (const shot of shots) {
    assert.ok(inPage.files[shot], `the page made ${shot}`);
    const cmp = await comparePictures(page, inPage.files[shot], native[shot]);
    assert.ok(cmp.sameSize && cmp.share < kSameShare, `${shot}: ${JSON.stringify(cmp)}`);
  }
  return { inPage, native, page, shots };
}

describe('a scenario in the page', () => {
  test('a first start plays on simulated time and its shots match the native runner', async () => {
    const { page, shots } = await playBoth('web/first_start.scn', join(sourceDir, 'tests', 'web', 'data', 'first_start.scn'));
    assert.deepEqual(shots.sort(), ['menu.png', 'notice.png']);
    await page.context().close();
  });

  test('serving, decorating and eating match the native runner, and a bite cuts through to the plate', async () => {
    const { inPage, native, page, shots } = await playBoth('decorating/serve_decorate_eat.scn',
      join(sourceDir, 'tests', 'decorating', 'data', 'serve_decorate_eat.scn'));
    assert.ok(shots.length > 10);
    // The first bite at (160, 290): the popcorn there is gone and the plate shows, as natively.
    const bite = [160, 290];
    const cut = await comparePictures(page, inPage.files['bitten.png'], inPage.files['hints.png'], { points: [bite] });
    const [bitten, whole] = cut.points[0];
    assert.ok(colourDistance(bitten, whole) > 40, `the bite changed the dish: ${bitten} vs ${whole}`);
    const plate = await comparePictures(page, inPage.files['bitten.png'], native['bitten.png'], { points: [bite] });
    assert.ok(colourDistance(...plate.points[0]) <= 8, `the plate shows through: ${plate.points[0]}`);
    await page.context().close();
  });
});

describe('HTTP in the page (the browser\'s fetch)', () => {
  // A server on another origin: answers with CORS headers, one without them, one too big, one
  // that never answers, and redirects: one within the server, one to another host (the same
  // server on 127.0.0.2, so the answer there would come).
  let other;
  before(async () => {
    const open = [];
    let port = 0;
    const handle = (req, res) => {
      const cors = { 'Access-Control-Allow-Origin': '*' };
      if (req.url === '/ok') res.writeHead(200, cors).end('hello');
      else if (req.url === '/moved') res.writeHead(302, { ...cors, Location: '/ok' }).end();
      else if (req.url === '/away') res.writeHead(302, { ...cors, Location: `http://127.0.0.2:${port}/ok` }).end();
      else if (req.url === '/missing') res.writeHead(404, cors).end('no such file');
      else if (req.url === '/big') res.writeHead(200, cors).end('x'.repeat(100000));
      else if (req.url === '/no-cors') res.writeHead(200).end('hidden');
      else if (req.url === '/silent') open.push(res);  // never answered
      else if (req.url === '/late') setTimeout(() => res.writeHead(200, cors).end('too late'), 300);
      else res.writeHead(404).end();
    };
    const srv = createServer(handle);
    await new Promise((ok) => srv.listen(0, '127.0.0.1', ok));
    port = srv.address().port;
    const elsewhere = createServer(handle);
    await new Promise((ok) => elsewhere.listen(port, '127.0.0.2', ok));
    other = {
      url: `http://127.0.0.1:${port}`,
      close: () => { open.forEach((r) => r.destroy()); srv.close(); elsewhere.close(); },
    };
  });
  after(() => other?.close());

  test('keeps the engine\'s rules: answers in poll, status, body limit, time-out, schemes, redirects', async () => {
    const page = await openPage(env.browser, `${env.web.url}/test/http_probe.html`);
    await page.waitForFunction(() => window.Module && Module.tavimo.firstFrameAt !== null);  // main has run
    const cases = [
      // [name, method, url, max body bytes, time-out ms, expected]
      ['ok', 'GET', `${other.url}/ok`, 1000, 5000, { status: 200, body: 'hello', error: '' }],
      ['post', 'POST', `${other.url}/ok`, 1000, 5000, { status: 200, body: 'hello', error: '' }],
      ['error status', 'GET', `${other.url}/missing`, 1000, 5000, { status: 404, error: '' }],
      ['too large', 'GET', `${other.url}/big`, 1000, 5000, { status: 0, body: '', error: 'body too large' }],
      ['time-out', 'GET', `${other.url}/silent`, 1000, 400, { status: 0, body: '', error: 'timed out' }],
      ['no CORS', 'GET', `${other.url}/no-cors`, 1000, 5000, { status: 0, body: '', error: 'no answer' }],
      ['scheme', 'GET', 'ftp://127.0.0.1/file', 1000, 5000, { status: 0, body: '', error: 'unsupported scheme' }],
      ['redirect within the server', 'GET', `${other.url}/moved`, 1000, 5000, { status: 200, body: 'hello', error: '' }],
      ['redirect off the host', 'GET', `${other.url}/away`, 1000, 5000,
        { status: 0, body: '', error: 'redirect leaves the server' }],
    ];
    // Taken back at once: its answer, which comes later, never reaches the game.
    await page.evaluate((u) => Module.ccall('tavimo_probe_cancel', null, ['number'],
      [Module.ccall('tavimo_probe_request', 'number', ['string', 'string', 'number', 'number'], ['GET', u, 1000, 5000])]),
    `${other.url}/late`);
    for (const [, method, url, max, timeout] of cases) {
      await page.evaluate(([m, u, b, t]) => Module.ccall('tavimo_probe_request', 'number',
        ['string', 'string', 'number', 'number'], [m, u, b, t]), [method, url, max, timeout]);
    }
    // POST and GET share an address: the later answer replaces the earlier under its key.
    const keys = [...new Set(cases.map((c) => c[2]))];
    await page.waitForFunction((ks) => {
      const r = JSON.parse(Module.UTF8ToString(Module._tavimo_probe_results()));
      return ks.every((k) => k in r);
    }, keys, { timeout: 15000 });
    await page.waitForTimeout(800);  // past the late answer
    const results = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._tavimo_probe_results())));
    assert.equal(results[`${other.url}/late`], undefined, 'a cancelled request has no answer');
    for (const [name, , url, , , expected] of cases) {
      const got = results[url];
      assert.ok(got, `${name}: ${JSON.stringify(results)}`);
      for (const [k, v] of Object.entries(expected)) assert.equal(got[k], v, `${name}: ${k}`);
      assert.equal(got.in_poll, true, `${name}: answered inside poll`);
    }
    await page.context().close();
  });
});
