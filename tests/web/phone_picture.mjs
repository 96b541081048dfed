// The README's phone picture: the game's menu on an emulated 390 x 844 phone at pixel ratio 3
// (touch, isMobile, upright), the notice closed and the promotion's offer declined, written to
// docs/pictures/web_phone_390x844.png (or the path given). Builds nothing: run it after
// scripts/run_web.sh --build-only (and the native build, for the server stand-in), as
//   node tests/web/phone_picture.mjs [OUT.png]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { closeNoticeAndOffer, launch, serveWeb, sourceDir, startServer, touchSession, waitForState } from './support.mjs';

const out = process.argv[2] || join(sourceDir, 'docs', 'pictures', 'web_phone_390x844.png');
const web = await serveWeb();
const server = await startServer();
const browser = await launch();
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true, serviceWorkers: 'block',
  });
  const page = await context.newPage();
  await page.goto(`${web.url}/index.html?server=${encodeURIComponent(server.url)}`);
  const touch = await touchSession(page);
  await closeNoticeAndOffer(page, touch, 90000);
  // The menu with every package in and the promotion's icons drawn.
  await page.waitForFunction(() => Module.tavimo.packageReady('game'), null, { timeout: 90000 });
  await waitForState(page, (s) => s.scene === 'menu' && s.state.menu_ready && !s.open_alert);
  await page.waitForTimeout(1000);
  writeFileSync(out, await page.screenshot({ type: 'png' }));
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  server.stop();
  await web.close();
}
