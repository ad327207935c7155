// Where the page's CPU goes while the game plays by itself in headless Chromium.
//   node bench/web_cpu.js [--site build/web] [--chromium chromium] [--seconds 60]
//                         [--settle 3] [--query test] [--away yes] [--runs 1]
// Serves the page (web/serve.js), leaves the title, switches autoplay on (Alt held while 2 5 0
// is typed on the keypad), lets it settle and then reads the CPU time of every Chromium process
// from /proc at the start and end of the window, by kind (browser, renderer, GPU, audio and
// other utilities), with the page's main-thread time (the DevTools TaskDuration) and the
// waits' lateness; for each kind, its busiest threads by name. Shares are in percent of one
// core. puppeteer-core comes from tests/web
// (bash tests/web/install.sh). --query adds to the address (e.g. test&nopause); --away yes
// measures the page paused (the window's focus lost) instead. --runs repeats the whole run (a
// fresh browser each time, and another game: the game seeds its serves from the clock) and ends
// with the median and range.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const { sleep, startServer, launchChromium } = require(path.join(root, 'tests/web/harness.js'));

const args = { site: path.join(root, 'build/web'), chromium: 'chromium', seconds: '60',
               settle: '3', query: 'test', away: 'no', runs: '1' };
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
if (!Number.isInteger(runs) || runs < 1) {
  console.error('web_cpu: --runs takes a whole number of runs, 1 or more');
  process.exit(2);
}
if (!fs.existsSync(path.join(args.site, 'index.html'))) {
  console.error(`web_cpu: no page in ${args.site} (make web)`);
  process.exit(2);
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

async function run() {
  const { server, port } = await startServer(args.site);
  const browser = await launchChromium(args.chromium, {
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-web-cpu-')),
    viewport: { width: 960, height: 720 },
  });
  try {
    const page = await browser.newPage();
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
    const start = { wall: Date.now(), procs: processes(pid), task: (await page.metrics()).TaskDuration,
                    waits: await waits() };
    await sleep(seconds * 1000);
    const end = { wall: Date.now(), procs: processes(pid), task: (await page.metrics()).TaskDuration,
                  waits: await waits() };
    const wall = (end.wall - start.wall) / 1000;
    const kinds = byKind(start.procs, end.procs);
    const total = Object.values(kinds).reduce((a, b) => a + b, 0);
    const pct = (s) => `${(100 * s / wall).toFixed(1)}%`;
    console.log(`web_cpu: ${wall.toFixed(1)} s of autoplay${args.away === 'yes' ? ', paused' : ''}, ?${args.query}`);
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
    return { total: 100 * total / wall, main: 100 * (end.task - start.task) / wall };
  } finally {
    await browser.close();
    server.kill();
  }
}

async function main() {
  const results = [];
  for (let i = 0; i < runs; ++i) results.push(await run());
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
