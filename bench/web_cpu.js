// Where the page's CPU goes while the game plays by itself in headless Chromium.
//   node bench/web_cpu.js [--site build/web] [--chromium chromium] [--seconds 60]
//                         [--settle 3] [--query test] [--away yes] [--runs 1] [--pair SITE]
//                         [--settings JSON] [--viewport 960x720]
// Serves the page (web/serve.js), leaves the title, switches autoplay on (Alt held while 2 5 0
// is typed on the keypad), lets it settle and then reads the CPU time of every Chromium process
// from /proc at the start and end of the window, by kind (browser, renderer, GPU, audio and
// other utilities), with the page's main-thread time (the DevTools TaskDuration) and the
// waits' lateness; for each kind, its busiest threads by name. Shares are in percent of one
// core. puppeteer-core comes from tests/web
// (bash tests/web/install.sh). --query adds to the address (e.g. test&nopause); --away yes
// measures the page paused (the window's focus lost) instead. --runs repeats the whole run (a
// fresh browser each time, and another game: the game seeds its serves from the clock) and ends
// with the median and range. --pair SITE makes each run a pair: that other build of the page
// (today's main, say) and --site, one after the other, the order swapped from pair to pair, as
// this machine's speed drifts over minutes and only runs close in time compare; it ends with
// each pair's figures side by side and their ratios. Every run also gives the intervals between
// the pictures put on the shown canvas (median, 90th and 99th percentile, standard deviation),
// read the same way whichever build it is. --settings puts the page's settings in its storage
// first (e.g. '{"savePower":true}'; a build without the setting ignores it).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const { sleep, startServer, launchChromium } = require(path.join(root, 'tests/web/harness.js'));

const args = { site: path.join(root, 'build/web'), chromium: 'chromium', seconds: '60',
               settle: '3', query: 'test', away: 'no', runs: '1', pair: '',
               settings: '', viewport: '960x720' };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in args) || i + 1 >= process.argv.length) {
    console.error(`web_cpu: unknown or incomplete option: ${process.argv[i]}`);
    process.exit(2);
  }
  args[name] = process.argv[i + 1];
}
const seconds = Number(args.seconds), settle = Number(args.settle), runs = Number(args.runs);
if (!(seconds > 0) || !(settle >= 0)) {
  console.error('web_cpu: --seconds and --settle take a number of seconds');
  process.exit(2);
}
if (args.settings) {
  try {
    JSON.parse(args.settings);
  } catch (e) {
    console.error(`web_cpu: --settings takes the settings as JSON: ${args.settings}`);
    process.exit(2);
  }
}
const viewport = /^(\d+)x(\d+)$/.exec(args.viewport);
if (!viewport) {
  console.error(`web_cpu: --viewport takes the window's size as WIDTHxHEIGHT: ${args.viewport}`);
  process.exit(2);
}
if (!Number.isInteger(runs) || runs < 1) {
  console.error('web_cpu: --runs takes a whole number of runs, 1 or more');
  process.exit(2);
}
for (const site of [args.site, args.pair].filter((s) => s)) {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`web_cpu: no page in ${site} (make web)`);
    process.exit(2);
  }
}
const ticksPerSecond = 100;  // USER_HZ, the unit of /proc/*/stat's times

// Every descendant of pid: its kind (from the command line) and user + system ticks.
function processes(rootPid) {
  const all = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const f = fs.readFileSync(`/proc/${name}/stat`, 'utf8').split(') ')[1].split(' ');
      const cmd = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8');
      all.set(Number(name), { parent: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), cmd });
    } catch (e) { /* gone */ }
  }
  const mine = new Map();
  const kindOf = (cmd) => {
    const type = /--type=([a-z-]+)/.exec(cmd);
    if (!type) return 'browser';
    if (type[1] === 'utility') return /AudioService/.test(cmd) ? 'audio' : 'utility';
    if (type[1] === 'gpu-process') return 'gpu';
    return type[1];
  };
  const pending = [rootPid];
  while (pending.length) {
    const pid = pending.pop();
    if (!all.has(pid) || mine.has(pid)) continue;
    mine.set(pid, { kind: kindOf(all.get(pid).cmd), ticks: all.get(pid).ticks, threads: threadsOf(pid) });
    for (const [child, st] of all) if (st.parent === pid) pending.push(child);
  }
  return mine;
}
// A process's threads by name (several may share one), in ticks.
function threadsOf(pid) {
  const out = new Map();
  try {
    for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        out.set(tid, { name, ticks: Number(f[11]) + Number(f[12]) });
      } catch (e) { /* gone */ }
    }
  } catch (e) { /* gone */ }
  return out;
}
// The busiest threads of the processes of one kind, by name: [name, seconds].
function threadsByName(before, after, kind) {
  const sums = new Map();
  for (const [pid, p] of after) {
    if (p.kind !== kind) continue;
    const was = before.has(pid) ? before.get(pid).threads : new Map();
    for (const [tid, t] of p.threads) {
      const spent = t.ticks - (was.has(tid) ? was.get(tid).ticks : 0);
      sums.set(t.name, (sums.get(t.name) || 0) + spent / ticksPerSecond);
    }
  }
  return [...sums].filter(([, s]) => s > 0).sort((a, b) => b[1] - a[1]);
}
function byKind(before, after) {
  const out = {};
  for (const [pid, p] of after) {
    const spent = p.ticks - (before.has(pid) ? before.get(pid).ticks : 0);
    out[p.kind] = (out[p.kind] || 0) + spent / ticksPerSecond;
  }
  return out;
}

// Put on every page before its scripts: the instants at which the shown canvas (or a strip of it) gets a picture
// (pixels put on a 2D canvas or uploaded to a WebGL texture; one picture's several rectangles
// count once).
function hookPictures() {
  const times = [];
  window.plonkBenchShown = times;
  const note = (canvas) => {
    if (!canvas || (canvas.id !== 'view' && !(canvas.parentNode && canvas.parentNode.id === 'view'))) return;
    const t = performance.now();
    if (!times.length || t - times[times.length - 1] > 1) times.push(t);
  };
  const wrap = (proto, name) => {
    if (!proto || !proto[name]) return;
    const original = proto[name];
    proto[name] = function (...a) { note(this.canvas); return original.apply(this, a); };
  };
  wrap(window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype, 'putImageData');
  wrap(window.WebGLRenderingContext && WebGLRenderingContext.prototype, 'texSubImage2D');
  wrap(window.WebGL2RenderingContext && WebGL2RenderingContext.prototype, 'texSubImage2D');
}
// The intervals between instants: count a second, median, 90th and 99th percentile, deviation.
function intervals(times, wall) {
  const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  if (gaps.length === 0) return { perSecond: 0, p50: 0, p90: 0, p99: 0, sd: 0 };
  const at = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))];
  const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
  const sd = Math.sqrt(gaps.reduce((a, g) => a + (g - mean) * (g - mean), 0) / gaps.length);
  return { perSecond: times.length / wall, p50: at(0.5), p90: at(0.9), p99: at(0.99), sd };
}

async function run(site) {
  const { server, port } = await startServer(site);
  const browser = await launchChromium(args.chromium, {
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-web-cpu-')),
    viewport: { width: Number(viewport[1]), height: Number(viewport[2]) },
  });
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(hookPictures);
    if (args.settings) {
      await page.evaluateOnNewDocument((settings) => localStorage.setItem('plonk.settings', settings), args.settings);
    }
    await page.goto(`http://127.0.0.1:${port}/?${args.query}`, { waitUntil: 'load', timeout: 30000 });
    await sleep(1500);
    await page.keyboard.press('Space');
    await sleep(2500);
    await page.keyboard.down('Alt');
    for (const k of ['Numpad2', 'Numpad5', 'Numpad0']) await page.keyboard.press(k);
    await page.keyboard.up('Alt');
    if (args.away === 'yes') await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await sleep(settle * 1000);
    const pid = browser.process().pid;
    const waits = () => page.evaluate(() => (window.plonkTest ? plonkTest.waits() : null));
    const shownSoFar = () => page.evaluate(() => ((window.plonkBenchShown && plonkBenchShown.length) || !window.plonkTest ? (window.plonkBenchShown || []) : plonkTest.figures.shownAt).slice());
    const start = { wall: Date.now(), procs: processes(pid), task: (await page.metrics()).TaskDuration,
                    waits: await waits(), shown: (await shownSoFar()).length };
    await sleep(seconds * 1000);
    const end = { wall: Date.now(), procs: processes(pid), task: (await page.metrics()).TaskDuration,
                  waits: await waits(), shown: await shownSoFar() };
    const wall = (end.wall - start.wall) / 1000;
    // (A page that learns the display's refreshes says how: then the refreshes the pictures
    // went up in, of those in the window.)
    const grid = await page.evaluate(() => (window.plonkTest && plonkTest.refresh ? plonkTest.refresh() : null));
    const kinds = byKind(start.procs, end.procs);
    const total = Object.values(kinds).reduce((a, b) => a + b, 0);
    const pct = (s) => `${(100 * s / wall).toFixed(1)}%`;
    const frames = intervals(end.shown.slice(start.shown), wall);
    console.log(`web_cpu: ${site}: ${wall.toFixed(1)} s of autoplay${args.away === 'yes' ? ', paused' : ''}, ?${args.query}`);
    console.log(`  all Chromium processes: ${pct(total)} of a core`);
    for (const [kind, s] of Object.entries(kinds).sort((a, b) => b[1] - a[1])) {
      if (s <= 0) continue;
      const threads = threadsByName(start.procs, end.procs, kind).slice(0, 5)
        .map(([name, t]) => `${name} ${pct(t)}`).join(', ');
      console.log(`    ${kind}: ${pct(s)} (${threads})`);
    }
    console.log(`  the page's main thread: ${pct(end.task - start.task)}`);
    if (end.waits) {
      const w = end.waits;
      console.log(`  waits: ${w.count - start.waits.count} timed in the window; lateness so far p50 ${w.p50} ms, p99 ${w.p99} ms, max ${w.max.toFixed(2)} ms`);
    }
    console.log(`  pictures: ${frames.perSecond.toFixed(1)} a second; intervals median ${frames.p50.toFixed(1)} ms, p90 ${frames.p90.toFixed(1)} ms, p99 ${frames.p99.toFixed(1)} ms, deviation ${frames.sd.toFixed(1)} ms`);
    if (grid) {
      const shown = end.shown.slice(start.shown);
      const slots = new Set(shown.map((t) => Math.floor((t - grid.at) / grid.period))).size;
      const all = Math.round(wall * 1000 / grid.period);
      console.log(`  refreshes ${grid.period.toFixed(2)} ms apart: ${slots} of ${all} got a new picture, ${shown.length - slots} a second one`);
    }
    return { total: 100 * total / wall, main: 100 * (end.task - start.task) / wall, frames };
  } finally {
    await browser.close();
    server.kill();
  }
}

const median = (v) => {
  v = v.slice().sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

async function pairs() {
  const rows = [];
  for (let i = 0; i < runs; ++i) {
    // (The order swapped from pair to pair, so that neither side always runs first.)
    const order = i % 2 === 0 ? ['pair', 'site'] : ['site', 'pair'];
    const got = {};
    for (const side of order) got[side] = await run(args[side]);
    rows.push(got);
  }
  const f = (r) => `${r.total.toFixed(1)}% / ${r.main.toFixed(1)}%, ${r.frames.perSecond.toFixed(1)} a second, ` +
                   `median ${r.frames.p50.toFixed(1)} p90 ${r.frames.p90.toFixed(1)} p99 ${r.frames.p99.toFixed(1)} sd ${r.frames.sd.toFixed(1)} ms`;
  console.log(`web_cpu: ${runs} pairs (all Chromium processes / the page's main thread, of a core; the pictures): ${args.pair} against ${args.site}`);
  rows.forEach((r, i) => {
    console.log(`  pair ${i + 1}: ${f(r.pair)}  against  ${f(r.site)}  (ratio ${(r.site.total / r.pair.total).toFixed(2)} / ${(r.site.main / r.pair.main).toFixed(2)})`);
  });
  const ratios = (key) => rows.map((r) => r.site[key] / r.pair[key]);
  console.log(`web_cpu: median ratio ${median(ratios('total')).toFixed(2)} for all Chromium processes (${Math.min(...ratios('total')).toFixed(2)}-${Math.max(...ratios('total')).toFixed(2)}), ` +
              `${median(ratios('main')).toFixed(2)} for the page's main thread (${Math.min(...ratios('main')).toFixed(2)}-${Math.max(...ratios('main')).toFixed(2)})`);
}

async function main() {
  if (args.pair) return pairs();
  const results = [];
  for (let i = 0; i < runs; ++i) results.push(await run(args.site));
  if (runs === 1) return;
  const summary = (key) => {
    const v = results.map((r) => r[key]).sort((a, b) => a - b);
    const median = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
    return `median ${median.toFixed(1)}% (${v[0].toFixed(1)}-${v[v.length - 1].toFixed(1)}%)`;
  };
  console.log(`web_cpu: ${runs} runs: all Chromium processes ${summary('total')}, the page's main thread ${summary('main')}`);
}

main().catch((e) => {
  console.error(`web_cpu: ${e.stack || e}`);
  process.exit(1);
});
