// The page speaks the browser's language: its loading screen and the game's alerts follow
// navigator.languages (the context's locale), as the catalogues of po/ have them; a language
// with no catalogue keeps the English as written.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { openPage, pageFixture, sourceDir, waitForState } from './support.mjs';

const env = pageFixture();
const kStartMs = 90000;

// The catalogue's entry for a one-line message id.
function entry(lang, id) {
  const po = readFileSync(join(sourceDir, 'po', `${lang}.po`), 'utf8');
  const m = po.match(new RegExp(`^msgid "${id}"\\nmsgstr "(.*)"$`, 'm'));
  assert.ok(m && m[1], `${lang}.po translates "${id}"`);
  return m[1];
}

describe('the page in the browser\'s language', () => {
  for (const [locale, lang] of [['de-DE', 'de'], ['ru', 'ru'], ['el-GR', 'el'], ['ja-JP', null]]) {
    test(`${locale}: the loading screen and the notice`, async () => {
      const page = await openPage(env.browser, env.web.url, {
        device: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true, locale },
      });
      const label = await page.getAttribute('#loading', 'aria-label');
      assert.equal(label, lang ? entry(lang, 'Loading Tavimo') : 'Loading Tavimo');
      const s = await waitForState(page, (st) => st.open_alert && st.alert_buttons.length > 0, kStartMs);
      assert.equal(s.open_alert.title, lang ? entry(lang, 'Notice') : 'Notice');
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});
