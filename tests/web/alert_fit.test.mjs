// The page's alerts are the same panel as the window's: the longest texts at 320 x 480, played
// in the page, show as the native runner shows them, whose fit the native tests measure.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { join } from 'node:path';

import { comparePictures, nativeFiles, openPage, pageFixture, playInPage, playNative, sourceDir } from './support.mjs';

const env = pageFixture();
const kSameShare = 0.02;

describe('the longest alerts in the page', () => {
  test('the Greek notice and adult question at 320 x 480 match the native runner', async () => {
    const inPage = await playInPage(env.browser, env.web.url, 'web/longest_alerts.scn');
    assert.equal(inPage.rc, 0);
    assert.deepEqual(inPage.errors, []);
    const native = nativeFiles(await playNative(join(sourceDir, 'tests', 'web', 'data', 'longest_alerts.scn')));
    for (const name of ['notice', 'gate']) {
      const alert = JSON.parse(Buffer.from(inPage.files[`${name}.json`], 'base64').toString()).open_alert;
      assert.deepEqual(alert, JSON.parse(Buffer.from(native[`${name}.json`], 'base64').toString()).open_alert);
      assert.notEqual(alert.title, name === 'notice' ? 'Notice' : 'Adult Verification', 'the texts are Greek');
    }
    assert.equal(JSON.parse(Buffer.from(native['gate.json'], 'base64').toString()).open_alert.buttons.length, 6);
    const page = await openPage(env.browser, `${env.web.url}/bare_sdl.html`);
    for (const shot of ['notice.png', 'gate.png']) {
      assert.ok(inPage.files[shot], `the page made ${shot}`);
      const cmp = await comparePictures(page, inPage.files[shot], native[shot]);
      assert.ok(cmp.sameSize && cmp.share < kSameShare, `${shot}: ${JSON.stringify(cmp)}`);
    }
    await page.context().close();
  });
});
