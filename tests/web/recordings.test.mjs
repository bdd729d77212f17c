// SPDX-License-Identifier: MIT
// The page's recordings in Chromium: a game played in the page is kept in
// the browser's storage as it goes, downloaded from the Recordings panel
// and replayed by mibo-script to the page's last picture; a headless
// recording opened in the page plays there to mibo-script's last picture,
// at its speeds, paused and resumed, and saves nothing; a damaged file gets
// the desktop's message; the panel is worked from the keyboard; a Top 10
// entry's recording saved in one tab outlives another tab's write-backs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { readPng } from './png.mjs';

const require = createRequire(join(process.env.MIBO_NODE_MODULES, 'x.js'));
const { chromium } = require('playwright-core');

const URL = process.env.MIBO_URL;
const REF = process.env.MIBO_REF;
const SRC = process.env.MIBO_SRC;
const OUT = process.env.MIBO_OUT;
const SCRIPT = process.env.MIBO_SCRIPT;
const W = 640, H = 480;
// mibo-script's default start, where the page's clock starts too.
const START = Date.UTC(1995, 2, 7, 12, 0, 0);

// The page's clock: a Date that starts at ms and flows at the real pace.
function shiftDate(ms) {
  const Real = Date;
  const base = ms, from = Real.now();
  const now = () => base + (Real.now() - from);
  class Shifted extends Real {
    constructor(...a) { if (a.length === 0) super(now()); else super(...a); }
    static now() { return now(); }
  }
  globalThis.Date = Shifted;
}

async function started(page) {
  await page.waitForFunction(() => window.Module && Module.miboPresents > 0, null, { timeout: 20000 });
}

// The table is in the page's files once the storage is in them and the
// game has its table there (on a first visit it stores the shipped one at
// its first read, after the start screen's first picture).
async function tableIn(page) {
  await page.waitForFunction(() => Module.miboStorageIn && Module.miboStorageIn() &&
                             Module.FS.analyzePath('/data/score.dat').exists, null, { timeout: 20000 });
}

async function clockAt(page, ms) {
  await page.waitForFunction((t) => Date.now() >= t, START + ms, { polling: 10, timeout: 30000 });
}

async function canvasPixels(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('game');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return new Uint8Array(Buffer.from(b64, 'base64'));
}

// Pixels of the whole screen whose colour differs.
function differing(a, b) {
  let n = 0;
  for (let i = 0; i < W * H * 4; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
  return n;
}

async function click(page, x, y) {
  const box = await page.locator('#game').boundingBox();
  await page.mouse.click(box.x + (x + 0.5) * box.width / W, box.y + (y + 0.5) * box.height / H, { delay: 50 });
}

// A table of low scores into the browser's storage, which the short
// game's 5 enters.
async function lowTable(page) {
  await tableIn(page);
  await page.evaluate(async (bytes) => {
    const FS = Module.FS, path = '/data/score.dat';
    const stamp = FS.stat(path).mtime.getTime() + 1000;
    FS.writeFile(path, new Uint8Array(bytes));
    FS.utime(path, stamp, stamp);
    await new Promise((ok, fail) => FS.syncfs(false, (e) => (e ? fail(e) : ok())));
  }, Array.from(readFileSync(join(SRC, 'tests/scenarios/scores_quit_entry/files/score.dat'))));
}

// The short game's moves at their moments, from the page's start; the
// moment of its last move.
async function shortGame(page) {
  let ms = 0;
  for (const line of readFileSync(join(SRC, 'tests/scenarios/common/short_game.txt'), 'utf8').split('\n')) {
    const [word, a, b] = line.trim().split(/\s+/);
    if (word === 'wait') ms += +a;
    if (word === 'click') {
      await clockAt(page, ms);
      await click(page, +a, +b);
      ms += 50;
    }
  }
  await clockAt(page, ms);
  return ms;
}

// Quit after the short game's last move, and a name for the Top 10: the
// game ends.
async function enterTop10(page, ms, name) {
  await page.keyboard.press('q');
  await clockAt(page, ms + 4000);
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: 10000 });
}

// mibo-script replaying a file: its status, what it said, its last picture.
function replayHeadless(file, name) {
  const dir = mkdtempSync(join(OUT, `${name}-`));
  const shot = join(dir, 'end.png');
  const r = spawnSync(SCRIPT, ['--replay', file, '--dir', dir, '--end-shot', shot], { encoding: 'utf8', timeout: 120000 });
  let png = null;
  try { png = readPng(shot); } catch (e) {}
  return { status: r.status, stderr: r.stderr, png };
}

// A download from the panel's button for file.
async function downloadFrom(page, file, to) {
  const [dl] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }),
                                  page.click(`#recordings-list button[data-file="${file}"]`)]);
  const path = join(OUT, to);
  await dl.saveAs(path);
  return path;
}

// The page opened to watch a file, chosen in the panel's picker.
async function watchFile(page, path) {
  await page.click('#recordings-open');
  await Promise.all([page.waitForURL(/\?watch$/, { timeout: 10000 }),
                     page.setInputFiles('#recordings-file', path)]);
}

const watchEnded = (page, timeout) =>
  page.waitForFunction(() => document.body.dataset.watch === 'ended', null, { timeout });

const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync'];

test('the page\'s recordings', { timeout: 300000 }, async (t) => {
  const browser = await chromium.launch({ executablePath: process.env.MIBO_CHROMIUM, args });
  const fresh = async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1100 }, timezoneId: 'UTC',
                                               acceptDownloads: true });
    await context.addInitScript(shiftDate, START);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    return { context, page, errors };
  };
  const shipped = Array.from(readFileSync(join(SRC, 'data/score.dat')));
  let pageGame = null;
  try {
    await t.test('a game played in the page replays headless to the page\'s last picture', async () => {
      const { context, page, errors } = await fresh();
      await page.goto(URL);
      await started(page);
      await lowTable(page);
      await page.reload();
      await started(page);
      const ms = await shortGame(page);
      // Written as it goes: the recording is in the browser's storage
      // before the game ends.
      await page.waitForFunction(() => Module.miboRecordings().pushes > 0, null, { timeout: 5000 });
      const during = await page.evaluate(() => Module.FS.readFile('/recordings/last.rec').length);
      assert.ok(during > 16, `last.rec holds ${during} bytes while the game goes on`);
      await enterTop10(page, ms, 'Rec');
      const last = await canvasPixels(page);
      // The game over, the panel is still at hand.
      await page.click('#ended-recordings');
      const tops = await page.$$eval('#recordings-list button', (bs) => bs.map((b) => b.dataset.file));
      assert.ok(tops.includes('mibo-last.rec'), `the panel offers ${tops}`);
      const top = tops.find((f) => /^mibo-top-\d+\.rec$/.test(f));
      assert.ok(top, `the game's Top 10 entry has its recording: ${tops}`);
      pageGame = await downloadFrom(page, 'mibo-last.rec', 'page-last.rec');
      const topFile = await downloadFrom(page, top, 'page-top.rec');

      const r = replayHeadless(pageGame, 'page-last');
      assert.equal(r.status, 0, `mibo-script --replay: ${r.stderr}`);
      assert.ok(r.png, 'mibo-script drew its last picture');
      const n = differing(last, r.png.rgba);
      if (n) writeFileSync(join(OUT, 'page-last.rgba'), last);
      assert.equal(n, 0, 'pixels of the page\'s last picture differ from the replay\'s');
      // The Top 10's recording is the same game, kept at its save.
      const rt = replayHeadless(topFile, 'page-top');
      assert.equal(rt.status, 0, `mibo-script --replay of the Top 10's: ${rt.stderr}`);

      // Kept in the browser's storage: a new visit finds the same game.
      const kept = Array.from(readFileSync(pageGame));
      await page.reload();
      await started(page);
      await page.click('#recordings-open');
      const topAgain = await downloadFrom(page, top, 'page-top-again.rec');
      assert.deepEqual(Array.from(readFileSync(topAgain)), Array.from(readFileSync(topFile)),
                       'the Top 10 entry\'s recording after a reload');
      // The new visit records a game of its own into last.rec.
      const now = await page.evaluate(() => Array.from(Module.FS.readFile('/recordings/last.rec')));
      assert.notDeepEqual(now, kept, 'the new visit records anew');
      assert.deepEqual(errors, [], 'no errors on the page');
      await context.close();
    });

    await t.test('a headless recording watched in the page ends on mibo-script\'s last picture', async () => {
      const { context, page, errors } = await fresh();
      await page.goto(URL);
      await started(page);
      await watchFile(page, join(REF, 'headless/game.rec'));
      await started(page);
      assert.equal(await page.isVisible('#watch'), true, 'the watch controls are shown');
      // Paused, nothing moves, not even the clock.
      await clockAt(page, 3000);
      await page.click('#watch-pause');
      await page.waitForFunction(() => document.body.dataset.watch === 'paused', null, { timeout: 2000 });
      const paused = await page.evaluate(() => Date.now());
      const before = await canvasPixels(page);
      await page.waitForFunction((t) => Date.now() >= t, paused + 2500, { polling: 50, timeout: 10000 });
      assert.equal(differing(await canvasPixels(page), before), 0, 'a paused replay stands still');
      assert.equal(await page.textContent('#watch-pause'), 'Resume');
      // Resumed at 4×: the rest of the game, some 20 s, goes by in a
      // fraction of its time.
      await page.click('#watch-pause');
      await page.click('#watch-4');
      const resumed = Date.now();
      await watchEnded(page, 30000);
      const took = Date.now() - resumed;
      assert.ok(took < 12000, `the rest at 4x took ${took} ms`);
      assert.equal(await page.textContent('#watch-said'), 'The recording has ended.');
      const ref = readPng(join(REF, 'headless/end.png'));
      const px = await canvasPixels(page);
      const n = differing(px, ref.rgba);
      if (n) writeFileSync(join(OUT, 'watched-headless.rgba'), px);
      assert.equal(n, 0, 'pixels of the watched replay\'s end differ from mibo-script\'s');
      assert.deepEqual(errors, [], 'no errors on the page');
      await context.close();
    });

    await t.test('a game watched in the page saves nothing', async () => {
      assert.ok(pageGame, 'the page\'s game was recorded');
      const { context, page } = await fresh();
      await page.goto(URL);
      await started(page);
      await watchFile(page, pageGame);
      await page.click('#watch-4');
      // The game ends in a save to the Top 10, which goes nowhere.
      await watchEnded(page, 60000);
      assert.equal(await page.textContent('#watch-said'), 'The recording has ended.');
      assert.deepEqual(await page.evaluate(() => Array.from(Module.FS.readFile('/data/score.dat'))), shipped,
                       'the table as shipped');
      assert.equal(await page.evaluate(() => Module.miboRecordings().dir), null, 'nothing recorded');
      // The end starts the game again, recording.
      await page.click('#watch-end');
      await page.waitForURL((u) => !u.search, { timeout: 10000 });
      await started(page);
      await page.waitForFunction(() => Module.miboRecordings().dir === '/recordings', null, { timeout: 5000 });
      await context.close();
    });

    await t.test('a damaged file gets the desktop\'s message', async () => {
      const good = readFileSync(join(REF, 'headless/game.rec'));
      const cases = [
        { name: 'a flipped byte', bytes: (() => { const b = Buffer.from(good); b[Math.floor(b.length / 2)] ^= 0x40; return b; })() },
        { name: 'no recording', bytes: Buffer.from('not a recording at all\n') },
      ];
      for (const c of cases) {
        const file = join(OUT, `damaged-${c.name.replace(/ /g, '-')}.rec`);
        writeFileSync(file, c.bytes);
        const r = replayHeadless(file, 'damaged');
        assert.equal(r.status, 2, `${c.name}: mibo-script refuses it`);
        // The desktop names the file by its path, the page by its name.
        const said = r.stderr.trim().replace(/^mibo-script: /, '').replace(OUT + '/', '');
        assert.ok(said.length > 0, `${c.name}: mibo-script says why`);
        const { context, page } = await fresh();
        await page.goto(URL);
        await started(page);
        await watchFile(page, file);
        await watchEnded(page, 10000);
        assert.equal(await page.textContent('#watch-said'), `mibo: ${said}`, c.name);
        await context.close();
      }
    });

    await t.test('the panel from the keyboard', async () => {
      const { context, page } = await fresh();
      await page.goto(URL);
      await started(page);
      // A second and more of play: the last game has its first block.
      await page.waitForFunction(() => Module.miboRecordings().pushes > 1, null, { timeout: 5000 });
      await page.focus('#game');
      await page.keyboard.press('Escape');
      let id = '';
      for (let i = 0; i < 8 && id !== 'recordings-open'; i++) {
        await page.keyboard.press('Tab');
        id = await page.evaluate(() => document.activeElement.id);
      }
      assert.equal(id, 'recordings-open', 'Tab reaches the Recordings button');
      for (const key of ['Enter', 'Space']) {
        await page.keyboard.press(key);
        await page.waitForFunction(() => !document.getElementById('recordings').hidden, null, { timeout: 2000 });
        assert.equal(await page.evaluate(() => document.activeElement.dataset.file), 'mibo-last.rec',
                     `${key} opens the panel on its first download`);
        if (key === 'Space') {
          const [dl] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }),
                                          page.keyboard.press('Space')]);
          const path = join(OUT, 'keyboard-last.rec');
          await dl.saveAs(path);
          // A game still going: its replay runs to where it was taken.
          const r = replayHeadless(path, 'keyboard');
          assert.equal(r.status, 0, `mibo-script --replay of a game still going: ${r.stderr}`);
          assert.match(r.stderr, /ends after \d+\.\d s: the rest was not written/);
        }
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => document.getElementById('recordings').hidden, null, { timeout: 2000 });
        assert.equal(await page.evaluate(() => document.activeElement.id), 'recordings-open',
                     'Escape closes it and gives the keys back to its button');
      }
      await context.close();
    });

    await t.test('a Top 10 entry\'s recording saved in one tab outlives the other tab\'s write-backs', async () => {
      const { context, page: other, errors } = await fresh();
      await other.goto(URL);
      await started(other);
      await lowTable(other);
      await other.reload();
      await started(other);
      // The other tab records its own game and writes its recordings back
      // every second, all the while the saving tab plays.
      const pushes = () => other.evaluate(() => Module.miboRecordings().pushes);
      await other.waitForFunction(() => Module.miboRecordings().pushes > 0, null, { timeout: 5000 });
      const saver = await context.newPage();
      saver.on('pageerror', (e) => errors.push(e.message));
      await saver.goto(URL);
      await started(saver);
      await enterTop10(saver, await shortGame(saver), 'Tab');
      const saved = await saver.evaluate(() => {
        const FS = Module.FS;
        const names = FS.readdir('/recordings/top').filter((n) => /^\d+\.rec$/.test(n));
        return names.map((n) => ({ name: n, bytes: Array.from(FS.readFile('/recordings/top/' + n)) }));
      });
      assert.equal(saved.length, 1, `the saving tab keeps one Top 10 recording: ${saved.map((f) => f.name)}`);
      // The saving tab writes back after its save and then goes; the other
      // tab's write-backs go on after it.
      const before = await saver.evaluate(() => Module.miboRecordings().pushes);
      await saver.waitForFunction((n) => Module.miboRecordings().pushes > n, before, { timeout: 5000 });
      await saver.close();
      const at = await pushes();
      await other.waitForFunction((n) => Module.miboRecordings().pushes >= n + 2, at, { timeout: 10000 });
      // A file the other tab made and removed again goes from the storage
      // with its removal; one it made stays.
      await other.evaluate(() => {
        Module.FS.writeFile('/recordings/gone.rec', 'x');
        Module.FS.writeFile('/recordings/kept.rec', 'y');
      });
      const made = await pushes();
      await other.waitForFunction((n) => Module.miboRecordings().pushes >= n + 2, made, { timeout: 10000 });
      await other.evaluate(() => Module.FS.unlink('/recordings/gone.rec'));
      const removed = await pushes();
      await other.waitForFunction((n) => Module.miboRecordings().pushes >= n + 2, removed, { timeout: 10000 });

      await other.reload();
      await started(other);
      const stored = await other.evaluate(() => {
        const FS = Module.FS, has = (p) => FS.analyzePath(p).exists;
        return { gone: has('/recordings/gone.rec'), kept: has('/recordings/kept.rec') };
      });
      assert.deepEqual(stored, { gone: false, kept: true }, 'the other tab\'s own files as it left them');
      await other.click('#recordings-open');
      const tops = await other.$$eval('#recordings-list button', (bs) => bs.map((b) => b.dataset.file));
      const file = `mibo-top-${saved[0].name.replace(/\.rec$/, '')}.rec`;
      assert.ok(tops.includes(file), `after a reload the panel offers ${file}: ${tops}`);
      const path = await downloadFrom(other, file, 'tabs-top.rec');
      assert.deepEqual(Array.from(readFileSync(path)), saved[0].bytes, 'the entry\'s recording as its tab saved it');
      const r = replayHeadless(path, 'tabs-top');
      assert.equal(r.status, 0, `mibo-script --replay of the entry's recording: ${r.stderr}`);
      assert.deepEqual(errors, [], 'no errors on the pages');
      await context.close();
    });
  } finally {
    await browser.close();
  }
});
