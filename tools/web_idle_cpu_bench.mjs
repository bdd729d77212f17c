// SPDX-License-Identifier: MIT
// The page in Chromium for tools/web_idle_cpu_bench.sh, side by side with
// a bare canvas page from the same server (MIBO_BARE_URL): the time to the
// first frame on a first visit and on the next ones, then, for each page
// in a browser of its own, the renderer's processor time and its wake-ups
// over MIBO_SECONDS of idling.
import { createRequire } from 'node:module';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const require = createRequire(join(process.env.MIBO_NODE_MODULES, 'x.js'));
const { chromium } = require('playwright-core');
const URL = process.env.MIBO_URL;
const BARE = process.env.MIBO_BARE_URL;
const SECONDS = Number(process.env.MIBO_SECONDS || 10);
const VISITS = 5;
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync'];

// Processor time (seconds) of the browser's processes, by kind, and the
// renderers' process ids.
async function processes(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const by = {}, renderers = [];
  for (const p of processInfo) {
    by[p.type] = (by[p.type] || 0) + p.cpuTime;
    if (p.type === 'renderer') renderers.push(p.id);
  }
  return { by, renderers };
}

// Times the threads of a process were switched to, by thread: each one a
// wake-up.
function switches(pid) {
  const out = new Map();
  let tasks = [];
  try { tasks = readdirSync(`/proc/${pid}/task`); } catch { return out; }
  for (const t of tasks) {
    try {
      const s = readFileSync(`/proc/${pid}/task/${t}/status`, 'utf8');
      const v = +/\nvoluntary_ctxt_switches:\s+(\d+)/.exec(s)[1];
      const n = +/nonvoluntary_ctxt_switches:\s+(\d+)/.exec(s)[1];
      out.set(t, { n: v + n, name: /Name:\s+(.*)/.exec(s)[1] });
    } catch { /* the thread ended */ }
  }
  return out;
}

async function firstFrame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => (window.Module && Module.miboFirstFrameMs > 0) || window.bareFirstFrameMs > 0,
                             null, { timeout: 30000 });
  return page.evaluate(() => (window.Module && Module.miboFirstFrameMs) || window.bareFirstFrameMs);
}

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const span = (a) => `${Math.min(...a).toFixed(0)}–${Math.max(...a).toFixed(0)} ms (median ${median(a).toFixed(0)})`;

// First visit, then VISITS more, the two pages taking turns.
async function frames() {
  const browser = await chromium.launch({ executablePath: process.env.MIBO_CHROMIUM, args });
  try {
    const game = await (await browser.newContext({ viewport: { width: 1400, height: 1100 } })).newPage();
    const bare = await (await browser.newContext({ viewport: { width: 1400, height: 1100 } })).newPage();
    const cold = [await firstFrame(game, URL), await firstFrame(bare, BARE)];
    await game.evaluate(() => navigator.serviceWorker.ready);
    const warm = [[], []];
    for (let i = 0; i < VISITS; i++) {
      warm[0].push(await firstFrame(game, URL));
      warm[1].push(await firstFrame(bare, BARE));
    }
    console.log(`first frame, first visit: page ${cold[0].toFixed(0)} ms, bare canvas page ${cold[1].toFixed(0)} ms (loopback)`);
    console.log(`first frame, next ${VISITS} visits: page ${span(warm[0])}, bare canvas page ${span(warm[1])}; ` +
                `page / bare ${(median(warm[0]) / median(warm[1])).toFixed(1)} (goal ≤ 3)`);
  } finally {
    await browser.close();
  }
}

// One page idle in a browser of its own.
async function idle(url) {
  const browser = await chromium.launch({ executablePath: process.env.MIBO_CHROMIUM, args });
  try {
    const page = await (await browser.newContext({ viewport: { width: 1400, height: 1100 } })).newPage();
    await firstFrame(page, url);
    await page.waitForTimeout(3000);   // start-up drawing and the first ticks
    const cdp = await browser.newBrowserCDPSession();
    const before = await processes(cdp);
    const sw0 = new Map(before.renderers.map((pid) => [pid, switches(pid)]));
    const t0 = performance.now();
    await page.waitForTimeout(SECONDS * 1000);
    const after = await processes(cdp);
    const wall = (performance.now() - t0) / 1000;
    let wakeups = 0, main = 0;
    const byThread = {};
    for (const pid of after.renderers) {
      const was = sw0.get(pid) || new Map();
      for (const [t, { n, name }] of switches(pid)) {
        const d = n - (was.has(t) ? was.get(t).n : 0);
        wakeups += d;
        if (t === String(pid)) main += d;
        byThread[name] = (byThread[name] || 0) + d / wall;
      }
    }
    // MIBO_THREADS=1: the wake-ups of each kind of thread.
    if (process.env.MIBO_THREADS) console.log(url, JSON.stringify(byThread));
    const share = (type) => 100 * ((after.by[type] || 0) - (before.by[type] || 0)) / wall;
    return { renderer: share('renderer'), browser: share('browser'), gpu: share('gpu'), wakeups: wakeups / wall,
             main: main / wall, wall };
  } finally {
    await browser.close();
  }
}

await frames();
const game = await idle(URL);
const bare = await idle(BARE);
const tick = await idle(process.env.MIBO_TICK_URL);
console.log(`idle CPU (renderer): page ${game.renderer.toFixed(2)}%, bare canvas page ${bare.renderer.toFixed(2)}%, ` +
            `bare page ticking each second ${tick.renderer.toFixed(2)}% of one core over ${game.wall.toFixed(1)} s ` +
            `(goal: page ≤ 0.5%)`);
console.log(`idle wake-ups (renderer threads): page ${game.wakeups.toFixed(1)}/s, bare canvas page ` +
            `${bare.wakeups.toFixed(1)}/s, bare page ticking each second ${tick.wakeups.toFixed(1)}/s; ` +
            `page − bare ${(game.wakeups - bare.wakeups).toFixed(1)}/s, page − ticking ` +
            `${(game.wakeups - tick.wakeups).toFixed(1)}/s (goal ≤ 2)`);
console.log(`  main thread alone: page ${game.main.toFixed(1)}/s, bare ${bare.main.toFixed(1)}/s, ticking ${tick.main.toFixed(1)}/s`);
console.log(`for reference: browser process ${game.browser.toFixed(1)}% (bare ${bare.browser.toFixed(1)}%), ` +
            `GPU process ${game.gpu.toFixed(1)}% (bare ${bare.gpu.toFixed(1)}%)`);
