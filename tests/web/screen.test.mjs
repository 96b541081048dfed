// The page on emulated phones and tablets (touch, isMobile, pixel ratios 2 and 3, both ways
// round): the canvas fills the page at the device's pixels, a tap lands where a button is
// drawn, the notice is centred with no black beside the letterbox's bleed, and a page turned
// mid-game keeps back and next where a start at the new size puts them.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  calcYBottom, cssPoint, gameState, pageFixture, startButton, touchSession, waitForState,
} from './support.mjs';

// The page's server, the maker's stand-in and chromium, for this file's tests.
const env = pageFixture();

// Pages at three times a phone's pixels in software WebGL start slowly on a busy machine.
const kStartMs = 90000;

async function openDevice(width, height, scale) {
  const context = await env.browser.newContext({
    viewport: { width, height }, deviceScaleFactor: scale, hasTouch: true, isMobile: true,
  });
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(`${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}`);
  return page;
}

function named(node, name) {
  if (Array.isArray(node)) {
    for (const c of node) {
      const r = named(c, name);
      if (r) return r;
    }
    return null;
  }
  if (node.name === name) return node;
  return node.children ? named(node.children, name) : null;
}

// The pixels of a screenshot (PNG) at CSS points, read back in the page.
async function pixelsAt(page, png, points) {
  return page.evaluate(async ({ b64, points }) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const k = bitmap.width / window.innerWidth;
    return points.map(([x, y]) => {
      const px = Math.min(bitmap.width - 1, Math.max(0, Math.round(x * k)));
      const py = Math.min(bitmap.height - 1, Math.max(0, Math.round(y * k)));
      return Array.from(g.getImageData(px, py, 1, 1).data.slice(0, 3));
    });
  }, { b64: png.toString('base64'), points });
}

const phone = [390, 844];
const tablet = [768, 1024];

describe('the page on phones and tablets', () => {
  for (const scale of [2, 3]) {
    for (const [name, [w, h]] of [['phone', phone], ['tablet', tablet]]) {
      for (const [way, width, height] of [['upright', w, h], ['on its side', h, w]]) {
        test(`a ${name} at ratio ${scale}, ${way} (${width} x ${height}): the canvas fills it and a tap acts where drawn`, async () => {
          const page = await openDevice(width, height, scale);
          const s = await waitForState(page, (st) => st.open_alert && st.open_alert.title === 'Notice' && st.alert_buttons.length > 0, kStartMs);
          const box = await page.evaluate(() => {
            const r = Module.canvas.getBoundingClientRect();
            return { x: r.x, y: r.y, width: r.width, height: r.height, bw: Module.canvas.width, bh: Module.canvas.height };
          });
          assert.deepEqual([box.x, box.y, box.width, box.height], [0, 0, width, height], 'the canvas covers the page');
          assert.ok(Math.abs(box.bw - width * scale) < 1 && Math.abs(box.bh - height * scale) < 1,
            `the drawing buffer is the page at the device's pixels: ${box.bw} x ${box.bh}`);
          assert.deepEqual([s.letterbox.width, s.letterbox.height], [box.bw, box.bh]);

          // The notice's panel is in the middle of the page, and nothing beside the backdrop is black.
          await page.waitForTimeout(300);
          const shot = await page.screenshot({ type: 'png' });
          const edges = [];
          for (const f of [0.01, 0.25, 0.5, 0.75, 0.99]) {
            edges.push([f * width, 1], [f * width, height - 2], [1, f * height], [width - 2, f * height]);
          }
          const [middle, ...around] = await pixelsAt(page, shot, [[width / 2, height / 2], ...edges]);
          assert.ok(middle.every((v) => v > 200), `the panel shows in the middle: ${middle}`);
          for (const [i, c] of around.entries()) {
            assert.ok(Math.max(...c) > 30, `no black at the edge point ${edges[i]}: ${c}`);
          }

          // "Close message", touched where it is drawn.
          const touch = await touchSession(page);
          await touch.tap(...cssPoint(s, s.alert_buttons[0], scale));
          await waitForState(page, (st) => !st.open_alert || st.open_alert.title !== 'Notice');
          assert.deepEqual(page.errors, []);
          await page.context().close();
        });
      }
    }
  }

  test('a phone turned mid-game keeps back and next where a start at the new size puts them', async () => {
    const ratio = 3;
    // Into the game by touch, at the drawn places; the promotion's offer is declined when it comes.
    const intoGame = async (page) => {
      const touch = await touchSession(page);
      let s = await waitForState(page, (st) => st.open_alert && st.alert_buttons.length > 0, kStartMs);
      await touch.tap(...cssPoint(s, s.alert_buttons[0], ratio));
      const until = Date.now() + kStartMs;
      while (Date.now() < until) {
        s = await gameState(page);
        if (s.scene === 'game') break;
        if (s.open_alert && s.alert_buttons.length) {
          await touch.tap(...cssPoint(s, s.alert_buttons[0], ratio));
        } else if (s.state.menu_ready) {
          await touch.tap(...cssPoint(s, startButton(s), ratio));
        }
        await page.waitForTimeout(300);
      }
      return waitForState(page, (st) => st.scene === 'game' && st.state.current_step === 1 && named(st.display, 'button_back')?.visible, kStartMs);
    };
    const places = (s) => ['button_back', 'button_next', 'button_home'].map((n) => {
      const b = named(s.display, n);
      return b && [n, b.x, b.y];
    });

    const page = await openDevice(...phone, ratio);
    await intoGame(page);
    await page.setViewportSize({ width: phone[1], height: phone[0] });
    const turned = await waitForState(page, (st) => st.letterbox.width === phone[1] * ratio && st.letterbox.height === phone[0] * ratio);

    const fresh = await openDevice(phone[1], phone[0], ratio);
    const start = await intoGame(fresh);
    assert.deepEqual(places(turned), places(start));
    const back = named(turned.display, 'button_back');
    assert.ok(Math.abs(back.y - calcYBottom(turned, 445)) < 0.01, `back at calcYBottom(445): ${back.y}`);
    const [bx, by] = cssPoint(turned, [back.x, back.y], ratio);
    assert.ok(bx > 0 && bx < phone[1] && by > 0 && by < phone[0], `back is on the screen: ${bx}, ${by}`);

    // And back acts where it is drawn now: the cob goes back to the menu.
    const touch = await touchSession(page);
    await touch.tap(bx, by);
    await waitForState(page, (st) => st.scene === 'menu');
    // Chromium's note that the first touch after the turn came while it still took touches as
    // a scroll (the touch is handled all the same, as the menu shows) is not the page's error.
    assert.deepEqual(page.errors.filter((e) => !e.startsWith('Ignored attempt to cancel a touchstart event')), []);
    assert.deepEqual(fresh.errors, []);
    await fresh.context().close();
    await page.context().close();
  });
});
