// The browser build's size and start-up: the bytes a first visit downloads (wasm + js + data,
// and the page's own html and script), and the time from the start of the page load to the
// first presented frame in headless chromium, as a ratio against a bare SDL page (the same
// build, SDL alone presenting one frame). Medians of RUNS fresh loads each (default 7).
import { statSync } from 'node:fs';
import { join } from 'node:path';

import { launch, openPage, serveWeb, webDir } from './support.mjs';

const runs = Math.max(1, parseInt(process.env.RUNS || '7', 10));
const size = (name) => statSync(join(webDir, name)).size;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const web = await serveWeb();
const browser = await launch();
async function firstFrameMs(page) {
  const p = await openPage(browser, `${web.url}/${page}`);
  await p.waitForFunction(() => window.Module && Module.tavimo && Module.tavimo.firstFrameAt !== null, null, { timeout: 60000 });
  const ms = await p.evaluate(() => Module.tavimo.firstFrameAt);
  // Offline, the browser logs the maker's server it cannot reach; that is not the page's error.
  const errors = p.errors.filter((e) => !e.startsWith('Failed to load resource'));
  if (errors.length) throw new Error(`${page}: ${errors.join('; ')}`);
  await p.context().close();
  return ms;
}
const game = [], bare = [];
for (let i = 0; i < runs; ++i) {  // interleaved, so a slow moment of the machine hits both
  bare.push(await firstFrameMs('bare_sdl.html'));
  game.push(await firstFrameMs('index.html'));
}
await browser.close();
await web.close();

const parts = { wasm: size('index.wasm'), js: size('index.js'), data: size('index.data') };
const page = size('index.html') + size('tavimo.js');
const total = parts.wasm + parts.js + parts.data;
const mib = (n) => (n / 1048576).toFixed(2) + ' MiB';
const bareTotal = size('bare_sdl.wasm') + size('bare_sdl.js');
console.log(`web download: ${mib(total)} (wasm ${mib(parts.wasm)}, js ${mib(parts.js)}, data ${mib(parts.data)}; ` +
  `page ${page} bytes); bare SDL page ${mib(bareTotal)}`);
console.log(`web first frame: ${median(game).toFixed(0)} ms, bare SDL page ${median(bare).toFixed(0)} ms, ` +
  `ratio ${(median(game) / median(bare)).toFixed(2)} (median of ${runs} loads each, headless chromium)`);
