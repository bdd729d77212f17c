// The page in Chromium: the start screen pixel for pixel as mibo-script
// draws it for the same date and time, a move on the canvas, one made with
// mouse keys, a Top 10 entry that survives a reload, the pointer, the idle cost, and the page
// starting again without a network.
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
// seed from the clock, so the browser's must stand still at the same moment.
const START = Date.UTC(1995, 2, 7, 12, 0, 0);
const BOARD = { l: 286, t: 82, r: 587, b: 383 };
const WHOLE = { l: 0, t: 0, r: W - 1, b: H - 1 };
// The black panel round the board, where the windows open: nothing in it
// follows the clock.
const PANEL = { l: 182, t: 62, r: 610, b: 408 };

// The page's clock stands still at ms until the test moves it.
function freezeDate(ms) {
  const Real = Date;
  class Frozen extends Real {
    constructor(...a) { if (a.length === 0) super(ms); else super(...a); }
    static now() { return ms; }
  }
  globalThis.Date = Frozen;
  globalThis.__setTestClock = (v) => { ms = v; };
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

async function started(page) {
  await page.waitForFunction(() => window.Module && Module.miboPresents > 0, null, { timeout: 20000 });
}

async function readScores(page) {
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
    // The storage copies files whose time stamp changed, and this
    // page's clock stands still.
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
  await context.addInitScript(freezeDate, START);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    const startRef = readPng(join(REF, 'start/start.png'));

    await t.test('first visit: the shipped table is stored, the start screen is mibo-script\'s', async () => {
      await page.goto(URL);
      await started(page);
      assert.deepEqual(await readScores(page), new Uint8Array(readFileSync(join(SRC, 'data/score.dat'))));
      assert.equal(await settle(page, startRef, WHOLE, 'start'), 0, 'pixels differ from the start screen');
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
      await page.waitForTimeout(300);
      const over = await canvasPixels(page, 'pointer');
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
      assert.equal((await page.evaluate(() => Module.miboSound())).tones, before + 1, 'one beep');
    });

    await t.test('an idle page costs little processor time', async () => {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
      const before = await busy();
      const waitsBefore = await page.evaluate(() => Module.miboWaits());
      await page.waitForTimeout(3000);
      const used = await busy() - before;
      const waits = await page.evaluate(() => Module.miboWaits()) - waitsBefore;
      assert.ok(used < 0.3, `${used.toFixed(3)} s of work in 3 s of idling`);
      // It sleeps until its clock's next second, not a few milliseconds at a time.
      assert.ok(waits <= 10, `${waits} wake-ups in 3 s of idling`);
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
      assert.equal(await settle(page, startRef, WHOLE, 'keys-start'), 0);
      await watchKeys();

      // The short game's first move, walked to and clicked from the keys,
      // from the middle of the board: down and left on the diagonal, down,
      // click with 5; right on the pad, right with Ctrl, click with 5 on the
      // target while the selected figure jumps.
      const [move] = shortGameMoves();
      const [from, to] = move.clicks;
      await page.mouse.move(px + 3, py);
      await page.mouse.move(px, py);
      await page.waitForTimeout(300);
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
      await page.waitForTimeout(300);
      assert.ok(await tipAt(...centre(square(...from))), 'the pointer on the figure\'s square');
      await page.keyboard.press('Numpad5');
      await page.waitForTimeout(450);
      for (const key of across) await page.keyboard.press(key);
      await page.evaluate((ms) => __setTestClock(ms), START + move.second * 1000 + 500);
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
      await page.waitForTimeout(1500);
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

    await t.test('moves on the canvas, to a line of five', async () => {
      assert.equal(await settle(page, startRef, WHOLE, 'restart'), 0);
      for (const move of shortGameMoves()) {
        for (const [i, [x, y]] of move.clicks.entries()) {
          if (i === move.clicks.length - 1)
            await page.evaluate((ms) => __setTestClock(ms), START + move.second * 1000 + 500);
          await click(page, x, y);
          await page.waitForTimeout(450);
        }
        const ref = readPng(join(SRC, `tests/scenarios/play_game/expected/${move.step}.png`));
        assert.equal(await settle(page, ref, BOARD, move.step), 0, `the board after ${move.step}`);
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
      await page.waitForTimeout(1500);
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

    await t.test('offline, the page still starts', async () => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await context.setOffline(true);
      await page.reload();
      await started(page);
      assert.equal(await settle(page, startRef, WHOLE, 'offline'), 0);
      await context.setOffline(false);
    });

    assert.deepEqual(errors, [], 'no errors on the page');
  } finally {
    await page.screenshot({ path: join(OUT, 'last.png') }).catch(() => {});
    await browser.close();
  }
});
