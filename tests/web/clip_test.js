// "Save clip" in headless Chromium, against the runner: a game played for a few seconds, its
// clip made by the page's worker, then decoded by the browser's own <video>; sampled frames are
// the runner's shots at those periods (each game pixel's colour within the codec's error), the
// clip's length is its frames' and the download is offered. Without WebCodecs the button says so.
//   node clip_test.js --site DIR --root SOURCE_DIR --replay PLONK_REPLAY --chromium CHROMIUM
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { readIndexedPng } = require('./png.js');
const harness = require('./harness.js');
const { check, sleep, poll } = harness;

const args = harness.parseArgs('clip_test', ['site', 'root', 'replay', 'chromium']);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-clip-'));
const framePeriod = (k) => Math.floor(k * 1193182 / 122880);

// The runner's shots of the recording's game at the given periods (the recording's own stop
// after them), as RGB triples of each game pixel.
function runnerPictures(text, periods) {
  const lines = text.split('\n').filter((l) => l.trim() !== '');
  const events = lines.filter((l) => /^\d/.test(l));
  const rest = lines.filter((l) => !/^\d/.test(l));
  periods.forEach((p, i) => events.push(`${p} shot s${i}`));
  // Stable by period: a shot comes after the keys of its period, before the stop.
  const order = (l) => (/\sstop\b/.test(l) ? 2 : /\sshot\s/.test(l) ? 1 : 0);
  events.sort((a, b) => Number(a.split(' ')[0]) - Number(b.split(' ')[0]) || order(a) - order(b));
  fs.writeFileSync(path.join(work, 'clip.txt'), rest.concat(events).join('\n') + '\n');
  execFileSync(args.replay, [path.join(work, 'clip.txt'), path.join(work, 'out')]);
  return periods.map((p, i) => {
    const shot = readIndexedPng(fs.readFileSync(path.join(work, 'out', `s${i}.png`)));
    return Array.from(shot.indices, (index) => shot.palette[index]);
  });
}

async function main() {
  const { server, port } = await harness.startServer(args.site);
  const browser = await harness.launchChromium(args.chromium, {
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
    viewport: { width: 960, height: 720 },
  });
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(`http://127.0.0.1:${port}/?test&nopause`, { waitUntil: 'load', timeout: 30000 });
    check(await poll(() => page.evaluate(() => window.plonkPage && plonkPage.ready), 20000), 'the page is ready');
    await sleep(1000);
    await page.keyboard.press('Space');
    await sleep(400);
    await page.keyboard.press('Space');
    await page.keyboard.down('ArrowLeft');
    await sleep(400);
    await page.keyboard.up('ArrowLeft');
    await sleep(2500);

    // A clip of the last 3 s, as the button makes it (F8 is the same call).
    const seconds = 3;
    const started = Date.now();
    const clip = await page.evaluate(async (s) => {
      const c = await plonkClip.save(s);
      if (!c || c.error) return c;
      window.plonkTestClip = URL.createObjectURL(new Blob([c.bytes], { type: c.name.endsWith('.mp4') ? 'video/mp4' : 'video/webm' }));
      return { name: c.name, size: c.bytes.byteLength, from: c.from, last: c.last,
               text: new TextDecoder().decode(c.text) };
    }, seconds);
    const took = Date.now() - started;
    check(clip && !clip.error, `the clip is made (${clip && (clip.error || clip.name)}, ${took} ms)`);
    if (!clip || clip.error) return;
    check(/^plonk-\d{8}-\d{6}\.(mp4|webm)$/.test(clip.name), `its name ${clip.name}`);
    const frames = Math.floor((clip.last - clip.from) * 122880 / 1193182) + 1;
    check(Math.abs((clip.last - clip.from) / (1193182 / 2048) - seconds) < 0.01,
          `it covers the last ${seconds} s (periods ${clip.from} to ${clip.last})`);

    // Decoded by the browser: the frames at the sampled instants against the runner's shots.
    const samples = [0, Math.floor(frames / 2), frames - 1];
    const expected = runnerPictures(clip.text, samples.map((k) => clip.from + framePeriod(k)));
    const decoded = await page.evaluate(async (samples) => {
      const video = document.createElement('video');
      video.muted = true;
      video.src = window.plonkTestClip;
      await new Promise((resolve, reject) => { video.onloadeddata = resolve; video.onerror = () => reject(new Error('the video does not load')); });
      const canvas = document.createElement('canvas');
      canvas.width = 1600;
      canvas.height = 1200;
      const context = canvas.getContext('2d', { willReadFrequently: true });
      const out = { duration: video.duration, width: video.videoWidth, height: video.videoHeight, pictures: [] };
      for (const k of samples) {
        await new Promise((resolve) => { video.onseeked = resolve; video.currentTime = (k + 0.5) / 60; });
        context.drawImage(video, 0, 0);
        const d = context.getImageData(0, 0, 1600, 1200).data;
        // The middle of each game pixel's 5x6 block.
        const picture = [];
        for (let y = 0; y < 200; ++y) {
          for (let x = 0; x < 320; ++x) {
            const i = 4 * ((y * 6 + 3) * 1600 + x * 5 + 2);
            picture.push(d[i], d[i + 1], d[i + 2]);
          }
        }
        out.pictures.push(picture);
      }
      return out;
    }, samples);
    check(decoded.width === 1600 && decoded.height === 1200, `1600x1200 (${decoded.width}x${decoded.height})`);
    check(Math.abs(decoded.duration - frames / 60) < 0.05,
          `its length is its ${frames} frames' (${decoded.duration.toFixed(3)} s)`);
    samples.forEach((k, n) => {
      let off = 0;
      for (let i = 0; i < 64000; ++i) {
        const [r, g, b] = expected[n][i];
        const got = decoded.pictures[n].slice(3 * i, 3 * i + 3);
        if ((r - got[0]) ** 2 + (g - got[1]) ** 2 + (b - got[2]) ** 2 > 40 ** 2) ++off;
      }
      check(off === 0, `frame ${k} is the runner's shot at period ${clip.from + framePeriod(k)} (${off} pixels off)`);
    });

    // A browser without WebCodecs: the button says there are no clips, and is off.
    const bare = await browser.newPage();
    await bare.evaluateOnNewDocument(() => { delete window.VideoEncoder; });
    await bare.goto(`http://127.0.0.1:${port}/?test&nopause`, { waitUntil: 'load', timeout: 30000 });
    const button = await bare.$eval('#clip', (b) => ({ disabled: b.disabled, label: b.getAttribute('aria-label') }));
    check(button.disabled && /No clips/.test(button.label), `without an encoder the button says "${button.label}"`);
  } finally {
    check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
    await browser.close();
    server.kill();
  }
}

harness.finish('clip_test', main, work);
