// The page in Chromium for tools/web_idle_cpu_bench.sh: time to the first
// frame on a first visit and on a second one, then the renderer's
// processor time over MIBO_SECONDS of idling.
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(join(process.env.MIBO_NODE_MODULES, 'x.js'));
const { chromium } = require('playwright-core');
const URL = process.env.MIBO_URL;
const SECONDS = Number(process.env.MIBO_SECONDS || 10);

// Processor time (seconds) of the browser's processes, by kind.
async function cpuByType(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const by = {};
  for (const p of processInfo) by[p.type] = (by[p.type] || 0) + p.cpuTime;
  return by;
}

async function firstFrame(page) {
  await page.goto(URL);
  await page.waitForFunction(() => window.Module && Module.miboFirstFrameMs > 0, null, { timeout: 30000 });
  return page.evaluate(() => Module.miboFirstFrameMs);
}

const browser = await chromium.launch({ executablePath: process.env.MIBO_CHROMIUM,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'] });
try {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
  const page = await context.newPage();
  const cold = await firstFrame(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const warm = await firstFrame(page);
  console.log(`first frame: ${cold.toFixed(0)} ms on a first visit, ${warm.toFixed(0)} ms on the next (loopback)`);

  await page.waitForTimeout(3000);   // start-up drawing and the first ticks
  const cdp = await browser.newBrowserCDPSession();
  const before = await cpuByType(cdp);
  const t0 = performance.now();
  await page.waitForTimeout(SECONDS * 1000);
  const after = await cpuByType(cdp);
  const wall = (performance.now() - t0) / 1000;
  const share = (type) => (100 * ((after[type] || 0) - (before[type] || 0)) / wall).toFixed(1);
  console.log(`browser ${share('browser')}%, GPU process ${share('gpu')}%, other ${share('utility')}% (for reference)`);
  console.log(`idle CPU (renderer): ${share('renderer')}% of one core over ${wall.toFixed(1)} s`);
} finally {
  await browser.close();
}
