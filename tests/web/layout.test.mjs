// SPDX-License-Identifier: MIT
// The page round the game in Chromium: nothing of it over the game at any
// size of tab, windowed or full screen; the game in whole device pixels at
// the usual zooms of a screen; every control reached and worked from the
// keyboard; the download shown on a first visit on a slow line; the icons
// a home screen installs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { decodePng } from './png.mjs';

const require = createRequire(join(process.env.MIBO_NODE_MODULES, 'x.js'));
const { chromium } = require('playwright-core');

const URL = process.env.MIBO_URL;
const SRC = process.env.MIBO_SRC;
const OUT = process.env.MIBO_OUT;
const W = 640, H = 480;
// What the clock's tick draws each second: the chronometer, the time of
// day, the large figure's eyes (which go back and forth).
const TICKING = [{ l: 85, t: 127, r: 154, b: 176 }, { l: 70, t: 259, r: 126, b: 271 }];
const ticking = (x, y) => TICKING.some((b) => x >= b.l && x <= b.r && y >= b.t && y <= b.b);

async function started(page) {
  await page.waitForFunction(() => window.Module && Module.miboPresents > 0, null, { timeout: 20000 });
}

// What lies on top at a grid of points of the canvas, and whether each
// control is visible and on top at its middle.
function coverage() {
  const canvas = document.getElementById('game');
  const r = canvas.getBoundingClientRect();
  const covered = [];
  for (let gy = 0; gy < 24; gy++)
    for (let gx = 0; gx < 32; gx++) {
      const x = r.left + (gx + 0.5) * r.width / 32, y = r.top + (gy + 0.5) * r.height / 24;
      const el = document.elementFromPoint(x, y);
      if (el !== canvas) covered.push(`${Math.round(x)},${Math.round(y)}: ${el ? el.id || el.tagName : 'outside the tab'}`);
    }
  const hidden = [];
  for (const c of document.querySelectorAll('#controls button, #controls input, #controls a')) {
    const b = (c.closest('label') || c).getBoundingClientRect();
    const el = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
    if (!el || !(el === c || c.closest('label') === el.closest('label') && el.closest('label')))
      hidden.push(c.id);
  }
  return { covered, hidden, inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight };
}

const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync'];

test('the page round the game', { timeout: 240000 }, async (t) => {
  const browser = await chromium.launch({ executablePath: process.env.MIBO_CHROMIUM, args });
  try {
    const open = async (opts) => {
      const context = await browser.newContext(opts);
      const page = await context.newPage();
      await page.goto(URL);
      await started(page);
      return { context, page };
    };

    await t.test('nothing lies over the game, in any tab, windowed or full screen', async () => {
      const views = [
        { name: 'phone-sideways', viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
        { name: 'phone-upright', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
        { name: 'laptop', viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 },
        { name: 'desktop', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 },
      ];
      for (const { name, ...opts } of views) {
        const { context, page } = await open(opts);
        for (const full of [false, true]) {
          if (full) {
            if (opts.hasTouch) await page.tap('#full');
            else await page.click('#full');
            await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 5000 });
          }
          const where = `${name}${full ? ', full screen' : ''}`;
          const got = await page.evaluate(coverage);
          await page.screenshot({ path: join(OUT, `${name}${full ? '-full' : ''}.png`) });
          assert.ok(got.inside, `${where}: the game lies wholly in the tab`);
          assert.deepEqual(got.covered, [], `${where}: the game is covered`);
          assert.deepEqual(got.hidden, [], `${where}: controls out of sight or under something`);
          const box = await page.locator('#game').boundingBox();
          assert.ok(box.width >= Math.min(opts.viewport.width, W) * 0.5, `${where}: the game ${box.width} wide`);
        }
        // A tap on the game's own Help button, at the bottom of the game,
        // opens the game's help.
        if (name === 'phone-sideways') {
          const box = await page.locator('#game').boundingBox();
          const panel = () => page.evaluate(() => Array.from(document.getElementById('game').getContext('2d')
            .getImageData(182, 62, 429, 347).data).join());
          const before = await panel();
          await page.touchscreen.tap(box.x + 140 * box.width / W, box.y + 436 * box.height / H);
          await page.waitForFunction((b) => Array.from(document.getElementById('game').getContext('2d')
            .getImageData(182, 62, 429, 347).data).join() !== b, before, { timeout: 5000 });
        }
        await context.close();
      }
    });

    await t.test('whole device pixels at 100, 125, 150 and 200 percent', async () => {
      // Screens of 1366 x 768 and 1920 x 1080 pixels and a 2880 x 1800 one,
      // at their zoom, and the largest whole factor of the game in device
      // pixels that fits beside the page's controls.
      const cases = [
        { dpr: 1, viewport: { width: 1366, height: 768 }, factor: 1 },
        { dpr: 1.25, viewport: { width: 1536, height: 864 }, factor: 2 },
        { dpr: 1.5, viewport: { width: 1280, height: 720 }, factor: 2 },
        { dpr: 2, viewport: { width: 1440, height: 900 }, factor: 3 },
      ];
      for (const { dpr, viewport, factor } of cases) {
        const { context, page } = await open({ viewport, deviceScaleFactor: dpr });
        const where = `${viewport.width} x ${viewport.height} at ${dpr * 100}%`;
        // The start screen is drawn piece by piece: the comparison waits
        // for the main loop's passes, which come once it is whole.
        await page.waitForFunction(() => Module.miboPolls().passes >= 2, null, { timeout: 20000 });
        const box = await page.evaluate(() => {
          const r = document.getElementById('game').getBoundingClientRect();
          const s = document.getElementById('stage').getBoundingClientRect();
          return { x: r.x, y: r.y, w: r.width, h: r.height, roomW: s.width, roomH: s.height };
        });
        const dev = (v) => v * dpr;
        assert.ok(Math.abs(dev(box.x) - Math.round(dev(box.x))) < 0.01 &&
                  Math.abs(dev(box.y) - Math.round(dev(box.y))) < 0.01, `${where}: the game starts on a device pixel`);
        assert.equal(Math.round(dev(box.w)), W * factor, `${where}: ${factor} device pixels a game pixel across`);
        assert.equal(Math.round(dev(box.h)), H * factor, `${where}: and down`);
        assert.ok(W * (factor + 1) > dev(box.roomW) || H * (factor + 1) > dev(box.roomH),
                  `${where}: a factor of ${factor + 1} would fit too`);
        if (dpr === 1.25) await page.screenshot({ path: join(OUT, 'laptop-125.png') });
        // The screen as the glass shows it: every game pixel a square of
        // factor x factor device pixels of its colour.
        await page.evaluate(() => { document.getElementById('pointer').style.visibility = 'hidden'; });
        await page.mouse.move(0, 0);
        // The clock's tick may redraw a few pixels meanwhile: what it
        // draws, and the pixels that changed between a read before the
        // shot and one after, are left out.
        const read = () => page.evaluate(() => {
          const c = document.getElementById('game');
          return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
        });
        const px = await read();
        const shot = decodePng(await page.screenshot({ scale: 'device' }));
        const after = await read();
        const x0 = Math.round(dev(box.x)), y0 = Math.round(dev(box.y));
        let wrong = 0, compared = 0;
        for (let y = 0; y < H * factor; y++)
          for (let x = 0; x < W * factor; x++) {
            const s = ((y0 + y) * shot.width + x0 + x) * 4;
            const gx = Math.floor(x / factor), gy = Math.floor(y / factor), g = (gy * W + gx) * 4;
            if (ticking(gx, gy)) continue;
            if (px[g] !== after[g] || px[g + 1] !== after[g + 1] || px[g + 2] !== after[g + 2]) continue;
            compared++;
            if (shot.rgba[s] !== px[g] || shot.rgba[s + 1] !== px[g + 1] || shot.rgba[s + 2] !== px[g + 2]) wrong++;
          }
        assert.ok(compared > 0.9 * W * H * factor * factor, `${where}: ${compared} device pixels stood still`);
        assert.equal(wrong, 0, `${where}: device pixels not their game pixel's colour`);
        await context.close();
      }
    });

    await t.test('the keyboard reaches and works every control; the game keeps its keys', async () => {
      const { context, page } = await open({ viewport: { width: 1366, height: 768 } });
      const active = () => page.evaluate(() => document.activeElement.id);
      const ring = () => page.evaluate(() => {
        const s = getComputedStyle(document.activeElement);
        return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 1;
      });
      assert.equal(await active(), 'game', 'the game has the keys once it starts');
      // Every control, in order, then back.
      const controls = await page.evaluate(() =>
        Array.from(document.querySelectorAll('#controls button, #controls input, #controls a')).map((c) => c.id));
      assert.ok(controls.length >= 3, `${controls}`);
      for (const id of controls) {
        await page.keyboard.press('Tab');
        assert.equal(await active(), id, 'Tab goes from control to control');
        assert.ok(await ring(), `${id} shows that it has the focus`);
        const name = await page.evaluate(() => {
          const c = document.activeElement;
          return (c.getAttribute('aria-label') || c.textContent || (c.labels && c.labels[0] && c.labels[0].textContent) || '').trim();
        });
        assert.ok(name.length > 0, `${id} has a name`);
      }
      for (const id of controls.slice(0, -1).reverse()) {
        await page.keyboard.press('Shift+Tab');
        assert.equal(await active(), id);
      }
      await page.keyboard.press('Shift+Tab');
      assert.equal(await active(), 'game', 'Shift+Tab back into the game');
      assert.ok((await page.getAttribute('#game', 'aria-label')).length > 0, 'the game has a name');

      // The game keeps the keys it has: S switches the sound off and on
      // (the note under the large figure), an arrow scrolls nothing.
      const note = () => page.evaluate(() => Array.from(document.getElementById('game').getContext('2d')
        .getImageData(33, 306, 17, 17).data).join());
      const before = await note();
      await page.keyboard.press('s');
      await page.waitForFunction((b) => Array.from(document.getElementById('game').getContext('2d')
        .getImageData(33, 306, 17, 17).data).join() !== b, before, { timeout: 5000 });
      await page.keyboard.press('s');
      await page.waitForFunction((b) => Array.from(document.getElementById('game').getContext('2d')
        .getImageData(33, 306, 17, 17).data).join() === b, before, { timeout: 5000 });
      assert.equal(await note(), before);
      await page.keyboard.press('ArrowDown');
      assert.equal(await active(), 'game');

      // Escape hands the keys to the controls.
      await page.keyboard.press('Escape');
      assert.equal(await active(), controls[0], 'Escape leaves the game');

      // Help: Enter and Space open it, Escape and its Close button close it.
      for (const key of ['Enter', 'Space']) {
        await page.focus('#help-open');
        await page.keyboard.press(key);
        assert.equal(await page.isVisible('#help'), true, `${key} opens the help`);
        assert.equal(await active(), 'help-close');
        await page.keyboard.press(key === 'Enter' ? 'Escape' : 'Enter');
        assert.equal(await page.isVisible('#help'), false, 'and it closes');
        assert.equal(await active(), 'help-open');
      }

      // The mouse keys switch, with Space and with Enter; the keys then go
      // to the game.
      for (const [key, on] of [['Space', true], ['Enter', false]]) {
        await page.focus('#mousekeys');
        await page.keyboard.press(key);
        assert.equal(await page.isChecked('#mousekeys'), on, `${key} turns mouse keys ${on ? 'on' : 'off'}`);
        assert.equal(await page.evaluate(() => Module.miboPage.mouseKeys), on);
        assert.equal(await active(), 'game');
      }

      // Full screen, in and out from the keyboard.
      for (const [key, on] of [['Enter', true], ['Space', false]]) {
        await page.focus('#full');
        await page.keyboard.press(key);
        await page.waitForFunction((on) => !!document.fullscreenElement === on, on, { timeout: 5000 });
      }
      await context.close();
    });

    await t.test('a first visit on a slow line shows the download', async () => {
      const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions',
                     { offline: false, latency: 400, downloadThroughput: 100 * 1024, uploadThroughput: 100 * 1024 });
      await page.goto(URL, { waitUntil: 'commit' });
      await page.waitForFunction(() => {
        const bar = document.getElementById('loading-bar');
        return bar && bar.value > 0 && bar.value < 1 && !document.getElementById('loading').hidden;
      }, null, { timeout: 20000, polling: 20 });
      assert.match(await page.textContent('#loading'), /Loading/);
      await started(page);
      assert.equal(await page.isVisible('#loading'), false, 'gone once the game shows');
      await context.close();
    });

    await t.test('the icons: the game\'s figure at 192 and 512, maskable, and for a touch screen\'s home', async () => {
      const { context, page } = await open({ viewport: { width: 1366, height: 768 } });
      const fetchBytes = async (path) => Buffer.from(await page.evaluate(async (p) => {
        const r = await fetch(p);
        if (!r.ok) throw new Error(`${p}: ${r.status}`);
        return Array.from(new Uint8Array(await r.arrayBuffer()));
      }, path));
      const manifest = JSON.parse((await fetchBytes('manifest.webmanifest')).toString());
      const html = readFileSync(join(SRC, 'web/index.html'), 'utf8');
      assert.match(html, /<noscript>[^<]*<p[^>]*>[^<]+<\/p><\/noscript>/, 'a line for a browser without JavaScript');
      const icon = (purpose, size) => manifest.icons.find((i) => i.purpose.split(' ').includes(purpose) &&
                                                           i.sizes === `${size}x${size}` && i.type === 'image/png');
      const wanted = [['any', 192], ['any', 512], ['maskable', 512]];
      for (const [purpose, size] of wanted) {
        const entry = icon(purpose, size);
        assert.ok(entry, `a ${size} px icon for ${purpose}`);
        const png = decodePng(await fetchBytes(entry.src), entry.src);
        assert.deepEqual([png.width, png.height], [size, size], entry.src);
        // The figure's dark outline and its brown fur.
        let dark = 0, brown = 0, clear = 0, opaque = 0;
        for (let i = 0; i < png.rgba.length; i += 4) {
          const [r, g, b, a] = png.rgba.subarray(i, i + 4);
          if (a === 0) clear++;
          if (a === 255) opaque++;
          if (a > 200 && r < 60 && g < 60 && b < 60) dark++;
          if (a > 200 && r > g + 20 && g > b) brown++;
        }
        assert.ok(dark > size * size / 100 && brown > size * size / 20, `${entry.src}: the figure`);
        if (purpose === 'maskable') {
          assert.equal(opaque, size * size, `${entry.src}: opaque all over`);
          // Outside the middle circle of 4/5 of the side, only the ground.
          const ground = png.rgba.subarray(0, 4).join();
          let off = 0;
          for (let y = 0; y < size; y++)
            for (let x = 0; x < size; x++)
              if (Math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) > 0.4 * size &&
                  png.rgba.subarray((y * size + x) * 4, (y * size + x) * 4 + 4).join() !== ground) off++;
          assert.equal(off, 0, `${entry.src}: the figure within the safe circle`);
        } else {
          assert.ok(clear > 0, `${entry.src}: the figure alone, on nothing`);
        }
      }
      const touch = await page.getAttribute('link[rel="apple-touch-icon"]', 'href');
      const png = decodePng(await fetchBytes(touch), touch);
      assert.deepEqual([png.width, png.height], [180, 180]);
      assert.ok(png.rgba.every((v, i) => i % 4 !== 3 || v === 255), 'a touch screen\'s icon is opaque');
      // The offline copy keeps them.
      const sw = (await fetchBytes('sw.js')).toString();
      for (const i of manifest.icons) assert.ok(sw.includes(`'${i.src}'`), `${i.src} kept offline`);
      await context.close();
    });
  } finally {
    await browser.close();
  }
});
