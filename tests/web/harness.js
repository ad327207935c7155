// What the page's browser tests (and bench/web_cpu.js) share: the options, the checks and the
// polls, the static server, headless Chromium, the canvas read back as palette indices, and the
// tones found in a tap of the sound.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

// --name value pairs; a missing required one is named and exits 2.
function parseArgs(program, required) {
  const args = {};
  for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
  for (const name of required) {
    if (!args[name]) {
      console.error(`${program}: missing --${name}`);
      process.exit(2);
    }
  }
  return args;
}

let failed = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failed;
  return ok;
}
const failures = () => failed;

// Runs main, says how the checks went, removes work and exits 1 on a failed check or an error.
function finish(program, main, work) {
  main().then(() => {
    console.log(failed ? `${failed} check(s) failed` : 'all checks passed');
    if (work) fs.rmSync(work, { recursive: true, force: true });
    process.exit(failed ? 1 : 0);
  }, (e) => {
    console.error(`${program}: ${e.stack || e}`);
    process.exit(1);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Polls until probe() gives something truthy, or gives up after ms.
async function poll(probe, ms, every = 40) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value || Date.now() > until) return value;
    await sleep(every);
  }
}

// The page from a plain static server (web/serve.js) on 127.0.0.1, on a port of its choosing.
async function startServer(site) {
  const server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), site, '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the server did not start')), 10000);
    server.stdout.once('data', (d) => { clearTimeout(timer); resolve(/:(\d+)\//.exec(String(d))[1]); });
  });
  return { server, port };
}

// Headless Chromium with a profile of its own; sound may start without a gesture.
function launchChromium(chromium, { userDataDir, viewport, protocolTimeout = 60000 }) {
  const puppeteer = require('puppeteer-core');
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromium, headless: true, args: flags, protocolTimeout, userDataDir,
    defaultViewport: viewport,
  });
}

// A shot's palette as canvas colours -> the first index of each (shots and canvas are compared
// through it, as several indices may share a colour).
function firstIndices(shot) {
  const palette = new Map();
  shot.palette.forEach(([r, g, b], i) => {
    const key = (r << 16) | (g << 8) | b;
    if (!palette.has(key)) palette.set(key, i);
  });
  return palette;
}
// A shot's indices, each turned into the first index of its colour.
function canonical(shot, palette) {
  const first = new Map();
  return Uint8Array.from(shot.indices, (i) => {
    const [r, g, b] = shot.palette[i];
    const key = (r << 16) | (g << 8) | b;
    if (!first.has(key)) first.set(key, palette.get(key));
    return first.get(key);
  });
}
// The canvas's RGB bytes (base64, as the page gives them) as palette indices: 255 for a colour
// outside the palette, and then unknown is set.
function indicesOfRgb(base64, palette) {
  const rgb = Buffer.from(base64, 'base64');
  const out = new Uint8Array(320 * 200);
  for (let i = 0; i < out.length; ++i) {
    const key = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
    out[i] = palette.has(key) ? palette.get(key) : 255;
    if (!palette.has(key)) out.unknown = true;
  }
  return out;
}

// The canvas as palette indices, read in the page in one go after before (code, or null) has run
// there: the game cannot move on in between.
async function canvasIndices(page, palette, before = null) {
  const base64 = await page.evaluate((before) => {
    if (before) (0, eval)(before);
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  }, before);
  return indicesOfRgb(base64, palette);
}

// The tones in a tap of the sound: the frequency of each stretch of it, by its zero crossings.
function tones(samples, rate) {
  const out = [];
  const quiet = Math.round(rate * 0.03);
  let i = 0;
  while (i < samples.length) {
    while (i < samples.length && Math.abs(samples[i]) < 1e-3) ++i;
    const start = i;
    let lastLoud = i;
    while (i < samples.length && i - lastLoud < quiet) {
      if (Math.abs(samples[i]) >= 1e-3) lastLoud = i;
      ++i;
    }
    const end = lastLoud;
    if (end - start > rate * 0.05) {
      // Upward crossings over the middle of the tone, away from its edges.
      const a = start + Math.round((end - start) * 0.2), b = end - Math.round((end - start) * 0.2);
      let crossings = 0, first = -1, last = -1;
      for (let k = a; k < b; ++k) {
        if (samples[k - 1] < 0 && samples[k] >= 0) {
          if (first < 0) first = k;
          last = k;
          ++crossings;
        }
      }
      if (crossings > 2) out.push(Math.round((crossings - 1) * rate / (last - first)));
    }
  }
  return out;
}

module.exports = { parseArgs, check, failures, finish, sleep, poll, startServer, launchChromium,
                   firstIndices, canonical, indicesOfRgb, canvasIndices, tones };
