// The whole game played by touch on an emulated phone (390 x 844 CSS pixels at ratio 3), as a
// child plays it: every touch lands where the game draws its target, read from the page's
// display tree and letterbox; the phone is turned on its side and back mid-game. A shot of each
// step goes to a temporary folder (its path is printed) for a person to look at.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  gameState, openPage, pageFixture, touchSession, waitForState,
} from './support.mjs';

// The page's server, the maker's stand-in and chromium, for this file's tests.
const env = pageFixture();

const [kWidth, kHeight] = [390, 844];
const kRatio = 3;
// Three times a phone's pixels in software WebGL run slowly on a busy machine.
const kWaitMs = 90000;

// Every shown node that `match` accepts, with where it is drawn in content points: its place
// carried through the groups above it (their place, turn and scale).
function drawn(display, match) {
  const found = [];
  const walk = (nodes, m, parent) => {
    for (const n of nodes) {
      if (!n.visible) continue;
      const at = [m.x + m.a * n.x + m.b * n.y, m.y + m.c * n.x + m.d * n.y];
      if (match(n, parent)) found.push({ node: n, at });
      if (n.children) {
        const r = (n.rotation * Math.PI) / 180, [cos, sin] = [Math.cos(r), Math.sin(r)];
        walk(n.children, {
          x: at[0], y: at[1],
          a: m.a * cos * n.xScale + m.b * sin * n.xScale, b: -m.a * sin * n.yScale + m.b * cos * n.yScale,
          c: m.c * cos * n.xScale + m.d * sin * n.xScale, d: -m.c * sin * n.yScale + m.d * cos * n.yScale,
        }, n);
      }
    }
  };
  walk(display, { x: 0, y: 0, a: 1, b: 0, c: 0, d: 1 }, null);
  return found;
}

const named = (s, name) => drawn(s.display, (n) => n.name === name);

// A content point where the page shows it, in CSS pixels.
function css(s, [x, y]) {
  const { scale, origin } = s.letterbox;
  return [(x - origin[0]) * scale / kRatio, (y - origin[1]) * scale / kRatio];
}

test('a phone at ratio 3 plays every step by touch, turned on its side and back mid-game', async () => {
  const page = await openPage(env.browser, `${env.web.url}/index.html?server=${encodeURIComponent(env.server.url)}`,
    { width: kWidth, height: kHeight, scale: kRatio, mobile: true });
  const touch = await touchSession(page);
  const shots = mkdtempSync(join(tmpdir(), 'tavimo-phone-'));
  console.log(`shots in ${shots}`);
  let size = [kWidth, kHeight];
  const shot = async (label) => {
    const png = await page.screenshot({ type: 'png' });
    writeFileSync(join(shots, `${label}.png`), png);
    // The PNG's own size, from its header: the whole phone's screen at its pixels.
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], size.map((v) => v * kRatio), `${label}: the shot is the screen`);
  };
  const until = (what, accept, ms = kWaitMs) => waitForState(page, accept, ms).catch((e) => {
    throw new Error(`${what}: ${e.message}`);
  });
  // Where the first shown node of that name is drawn, in CSS pixels.
  const at = (st, name) => {
    const [node] = named(st, name);
    assert.ok(node, `"${name}" shows`);
    return css(st, node.at);
  };
  // The same, once it shows.
  const find = async (what, name) => at(await until(`${what}: "${name}" shows`, (st) => named(st, name).length > 0), name);
  const tap = async (point) => touch.tap(...point);
  const drag = async (from, to) => {
    const steps = 8;
    await touch.send('touchStart', [[...from, 1]]);
    for (let i = 1; i <= steps; ++i) {
      await page.waitForTimeout(16);  // one move a frame, as a finger gives them
      await touch.send('touchMove', [[from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps, 1]]);
    }
    await touch.send('touchEnd', []);
  };
  // Touches until the game shows it took one: each try waits on the state, not on a clock.
  const until_touched = async (what, act, accept, tries = 5) => {
    for (let i = 0; i < tries; ++i) {
      const st = await gameState(page);
      if (accept(st)) return st;
      await act(st);
      try {
        return await waitForState(page, accept, 3000);
      } catch { /* not yet: the step may still be coming in */ }
    }
    return until(what, accept, 10000);
  };
  const turn = async (width, height) => {
    size = [width, height];
    await page.setViewportSize({ width, height });
    await until(`turned to ${width} x ${height}`,
      (s) => s.letterbox.width === width * kRatio && s.letterbox.height === height * kRatio);
  };
  const step = (n) => until(`step ${n} shows`, (s) => s.scene === 'game' && s.state.current_step === n);
  const next = async (from) => {
    await tap(await find(`step ${from}: its goal met, next`, 'button_next'));
    return step(from + 1);
  };

  // The notice closed and the promotion's offer declined where their buttons are drawn, then start.
  let s = await until('the notice', (st) => st.open_alert && st.open_alert.title === 'Notice' && st.alert_buttons.length > 0);
  await shot('0_notice');
  await tap(css(s, s.alert_buttons[0]));
  for (const end = Date.now() + kWaitMs; Date.now() < end;) {
    s = await gameState(page);
    if (s.scene === 'game') break;
    if (s.open_alert && s.alert_buttons.length) {
      await tap(css(s, s.alert_buttons[0]));
    } else if (s.state.menu_ready && named(s, 'start_button').length) {
      await tap(at(s, 'start_button'));
    }
    await page.waitForTimeout(300);
  }

  // Step 1: every kernel knocked off the cob, the top one under the finger each time.
  await step(1);
  // The kernels are the cob's unnamed pictures; the last drawn lies on top.
  const kernels = (st) => drawn(st.display, (n, parent) => n.type === 'image' && !n.name && parent?.name === 'back_group');
  await until('step 1: the cob is full', (st) => st.state.kernels_left > 0 && kernels(st).length === st.state.kernels_left);
  await shot('1_cob');
  for (let i = 0; i < 100 && (s = await gameState(page)).state.kernels_left > 0; ++i) {
    const left = s.state.kernels_left;
    await until_touched(`step 1: a kernel knocked off (${left} left)`,
      async (st) => {
        const top = kernels(st).at(-1);
        assert.ok(top, `step 1: a kernel shows while ${st.state.kernels_left} are left`);
        await tap(css(st, top.at));
      }, (st) => st.state.kernels_left < left);
  }
  assert.equal((await gameState(page)).state.kernels_left, 0, 'step 1: no kernel is left on the cob');
  await shot('1_done');

  // Step 2: the oil, the corn and the cover dragged into the pot, the heater's knob turned on,
  // and the popping waited for. The phone is on its side for the corn.
  await next(1);
  const into_pot = async (what, name, stage) => {
    await until_touched(`step 2: the ${what} in the pot`, async (st) => {
      await drag(at(st, name), at(st, 'cook_pot'));
    }, (st) => st.state.pot_stage >= stage);
  };
  await until('step 2: the stove', (st) => named(st, 'oil_bowl').length > 0);
  await shot('2_stove');
  await into_pot('oil', 'oil_bowl', 1);
  await turn(kHeight, kWidth);
  await shot('2_on_its_side');
  await into_pot('corn', 'corn_bowl', 2);
  await turn(kWidth, kHeight);
  await into_pot('cover', 'pot_cover', 3);
  await until_touched('step 2: the heater on', async (st) => tap(at(st, 'cook_button')),
    (st) => st.state.heater_on);
  await shot('2_cooking');
  await until('step 2: popped', (st) => st.state.cook_progress >= 100);
  await shot('2_done');

  // Step 3: a plate of the bar chosen.
  await next(2);
  await until('step 3: the plates', (st) => named(st, 'selector_button').length >= 3);
  const plate3 = (st) => drawn(st.display, (n) => n.name === 'plate' && n.file === 'images/plate_3.png').length > 0;
  await until_touched('step 3: the third plate chosen', async (st) => tap(css(st, named(st, 'selector_button')[2].at)), plate3);
  await shot('3_plate');

  // Step 4: a candy chosen from its menu and placed on the dish, the menu open while the phone
  // turns on its side, one placed on its side and one upright.
  s = await next(3);
  const placed = s.state.placed_items.length;
  await until('step 4: the bar', (st) => named(st, 'selector_button').length >= 3);
  await until_touched('step 4: the candy menu open', async (st) => tap(css(st, named(st, 'selector_button')[2].at)),
    (st) => st.state.item_menu && named(st, 'menu_button').length > 0);
  await shot('4_menu');
  await turn(kHeight, kWidth);
  await shot('4_menu_on_its_side');
  await until_touched('step 4: a candy chosen', async (st) => tap(at(st, 'menu_button')),
    (st) => st.state.selected_item > 0 && !st.state.item_menu);
  // The plate's place in content points, for the bites too (eating shows the dish as one picture).
  const dish = named(await gameState(page), 'plate')[0]?.at;
  assert.ok(dish, 'step 4: the plate shows');
  const on_plate = async (what, [dx, dy], count) => until_touched(what,
    async (st) => tap(css(st, [dish[0] + dx, dish[1] + dy])), (st) => st.state.placed_items.length >= count);
  await on_plate('step 4: a candy placed on its side', [-40, -30], placed + 1);
  await shot('4_placed_on_its_side');
  await turn(kWidth, kHeight);
  await on_plate('step 4: a candy placed upright', [40, 30], placed + 2);
  await shot('4_placed');

  // Step 5: eaten bite by bite once the banner has gone.
  await next(4);
  await until('step 5: the dish to eat', (st) => st.state.eating?.canvas && !st.state.eating.banner);
  for (const [k, [dx, dy]] of [[1, [0, 0]], [2, [-40, 30]]]) {
    await until_touched(`step 5: bite ${k}`, async (st) => tap(css(st, [dish[0] + dx, dish[1] + dy])),
      (st) => st.state.eating.bites >= k);
  }
  await shot('5_bitten');

  // The photo of the finished dish, the puzzle made from it, and home.
  s = await until_touched('the photo saved', async (st) => tap(at(st, 'button_screenshot')),
    (st) => st.open_alert && st.open_alert.title === 'Success');
  assert.equal(s.photos.length, 1, 'one photo saved');
  await until_touched('the photo\'s message closed', async (st) => tap(css(st, st.alert_buttons[0])), (st) => !st.open_alert);
  s = await until_touched('the puzzle started', async (st) => tap(at(st, 'button_puzzle')),
    (st) => st.state.puzzle?.accepting_moves && named(st, 'puzzle_close').length > 0);
  assert.equal(s.state.puzzle.tiles.length, 6, 'the puzzle has its 2 x 3 tiles');
  await shot('6_puzzle');
  await until_touched('the puzzle closed', async (st) => tap(at(st, 'puzzle_close')),
    (st) => !st.state.puzzle && !st.state.overlay_busy);
  await until_touched('home', async (st) => tap(at(st, 'button_home')), (st) => st.scene === 'menu');
  await shot('7_home');
  // Chromium's note that a touch came while it still took touches as a scroll (after a turn)
  // is not the page's error.
  assert.deepEqual(page.errors.filter((e) => !e.startsWith('Ignored attempt to cancel a touchstart event')), []);
  await page.context().close();
});
