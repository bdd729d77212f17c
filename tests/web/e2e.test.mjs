// SPDX-License-Identifier: MIT
// The page in Chromium, its clock starting at mibo-script's start moment
// with each page and running at the real pace: the start screen, the
// clock's tick and a selected figure's blink pixel for pixel as mibo-script
// draws them in the same second, the short game clicked at mibo-script's
// moments, one move made with mouse keys, a Top 10 entry that survives a
// reload, the pointer, the idle cost, and the page starting again without a
// network.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { readPng } from './png.mjs';

const require = createRequire(join(process.env.MIBO_NODE_MODULES, 'x.js'));
const { chromium } = require('playwright-core');

const URL = process.env.MIBO_URL;
const REF = process.env.MIBO_REF;
const SRC = process.env.MIBO_SRC;
const OUT = process.env.MIBO_OUT;
const W = 640, H = 480;
// mibo-script's default start; the game takes its date, time and random
// seed from the clock, so the browser's starts at the same moment with
// every page loaded, and flows on at the real pace.
const START = Date.UTC(1995, 2, 7, 12, 0, 0);
const BOARD = { l: 286, t: 82, r: 587, b: 383 };
const WHOLE = { l: 0, t: 0, r: W - 1, b: H - 1 };
// The black panel round the board, where the windows open: nothing in it
// follows the clock.
const PANEL = { l: 182, t: 62, r: 610, b: 408 };
// What the clock's tick draws: the chronometer, the time of day, the large
// figure's eyes.
const CHRONOMETER = { l: 85, t: 159, r: 154, b: 176 };
const TIME_OF_DAY = { l: 85, t: 127, r: 154, b: 144 };
const EYES = { l: 70, t: 259, r: 126, b: 271 };
// Square (i, j) of the board.
const square = (i, j) => ({ l: 288 + 33 * i, t: 84 + 33 * j, r: 288 + 33 * i + 31, b: 84 + 33 * j + 31 });

// The page's clock reads ms as the page begins to load and runs on at the
// real pace from there, as a clock set to that moment would; the test can
// set it again (__setTestClock), and it runs on from the new reading.
function shiftDate(ms) {
  const Real = Date;
  let base = ms, from = Real.now();
  const now = () => base + (Real.now() - from);
  class Shifted extends Real {
    constructor(...a) { if (a.length === 0) super(now()); else super(...a); }
    static now() { return now(); }
  }
  globalThis.Date = Shifted;
  globalThis.__setTestClock = (v) => { base = v; from = Real.now(); };
}

async function canvasPixels(page, id = 'game') {
  const b64 = await page.evaluate((id) => {
    const c = document.getElementById(id);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  }, id);
  return new Uint8Array(Buffer.from(b64, 'base64'));
}

function differing(actual, expected, box) {
  let n = 0;
  for (let y = box.t; y <= box.b; y++)
    for (let x = box.l; x <= box.r; x++) {
      const i = (y * W + x) * 4;
      if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] || actual[i + 2] !== expected[i + 2]) n++;
    }
  return n;
}

// Waits until the canvas shows the reference in the box (the game draws
// at its own pace); the last count of differing pixels is returned.
async function settle(page, ref, box, name, timeout = 15000) {
  const until = Date.now() + timeout;
  let n;
  for (;;) {
    const px = await canvasPixels(page);
    n = differing(px, ref.rgba, box);
    if (n === 0 || Date.now() > until) {
      if (n) writeFileSync(join(OUT, `${name}.rgba`), px);
      return n;
    }
    await page.waitForTimeout(100);
  }
}

// The canvas with the page's clock at the moment it was read, in
// milliseconds since START; null when the reading straddles a second or
// lies in the first MARGIN ms of one, where the game may still be drawing
// the new second.
const MARGIN = 200;
async function snapshot(page, id = 'game') {
  const got = await page.evaluate((id) => {
    const t0 = Date.now();
    const c = document.getElementById(id);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const t1 = Date.now();
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return { b64: btoa(s), t0, t1 };
  }, id);
  const a = got.t0 - START, b = got.t1 - START;
  if (Math.floor(a / 1000) !== Math.floor(b / 1000) || a % 1000 < MARGIN) return null;
  return { px: new Uint8Array(Buffer.from(got.b64, 'base64')), ms: a, second: Math.floor(a / 1000) };
}

// Waits until the page's clock reads START + ms.
async function clockAt(page, ms) {
  await page.waitForFunction((t) => Date.now() >= t, START + ms, { polling: 10, timeout: 30000 });
}

// The idle start screen as mibo-script draws it in each second since START.
const idleRefs = new Map();
function idleRef(second) {
  if (!idleRefs.has(second)) idleRefs.set(second, readPng(join(REF, 'idle', `s${second}.png`)));
  return idleRefs.get(second);
}

// Waits until the canvas shows, in the box, what mibo-script shows in the
// same second of the clock (refs(second) its picture); the last count of
// differing pixels is returned.
async function settleAt(page, refs, box, name, timeout = 15000) {
  const until = Date.now() + timeout;
  let n = -1;
  for (;;) {
    const snap = await snapshot(page);
    if (snap) {
      n = differing(snap.px, refs(snap.second).rgba, box);
      if (n === 0) return 0;
    }
    if (Date.now() > until) {
      if (snap) writeFileSync(join(OUT, `${name}-at-${snap.second}s.rgba`), snap.px);
      return n;
    }
    await page.waitForTimeout(50);
  }
}

async function at(page, x, y) {
  const box = await page.locator('#game').boundingBox();
  return [box.x + (x + 0.5) * box.width / W, box.y + (y + 0.5) * box.height / H];
}

// A click held as long as mibo-script's (50 ms), as a player's is: the
// game, as on the machine, loses a click made and let go during one of its
// waits.
async function click(page, x, y) {
  const [px, py] = await at(page, x, y);
  await page.mouse.click(px, py, { delay: 50 });
}

// Waits until the canvas shows the colour rgb at (x, y), the state a step
// waits for; fails at the deadline.
async function untilPixel(page, x, y, rgb, timeout = 15000) {
  await page.waitForFunction(([x, y, rgb]) => {
    const d = document.getElementById('game').getContext('2d').getImageData(x, y, 1, 1).data;
    return d[0] === rgb[0] && d[1] === rgb[1] && d[2] === rgb[2];
  }, [x, y, rgb], { polling: 50, timeout });
}

// Waits until cond() holds, looked at every 50 ms, or the deadline passes;
// the check that follows says whether it came.
async function until(cond, timeout = 15000) {
  const end = Date.now() + timeout;
  while (!(await cond()) && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
}

async function started(page) {
  await page.waitForFunction(() => window.Module && Module.miboPresents > 0, null, { timeout: 20000 });
}

// The table in the page's files, once the storage is in them and the game
// has its table there (on a first visit it stores the shipped one at its
// first read, after the start screen's first picture).
async function readScores(page) {
  await page.waitForFunction(() => Module.miboStorageIn && Module.miboStorageIn() &&
                             Module.FS.analyzePath('/data/score.dat').exists, null, { timeout: 20000 });
  return new Uint8Array(await page.evaluate(() => Array.from(Module.FS.readFile('/data/score.dat'))));
}

// A Top 10 file of ten [name, score] rows; its text is stored shifted left
// a bit.
function makeTable(rows) {
  const text = rows.map(([n, v]) => n.padStart(10) + String(v).padStart(5)).join('');
  return [0xE1, 0xE2, 0xE3, ...Array.from(text, (c) => (c.charCodeAt(0) << 1) & 0xFF)];
}

function tableRows(bytes) {
  const text = String.fromCharCode(...Array.from(bytes).slice(3).map((b) => b >> 1));
  return [...Array(10).keys()].map((k) => [text.slice(15 * k, 15 * k + 10).trim(),
                                           +text.slice(15 * k + 10, 15 * k + 15)]);
}

// Puts a table into the page's storage, as a save of the game would.
async function putTable(page, bytes) {
  await page.evaluate(async (bytes) => {
    const FS = Module.FS, path = '/data/score.dat';
    const stamp = FS.stat(path).mtime.getTime() + 1000;
    FS.writeFile(path, new Uint8Array(bytes));
    // The storage copies files whose time stamp changed, and this page's
    // clock started at the same moment as the last one's.
    FS.utime(path, stamp, stamp);
    await new Promise((ok, fail) => FS.syncfs(false, (e) => (e ? fail(e) : ok())));
  }, bytes);
}

// The short game's moves, as the scenarios record them, each with the
// second its last click comes in and the second the move ends in on
// mibo-script's clock. A move that scores nothing reseeds the random
// numbers from the clock's second when it ends, and so decides where the
// next figures land: the page's clock is set to that second for the move.
// The end of a move is the end of its last tone in the recorded sound log.
function shortGameMoves() {
  const moves = [];
  let clicks = [], t = 0, lastClick = 0;
  for (const line of readFileSync(join(SRC, 'tests/scenarios/common/short_game.txt'), 'utf8').split('\n')) {
    const m = /^click (\d+) (\d+)/.exec(line);
    if (m) {
      clicks.push([+m[1], +m[2]]);
      lastClick = t;
    }
    const w = /^wait (\d+)/.exec(line);
    if (w) t += +w[1];
    const step = /^shot (step\d+)\.png/.exec(line);
    if (step && step[1] !== 'step5-trace') {
      moves.push({ step: step[1], clicks, from: lastClick, to: t });
      clicks = [];
    }
  }
  const tones = readFileSync(join(SRC, 'tests/scenarios/play_game/expected/sound.log'), 'utf8')
    .split('\n').map((l) => /^(\d+) nosound/.exec(l)).filter(Boolean).map((m) => +m[1]);
  for (const move of moves) {
    const ends = tones.filter((x) => x > move.from && x <= move.to);
    assert.ok(ends.length, `${move.step}: no tone after its last click`);
    move.second = Math.floor(Math.max(...ends) / 1000);
  }
  return moves;
}

test('the page in Chromium', { timeout: 240000 }, async (t) => {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  const browser = await chromium.launch({ executablePath: process.env.MIBO_CHROMIUM, args });
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 }, timezoneId: 'UTC',
                                           hasTouch: true });
  await context.addInitScript(shiftDate, START);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    // The picture at the page's clock START + ms, which must lie well
    // inside a second.
    const shownAt = async (ms, name) => {
      await clockAt(page, ms);
      const snap = await snapshot(page);
      assert.ok(snap, `the canvas read at ${ms} ms took too long`);
      snap.real = Date.now();
      snap.save = () => writeFileSync(join(OUT, `${name}-at-${snap.second}s.rgba`), snap.px);
      return snap;
    };
    const pageClock = async () => (await page.evaluate(() => Date.now())) - START;

    await t.test('first visit: the shipped table is stored, the start screen is mibo-script\'s', async () => {
      await page.goto(URL);
      await started(page);
      assert.deepEqual(await readScores(page), new Uint8Array(readFileSync(join(SRC, 'data/score.dat'))));
      assert.equal(await settleAt(page, idleRef, WHOLE, 'start'), 0, 'pixels differ from the start screen');
    });

    await t.test('the clock keeps real time: chronometer, time of day and eyes each second', async () => {
      const first = Math.floor(await pageClock() / 1000) + 1;
      const seen = [];
      for (const second of [first, first + 1, first + 5]) {
        const snap = await shownAt(second * 1000 + 500, 'clock');
        const ref = idleRef(second);
        for (const [what, box] of [['chronometer', CHRONOMETER], ['time of day', TIME_OF_DAY], ['large figure\'s eyes', EYES]]) {
          const n = differing(snap.px, ref.rgba, box);
          if (n) snap.save();
          assert.equal(n, 0, `the ${what} at ${second} s as mibo-script shows it then`);
        }
        seen.push(snap.real);
      }
      const real = seen[2] - seen[0];
      assert.ok(Math.abs(real - 5000) < 250, `the page's clock ran 5 s in ${real} ms`);
    });

    await t.test('a selected figure blinks each second', async () => {
      // The yellow on (2, 8), mibo-script's figure selected at 500 ms.
      const [x, y] = [370, 364];
      await click(page, x, y);
      const first = Math.floor(await pageClock() / 1000) + 1;
      for (const second of [first, first + 1]) {
        const snap = await shownAt(second * 1000 + 500, 'blink');
        const ref = readPng(join(REF, 'blink', `b${second}.png`));
        const n = differing(snap.px, ref.rgba, square(2, 8)) + differing(snap.px, ref.rgba, EYES);
        if (n) snap.save();
        assert.equal(n, 0, `the figure's eyes ${second % 2 ? 'shut' : 'open'} at ${second} s`);
      }
      // Let go again: the selection confines the pointer to the board, so
      // once the game has taken the click the pointer can leave it.
      await click(page, x, y);
      const [ox, oy] = await at(page, 100, 150);
      for (const until = Date.now() + 3000; ;) {
        await page.mouse.move(ox, oy);
        const tip = (await canvasPixels(page, 'pointer'))[(150 * W + 100) * 4 + 3];
        if (tip === 255) break;
        assert.ok(Date.now() < until, 'the figure let go');
        await page.waitForTimeout(50);
      }
    });

    await t.test('the canvas: whole factors, crisp, letterboxed; no system pointer', async () => {
      const box = await page.locator('#game').boundingBox();
      assert.equal(box.width, 2 * W, 'a 1400 x 1100 tab fits the game twice');
      assert.equal(box.height, 2 * H);
      assert.ok(Math.abs(box.x + box.width / 2 - 700) <= 1, 'centred across');
      const style = await page.evaluate(() => {
        const s = getComputedStyle(document.getElementById('game'));
        return [s.imageRendering, s.cursor];
      });
      assert.deepEqual(style, ['pixelated', 'none']);
    });

    await t.test('the drawn pointer follows the mouse', async () => {
      const [px, py] = await at(page, 100, 150);
      await page.mouse.move(px, py);
      // Drawn once the game shows its pointer again (it hides it while it
      // draws).
      let over;
      for (const until = Date.now() + 3000; ;) {
        over = await canvasPixels(page, 'pointer');
        if (over[(150 * W + 100) * 4 + 3] === 255 || Date.now() > until) break;
        await page.waitForTimeout(50);
      }
      const alpha = (x, y) => over[(y * W + x) * 4 + 3];
      const rgb = (x, y) => Array.from(over.subarray((y * W + x) * 4, (y * W + x) * 4 + 3));
      assert.equal(alpha(100, 150), 255, 'the tip is drawn');
      assert.deepEqual(rgb(100, 150), [0, 0, 0]);
      assert.deepEqual(rgb(101, 152), [255, 255, 255], 'white inside');
      let inside = 0, outside = 0;
      for (let y = 0; y < H; y++)
        for (let x = 0; x < W; x++)
          if (alpha(x, y)) (x >= 100 && x < 112 && y >= 150 && y < 167 ? inside++ : outside++);
      assert.ok(inside > 50, `an arrow, not a dot (${inside} pixels)`);
      assert.equal(outside, 0, 'nothing left where the pointer was');
    });

    await t.test('quick taps as in the window: one while the game polls counts, one during its wait is lost', async () => {
      // tests/window/sound_taps.txt, played with the page's mouse; its
      // 2 ms taps are a press and a release sent back to back.
      const NOTE = { l: 33, t: 306, r: 49, b: 322 };
      const lines = readFileSync(join(SRC, 'tests/window/sound_taps.txt'), 'utf8').split('\n')
        .map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
      for (let i = 0; i < lines.length; i++) {
        const [word, a, b] = lines[i].split(/\s+/);
        if (word === 'move') {
          const [px, py] = await at(page, +a, +b);
          await page.mouse.move(px, py);
        } else if (word === 'down') {
          await page.mouse.down();
          if (lines[i + 1].startsWith('wait') && lines[i + 2] === 'up') {
            await page.mouse.up();
            i += 2;
          }
        } else if (word === 'up') {
          await page.mouse.up();
        } else if (word === 'wait') {
          await page.waitForTimeout(+a);
        } else if (word === 'shot') {
          const ref = readPng(join(REF, 'taps', a));
          assert.equal(differing(await canvasPixels(page), ref.rgba, NOTE), 0, `the sound indicator at ${a}`);
        } else {
          assert.fail(`${word}: not a line this test plays`);
        }
      }
    });

    await t.test('Alt+Q is a chord the game has no command for, as in the window: a beep, no Quit', async () => {
      const before = (await page.evaluate(() => Module.miboSound())).tones;
      await page.keyboard.press('Alt+KeyQ');
      await page.waitForTimeout(1500);
      assert.equal(await page.evaluate(() => document.body.dataset.ended), undefined, 'the game goes on');
      const sound = await page.evaluate(() => Module.miboSound());
      assert.equal(sound.tones, before + 1, 'one beep');
      // The beep on the audio clock: it starts and stops at the game's
      // times, a constant delay later, and so lasts what the game waited,
      // 100 ms and whatever the page's wait took beyond.
      const [on, off] = sound.scheduled.slice(-2);
      assert.deepEqual([on[2], off[2]], [1000, 0], `the beep's changes: ${JSON.stringify(sound.scheduled.slice(-2))}`);
      const waitedMs = off[0] - on[0];
      assert.ok(waitedMs >= 100 && waitedMs < 200, `the game waited ${waitedMs} ms`);
      assert.ok(Math.abs((off[1] - on[1]) * 1000 - waitedMs) < 0.001,
        `the beep lasts ${(off[1] - on[1]) * 1000} ms on the audio clock, the game waited ${waitedMs} ms`);
    });

    await t.test('an idle page costs little processor time', async () => {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
      const before = await busy();
      const waitsBefore = await page.evaluate(() => Module.miboWaits());
      const pollsBefore = await page.evaluate(() => Module.miboPolls());
      await page.waitForTimeout(3000);
      const used = await busy() - before;
      const waits = await page.evaluate(() => Module.miboWaits()) - waitsBefore;
      const polls = await page.evaluate(() => Module.miboPolls());
      assert.ok(used < 0.3, `${used.toFixed(3)} s of work in 3 s of idling`);
      // It sleeps until its clock's next second, not a few milliseconds at a time.
      assert.ok(waits <= 10, `${waits} wake-ups in 3 s of idling`);
      // And the main loop goes round every second it wakes for: a pass
      // sleeps once at most.
      const passes = polls.passes - pollsBefore.passes, sleeps = polls.sleeps - pollsBefore.sleeps;
      assert.ok(passes >= 3, `${passes} passes of the main loop in 3 s`);
      assert.ok(sleeps <= passes, `${sleeps} sleeps in ${passes} passes`);
    });

    await t.test('mouse keys: off at first; switched on they stay on after a reload and play a move', async () => {
      // What became of each key-down in the page: kept from it or not.
      const watchKeys = () => page.evaluate(() => {
        window.__keys = [];
        window.addEventListener('keydown', (e) => window.__keys.push([e.code, e.defaultPrevented]));
      });
      const keysSeen = () => page.evaluate(() => window.__keys);
      const box = page.locator('#mousekeys');
      // The drawn pointer's tip, where the driver has the pointer.
      const tipAt = async (x, y) => (await canvasPixels(page, 'pointer'))[(y * W + x) * 4 + 3] === 255;
      const square = (x, y) => [Math.floor((x - 288) / 33), Math.floor((y - 84) / 33)];
      const centre = ([i, j]) => [288 + 33 * i + 16, 84 + 33 * j + 16];

      assert.equal(await box.isChecked(), false, 'off on a first visit');
      await watchKeys();
      const [sx, sy] = centre([4, 4]);
      const [px, py] = await at(page, sx, sy);
      await page.mouse.move(px, py);
      await page.keyboard.press('Numpad6');
      await page.keyboard.press('Control+ArrowRight');
      await page.waitForTimeout(300);
      assert.ok(await tipAt(sx, sy), 'switched off, the keys leave the pointer alone');
      assert.deepEqual(await keysSeen(), [['Numpad6', true], ['ControlLeft', false], ['ArrowRight', false]],
                       'and Ctrl+arrows stay the browser\'s');

      await box.check();
      assert.equal(await page.evaluate(() => document.activeElement.id), 'game', 'the keys go to the game');
      await page.reload();
      await started(page);
      assert.equal(await box.isChecked(), true, 'on after a reload');
      // The game resets its mouse as it starts: the pointer is set once the
      // start screen is up.
      assert.equal(await settleAt(page, idleRef, WHOLE, 'keys-start'), 0);
      await watchKeys();

      // The short game's first move, walked to and clicked from the keys,
      // from the middle of the board: down and left on the diagonal, down,
      // click with 5; right on the pad, right with Ctrl, click with 5 on the
      // target while the selected figure jumps.
      const [move] = shortGameMoves();
      const [from, to] = move.clicks;
      await page.mouse.move(px + 3, py);
      await page.mouse.move(px, py);
      await until(() => tipAt(sx, sy));
      assert.ok(await tipAt(sx, sy), 'the mouse put the pointer in the middle of the board');
      const walk = (a, b) => {
        const keys = [];
        let [i, j] = square(...a);
        const [ti, tj] = square(...b);
        while (i !== ti || j !== tj) {
          const di = Math.sign(ti - i), dj = Math.sign(tj - j);
          keys.push({ '-1,-1': 'Numpad7', '0,-1': 'Numpad8', '1,-1': 'Numpad9', '-1,0': 'Numpad4',
                      '1,0': keys.length % 2 ? 'Control+ArrowRight' : 'Numpad6', '-1,1': 'Numpad1',
                      '0,1': 'Numpad2', '1,1': 'Numpad3' }[`${di},${dj}`]);
          i += di;
          j += dj;
        }
        return keys;
      };
      const there = walk([sx, sy], from), across = walk(from, to);
      assert.ok(there.includes('Numpad1') && across.includes('Control+ArrowRight'), `${there} / ${across}`);
      for (const key of there) await page.keyboard.press(key);
      await until(() => tipAt(...centre(square(...from))));
      assert.ok(await tipAt(...centre(square(...from))), 'the pointer on the figure\'s square');
      await page.keyboard.press('Numpad5');
      await page.waitForTimeout(450);
      for (const key of across) await page.keyboard.press(key);
      // The walk took longer than mibo-script's clicks: the clock is set to
      // the moment of its last click, so that the move ends in the same
      // second as there.
      await page.evaluate((ms) => __setTestClock(ms), START + move.from);
      await page.keyboard.press('Numpad5');
      const ref = readPng(join(SRC, `tests/scenarios/play_game/expected/${move.step}.png`));
      assert.equal(await settle(page, ref, BOARD, `keys-${move.step}`), 0, `the board after ${move.step}`);
      const seen = (await keysSeen()).filter(([code]) => !code.startsWith('Control'));
      assert.ok(seen.length >= there.length + across.length + 2);
      assert.deepEqual(seen.filter(([, kept]) => !kept), [], 'every mouse key kept from the page');

      await box.uncheck();
      await page.reload();
      await started(page);
      assert.equal(await box.isChecked(), false, 'off again after a reload');
    });

    await t.test('a save the browser\'s storage refuses: the error, and the table as the storage keeps it', async () => {
      // Nine high scores and a tenth of -1, which the score of a game not
      // yet begun beats.
      const table = makeTable([...Array(9).keys()].map((k) => [`player${k}`, 1000 - k])
        .concat([['last', -1]]));
      await putTable(page, table);
      await page.reload();
      await started(page);
      assert.deepEqual(Array.from(await readScores(page)), table);
      await page.evaluate(() => {
        IDBObjectStore.prototype.put = function () { throw new DOMException('no room', 'QuotaExceededError'); };
      });
      await page.keyboard.press('q');
      await page.waitForTimeout(6500);     // the Quit walks down the table to the tenth place
      await page.keyboard.type('Nowhere');
      await page.keyboard.press('Enter');
      await untilPixel(page, 300, 200, [0xFF, 0x55, 0x55]);
      const error = await canvasPixels(page);
      // The error window, light red, over the board's middle.
      const at = (x, y) => Array.from(error.subarray((y * W + x) * 4, (y * W + x) * 4 + 3));
      assert.deepEqual(at(300, 200), [0xFF, 0x55, 0x55], 'the error window shows');
      await page.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: 15000 });
      assert.deepEqual(Array.from(await readScores(page)), table, 'the page\'s copy is the stored one');
      await page.reload();
      await started(page);
      assert.deepEqual(Array.from(await readScores(page)), table, 'the stored table after a reload');
    });

    await t.test('two tabs each save an entry: the later save keeps the earlier one\'s', async () => {
      // Eight high scores and two of -1: a game not yet begun beats both.
      const table = makeTable([...Array(8).keys()].map((k) => [`player${k}`, 1000 - k])
        .concat([['low', -1], ['last', -1]]));
      await putTable(page, table);
      await page.reload();
      await started(page);
      // The second tab reads the table before the first one saves.
      const other = await context.newPage();
      other.on('pageerror', (e) => errors.push(`second tab: ${e.message}`));
      await other.goto(URL);
      await started(other);
      for (const [tab, name] of [[page, 'TabOne'], [other, 'TabTwo']]) {
        await tab.bringToFront();
        await tab.keyboard.press('q');
        await tab.waitForTimeout(6500);
        await tab.keyboard.type(name);
        await tab.keyboard.press('Enter');
        await tab.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: 15000 });
      }
      await other.close();
      await page.bringToFront();
      await page.reload();
      await started(page);
      const names = tableRows(await readScores(page)).map(([n, v]) => `${n}:${v}`);
      assert.deepEqual(names.slice(7), ['player7:993', 'TabOne:0', 'TabTwo:0']);
    });

    await t.test('a low table put into storage is there after a reload', async () => {
      const low = Array.from(readFileSync(join(SRC, 'tests/scenarios/scores_quit_entry/files/score.dat')));
      await putTable(page, low);
      await page.reload();
      await started(page);
      assert.deepEqual(Array.from(await readScores(page)), low);
    });

    await t.test('the short game, clicked at mibo-script\'s moments with a player\'s 50 ms clicks', async () => {
      await page.reload();
      await started(page);
      const script = readFileSync(join(SRC, 'tests/scenarios/common/short_game.txt'), 'utf8').split('\n');
      let ms = 0;
      for (const line of script) {
        const [word, a, b] = line.trim().split(/\s+/);
        if (word === 'wait') {
          ms += +a;
        } else if (word === 'click') {
          await clockAt(page, ms);
          await click(page, +a, +b);
          ms += 50;
        } else if (word === 'shot' && a !== 'step5-trace.png') {
          // The board as mibo-script shows it at the same moment; the trace
          // is caught in the middle of the move and left out.
          await clockAt(page, ms);
          const px = await canvasPixels(page);
          const n = differing(px, readPng(join(SRC, 'tests/scenarios/play_game/expected', a)).rgba, BOARD);
          if (n) writeFileSync(join(OUT, `${a}.rgba`), px);
          assert.equal(n, 0, `the board of ${a} at ${ms} ms`);
        }
      }
      // The first click started the sound; the moves' traces and the
      // refused square beeped through it.
      const sound = await page.evaluate(() => Module.miboSound());
      assert.equal(sound.state, 'running');
      assert.equal(sound.wave, 'square');
      assert.ok(sound.tones >= 10, `${sound.tones} tones`);
      assert.equal(sound.hz, 0, 'silent between moves');
    });

    await t.test('Quit asks for a name; the table is saved and survives a reload', async () => {
      await page.keyboard.press('q');
      await page.waitForTimeout(4000);
      await page.keyboard.type('Tester');
      await page.waitForTimeout(700);
      await page.keyboard.press('Backspace');
      await page.keyboard.type('R!');
      await page.waitForTimeout(700);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: 10000 });
      const want = new Uint8Array(readFileSync(join(SRC, 'tests/scenarios/scores_quit_entry/expected/score.dat')));
      assert.deepEqual(await readScores(page), want, 'the table as saved');
      await page.reload();
      await started(page);
      assert.deepEqual(await readScores(page), want, 'the table after a reload');
      await page.waitForTimeout(300);
      await page.keyboard.press('t');
      const ref = readPng(join(REF, 'top10/top10.png'));
      assert.equal(await settle(page, ref, PANEL, 'top10'), 0, 'the Top 10 window with the new entry');
      // Closed by its key, opened again by a touch on its button.
      await page.keyboard.press('c');
      await until(async () => await settle(page, ref, PANEL, 'closed', 0) > 1000);
      assert.ok(await settle(page, ref, PANEL, 'closed', 0) > 1000, 'the window closed');
      const [tx, ty] = await at(page, 236, 168);
      await page.touchscreen.tap(tx, ty);
      assert.equal(await settle(page, ref, PANEL, 'top10-touch'), 0, 'opened by a touch');
    });

    await t.test('the storage cleared while the page runs: the next save writes the table anew', async () => {
      const table = makeTable([...Array(9).keys()].map((k) => [`player${k}`, 1000 - k])
        .concat([['last', -1]]));
      await putTable(page, table);
      await page.reload();
      await started(page);
      // As the browser's "clear site data" does: the storage gone, the
      // page's open connection to it closed.
      const cdp = await context.newCDPSession(page);
      await cdp.send('Storage.clearDataForOrigin', { origin: new globalThis.URL(URL).origin,
                                                     storageTypes: 'indexeddb' });
      await page.keyboard.press('q');
      await page.waitForTimeout(6500);     // the Quit walks down the table to the tenth place
      await page.keyboard.type('Kept');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: 15000 });
      const saved = tableRows(await readScores(page));
      assert.deepEqual(saved[9], ['Kept', 0], 'the entry in the page\'s copy');
      assert.deepEqual(saved.slice(0, 9), tableRows(table).slice(0, 9), 'the rest of the table kept');
      await page.reload();
      await started(page);
      assert.deepEqual(tableRows(await readScores(page)), saved, 'the table in the storage after a reload');
    });

    await t.test('the Marks switch: off at first; on, the figures carry their marks, and it stays on', async () => {
      const box = page.locator('#marks');
      assert.equal(await box.isChecked(), false, 'off on a first visit');
      await box.check();
      assert.equal(await page.evaluate(() => document.activeElement.id), 'game', 'the keys go to the game');
      await page.reload();
      await started(page);
      assert.equal(await box.isChecked(), true, 'on after a reload');
      const marksRef = readPng(join(REF, 'marks/start.png'));
      // The board alone: the panel round it follows the page's clock.
      assert.ok(differing(marksRef.rgba, idleRef(0).rgba, BOARD) > 50, 'the marks change the board');
      assert.equal(await settle(page, marksRef, BOARD, 'marks-start'), 0, 'the board of mibo-script --marks');
      await box.uncheck();
      await page.reload();
      await started(page);
      assert.equal(await box.isChecked(), false, 'off again after a reload');
      assert.equal(await settleAt(page, idleRef, WHOLE, 'marks-off'), 0, 'and the figures as ever');
    });

    await t.test('a gamepad alone: the short game to its line of five, the Top 10 opened with A and closed with B', async () => {
      const A = 0, B = 1, UP = 12, DOWN = 13, LEFT = 14, RIGHT = 15;
      // A press as a player's: down from the page's next look at the pad,
      // let go 100 ms later by the pad's clock (its timestamp), and seen so
      // at the page's next look after that, however late that look comes;
      // under the 350 ms after which a held direction repeats.
      const press = (...buttons) => page.evaluate((bs) => __pad.press(bs, 100), buttons);
      const tipAt = async (x, y) => (await canvasPixels(page, 'pointer'))[(y * W + x) * 4 + 3] === 255;
      const square = (x, y) => [Math.floor((x - 288) / 33), Math.floor((y - 84) / 33)];
      const centre = ([i, j]) => [288 + 33 * i + 16, 84 + 33 * j + 16];
      // The pad's steps from square to square, two buttons on a diagonal.
      let here = [4, 4];
      // Each step waits for the pointer to get there: the game moves it at
      // the pace of its reads, later while it is busy.
      const walk = async (to) => {
        while (here[0] !== to[0] || here[1] !== to[1]) {
          const di = Math.sign(to[0] - here[0]), dj = Math.sign(to[1] - here[1]);
          await press(...[di < 0 ? LEFT : di > 0 ? RIGHT : -1, dj < 0 ? UP : dj > 0 ? DOWN : -1].filter((b) => b >= 0));
          here = [here[0] + di, here[1] + dj];
          await pointerAt(...centre(here), `the step to ${here}`);
        }
      };
      // The drawn pointer's tip: its first pixel, row by row.
      const tip = async () => {
        const over = await canvasPixels(page, 'pointer');
        for (let k = 3; k < over.length; k += 4) if (over[k]) return [((k - 3) / 4) % W, Math.floor((k - 3) / 4 / W)];
        return [0, 0];
      };
      const pointerAt = async (x, y, what) => {
        const deadline = Date.now() + 5000;
        while (!(await tipAt(x, y))) {
          if (Date.now() > deadline) assert.fail(`${what}: the pointer not at (${x}, ${y}) but at ${await tip()}`);
          await new Promise((r) => setTimeout(r, 20));
        }
      };
      const redText = async () => {
        const px = await canvasPixels(page);
        let n = 0;
        for (let y = 100; y <= 350; y++)
          for (let x = 330; x <= 550; x++) {
            const i = (y * W + x) * 4;
            if (px[i] === 0xAA && px[i + 1] === 0 && px[i + 2] === 0) n++;
          }
        return n;
      };

      await page.reload();
      await started(page);
      assert.equal(await settleAt(page, idleRef, WHOLE, 'pad-start'), 0);
      // A standard gamepad of the Gamepad API, faked: the test presses its
      // buttons, the page looks at it as at a real one.
      await page.evaluate(() => {
        const pad = { index: 0, id: 'test pad', connected: true, mapping: 'standard', timestamp: 0,
                      axes: [0, 0, 0, 0], buttons: [...Array(17)].map(() => ({ pressed: false, value: 0 })) };
        const set = (bs, down, at) => {
          bs.forEach((b) => { pad.buttons[b] = { pressed: down, value: down ? 1 : 0 }; });
          pad.timestamp = at;
        };
        // The pad's state follows its own time, as a real pad's does: a
        // press goes down at the page's next look and is let go `ms` later;
        // the page sees the release, stamped with the moment it happened,
        // at its first look from then on. The promise ends with that look,
        // or fails if the page has not looked for 5 s.
        let due = null;
        pad.press = (bs, ms) => new Promise((resolve, reject) => {
          const deadline = setTimeout(() => reject(new Error(`the page did not look at the pad (${bs})`)), 5000);
          due = { bs, ms, upAt: 0, done: () => { clearTimeout(deadline); resolve(); } };
        });
        window.__pad = pad;
        navigator.getGamepads = () => {
          const now = performance.now();
          if (due && !due.upAt) {
            set(due.bs, true, now);
            due.upAt = now + due.ms;
          } else if (due && now >= due.upAt) {
            set(due.bs, false, due.upAt);
            const d = due;
            due = null;
            setTimeout(d.done, 0);
          }
          return [pad, null, null, null];
        };
        window.dispatchEvent(new Event('gamepadconnected'));
      });
      // The mouse puts the pointer on the middle of the board once; from
      // there on the gamepad alone plays.
      const [px, py] = await at(page, ...centre(here));
      await page.mouse.move(px + 3, py);
      await page.mouse.move(px, py);
      await until(() => tipAt(...centre(here)));
      assert.ok(await tipAt(...centre(here)), 'the pointer in the middle of the board');
      const tones = readFileSync(join(SRC, 'tests/scenarios/play_game/expected/sound.log'), 'utf8')
        .split('\n').map((l) => /^(\d+) nosound/.exec(l)).filter(Boolean).map((m) => +m[1]);
      const endOf = (move) => Math.max(...tones.filter((x) => x > move.from && x <= move.to));
      for (const move of shortGameMoves()) {
        for (const [i, [x, y]] of move.clicks.entries()) {
          await walk(square(x, y));
          // The game hides the pointer a moment to draw (the clock, a blink):
          // looked at until it shows.
          await pointerAt(...centre(here), `${move.step}: the pad took the pointer to ${here}`);
          // The walk took longer than mibo-script's clicks: the clock is set
          // so that the move, as long as there, ends in the middle of the
          // second it ended in there, which seeds the next figures.
          if (i === move.clicks.length - 1)
            await page.evaluate((ms) => __setTestClock(ms), START + move.second * 1000 + 500 - (endOf(move) - move.from));
          await press(A);
          await page.waitForTimeout(400);
        }
        const ref = readPng(join(SRC, `tests/scenarios/play_game/expected/${move.step}.png`));
        assert.equal(await settle(page, ref, BOARD, `pad-${move.step}`), 0, `the board after ${move.step}`);
      }
      // Off the board to the Top 10 button (202..264 x 157..181): from
      // square (0, 2) two steps left, to (263, 166).
      await walk([0, 2]);
      await press(LEFT);
      await pointerAt(263 + 8, 166, 'a step left off the board');
      await press(LEFT);
      await pointerAt(263, 166, 'the pointer on the Top 10 button');
      await press(A);
      await until(async () => await redText() > 200);
      assert.ok(await redText() > 200, 'A opened the Top 10');
      await press(B);
      await until(async () => await redText() < 20);
      assert.ok(await redText() < 20, 'B, its Cancel, closed it');
      assert.equal(await page.evaluate(() => document.body.dataset.ended), undefined, 'the game goes on');
    });

    await t.test('offline, the page still starts', async () => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await context.setOffline(true);
      await page.reload();
      await started(page);
      assert.equal(await settleAt(page, idleRef, WHOLE, 'offline'), 0);
      await context.setOffline(false);
    });

    assert.deepEqual(errors, [], 'no errors on the page');
  } finally {
    await page.screenshot({ path: join(OUT, 'last.png') }).catch(() => {});
    await browser.close();
  }
});
