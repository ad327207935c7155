// The page in headless Chromium, checked against the runner: the title and the first stage's
// caption pixel for pixel, the keys, the touch, the autoplay code, the session's recording
// (downloaded from the page, replayed to the same pictures), the end, the sound and the console.
//   node web_test.js --site DIR --replay PLONK_REPLAY --chromium CHROMIUM [--figures SECONDS]
// With --figures it also plays in autoplay for that long and prints the figures for the
// README (waits' lateness and drift, CPU, sound latency, sizes).
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { readIndexedPng } = require('./png.js');
const harness = require('./harness.js');
const { check, sleep, poll, tones } = harness;

const args = harness.parseArgs('web_test', ['site', 'replay', 'chromium']);
const figureSeconds = Number(args.figures || 0);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-web-'));

// The runner's shots: the title (each caption colour), and the first stage's caption.
function runnerShots() {
  const lines = [];
  for (let p = 0; p <= 3000; p += 100) lines.push(`${p} shot t${p}`);
  lines.push('3000 key Space', '3300 shot stage1', '3300 stop');
  fs.writeFileSync(path.join(work, 'shots.txt'), lines.join('\n') + '\n');
  execFileSync(args.replay, [path.join(work, 'shots.txt'), path.join(work, 'shots')]);
  const read = (name) => readIndexedPng(fs.readFileSync(path.join(work, 'shots', name + '.png')));
  const title = new Map();  // caption colour -> shot
  for (let p = 0; p <= 3000; p += 100) {
    const shot = read(`t${p}`);
    const colour = captionColour(shot.indices);
    if (colour !== 0 && !title.has(colour)) title.set(colour, shot);
  }
  return { title, stage1: read('stage1') };
}

// The caption's colour: the text row 5 (pixel rows 32..39), 0 before the caption is shown.
function captionColour(indices) {
  for (let i = 32 * 320; i < 40 * 320; ++i) if (indices[i] !== 0) return indices[i];
  return 0;
}

// The canvas through getImageData, mapped back to palette indices (the first entry of each
// colour, as for the runner's shots below).
let palette = null;
const canonical = (shot) => harness.canonical(shot, palette);
// With download set, the page's download link is clicked first and the game's latest picture
// put on the canvas, all in one go: the game cannot move on in between.
const canvasIndices = (page, download = false) => harness.canvasIndices(
  page, palette, download ? 'document.getElementById("download").click(); plonkTest.draw()' : null);
function same(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}
function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++n;
  return n;
}

// The paddle: the run of colour 10 on its bottom row (191); its left end, or -1.
function paddleLeft(ix) {
  for (let x = 23; x + 40 < 320; ++x) {
    let run = 0;
    while (run < 40 && ix[191 * 320 + x + run] === 10) ++run;
    if (run === 40) return x;
  }
  return -1;
}
// The ball (colour 53 below the wall): its centre column, or -1.
function ballCentre(ix) {
  let sum = 0, n = 0;
  for (let y = 40; y < 178; ++y)
    for (let x = 24; x < 300; ++x)
      if (ix[y * 320 + x] === 53) { sum += x; ++n; }
  return n ? sum / n : -1;
}

// Downloads through the page's own links land in a folder of the test's (see main).
const downloads = { folder: null, begun: new Map(), completed: new Set() };
async function takeDownload(click) {
  const before = new Set(downloads.begun.keys());
  const clicked = await click();
  const guid = await poll(() => [...downloads.begun.keys()].find(
    (g) => !before.has(g) && downloads.completed.has(g)), 5000);
  if (!guid) return null;
  return { name: downloads.begun.get(guid), clicked,
           text: fs.readFileSync(path.join(downloads.folder, guid), 'utf8') };
}

// A recording replayed by the runner with a shot at period inserted in its place: the runner's
// last line of output and the shot.
let replays = 0;
function replayWithShot(text, period) {
  const lines = text.split('\n');
  let at = lines.findIndex((l) => /^\d+ /.test(l) && (Number(l.split(' ')[0]) > period || / stop$/.test(l)));
  if (at < 0) at = lines.length;
  lines.splice(at, 0, `${period} shot moment`);
  const name = `recording${++replays}`;
  fs.writeFileSync(path.join(work, name + '.txt'), lines.join('\n'));
  const out = execFileSync(args.replay, [path.join(work, name + '.txt'), path.join(work, name)],
                           { encoding: 'utf8' }).trim().split('\n');
  const shot = readIndexedPng(fs.readFileSync(path.join(work, name, 'moment.png')));
  return { last: out[out.length - 1], indices: canonical(shot) };
}
const lastLine = (text) => text.trimEnd().split('\n').pop();
const withoutLastLine = (text) => text.slice(0, text.trimEnd().lastIndexOf('\n') + 1);
const recordingName = /^plonk-\d{8}-\d{6}\.txt$/;

async function main() {
  const shots = runnerShots();
  palette = harness.firstIndices(shots.stage1);
  for (const [colour, shot] of shots.title) shots.title.set(colour, { ...shot, indices: canonical(shot) });
  shots.stage1 = { ...shots.stage1, indices: canonical(shots.stage1) };
  check(shots.title.size >= 3, `the runner's title shows ${shots.title.size} caption colours`);

  // The page from a plain static server on 127.0.0.1.
  const { server, port } = await harness.startServer(args.site);
  const browser = await harness.launchChromium(args.chromium, {
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
    viewport: { width: 960, height: 720, hasTouch: true },
  });
  downloads.folder = fs.mkdtempSync(path.join(work, 'downloads-'));
  const cdp = await browser.target().createCDPSession();
  cdp.on('Browser.downloadWillBegin', (e) => downloads.begun.set(e.guid, e.suggestedFilename));
  cdp.on('Browser.downloadProgress', (e) => { if (e.state === 'completed') downloads.completed.add(e.guid); });
  await cdp.send('Browser.setDownloadBehavior',
                 { behavior: 'allowAndName', downloadPath: downloads.folder, eventsEnabled: true });
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
    const loadStart = Date.now();
    await page.goto(`http://127.0.0.1:${port}/?test`, { waitUntil: 'load', timeout: 30000 });
    check(await page.title() === 'Plonkatronicwhizzle!', 'the page title');
    check(await page.$eval('link[rel=icon]', (l) => /\/icon\.[0-9a-f]{8}\.png$/.test(l.href)), 'the favicon');
    await checkPublishing(page);

    // The title, once its caption is up, is the runner's shot of the same caption colour.
    let canvas = null;
    const titleOk = await poll(async () => {
      canvas = await canvasIndices(page);
      const shot = shots.title.get(captionColour(canvas));
      return shot && same(canvas, shot.indices);
    }, 8000);
    check(titleOk, `the title is the runner's (caption colour ${captionColour(canvas)})`);
    const firstFrame = await page.evaluate(() => plonkTest.figures.firstFrameMs);

    // The first tones, from the sound's test tap (5 s of output from the start).
    const tap = await poll(() => page.evaluate(() => {
      const t = plonkTest.figures.tapped;
      return t ? { rate: plonkTest.figures.sampleRate, data: Array.from(t) } : null;
    }), 15000, 200);
    if (check(tap, 'the tap of the sound came back')) {
      const heard = tones(tap.data, tap.rate);
      const want = [650, 850, 1050];
      check(want.every((f, i) => heard[i] && Math.abs(heard[i] - f) <= f * 0.02),
            `the title's first tones are 650, 850, 1050 Hz (heard ${heard.join(', ')})`);
    }

    // A key: the first stage's caption.
    await page.keyboard.press('Space');
    const stageOk = await poll(async () => same(await canvasIndices(page), shots.stage1.indices), 3000, 20);
    check(stageOk, 'a key brings STAGE 1, as the runner shows it');

    // The stage begins: the paddle moves 6 pixels a press of Right.
    let x0 = await poll(async () => {
      const x = paddleLeft(await canvasIndices(page));
      return x >= 0 ? x : null;
    }, 5000);
    await sleep(300);
    x0 = paddleLeft(await canvasIndices(page));
    const steps = [];
    let x = x0;
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('ArrowRight');
      const moved = await poll(async () => {
        const now = paddleLeft(await canvasIndices(page));
        return now !== x && now >= 0 ? now : null;
      }, 2000, 20);
      await sleep(150);
      const settled = paddleLeft(await canvasIndices(page));
      steps.push(moved === null ? 'none' : settled - x);
      x = settled;
    }
    check(steps.every((s) => s === 6), `Right moves the paddle 6 pixels a press (${steps.join(', ')})`);

    // A tap on the left third of the picture: Left.
    const box = await (await page.$('#view')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 6, box.y + box.height / 2);
    const tapped = await poll(async () => {
      const now = paddleLeft(await canvasIndices(page));
      return now !== x ? now : null;
    }, 2000, 20);
    check(tapped === x - 6, `a tap on the left third moves the paddle left (${x} to ${tapped})`);

    // Alt + keypad 2 5 0: autoplay. The paddle follows the ball.
    await page.keyboard.down('Alt');
    for (const k of ['Numpad2', 'Numpad5', 'Numpad0']) await page.keyboard.press(k);
    await page.keyboard.up('Alt');
    const pairs = [];
    for (let i = 0; i < 40; ++i) {
      const ix = await canvasIndices(page);
      const p = paddleLeft(ix), b = ballCentre(ix);
      if (p >= 0 && b >= 0) pairs.push([p + 24, b]);
      await sleep(100);
    }
    const offsets = pairs.map(([p, b]) => p - b).sort((a, b) => a - b);
    const typical = offsets[offsets.length >> 1];
    const close = offsets.filter((o) => Math.abs(o - typical) <= 8).length;
    const positions = new Set(pairs.map(([p]) => p)).size;
    check(pairs.length >= 20 && positions >= 5 && close >= pairs.length * 0.6,
          `autoplay: the paddle follows the ball (${positions} positions, ${close} of ${pairs.length} within 8 px of ${typical})`);

    // The recording while the game runs, from the link at the top (a real click, which gives
    // the keys back at once), then again with the picture of that very moment: it replays up
    // to the period the game has reached, to the same picture.
    const first = await takeDownload(() => page.click('#download'));
    const focus = await page.evaluate(() => !document.activeElement.closest('button'));
    check(first && recordingName.test(first.name) && /^\d+ stop$/.test(lastLine(first.text)) && focus,
          `"Download recording" gives ${first && first.name} ending "${first && lastLine(first.text)}", and leaves the keys to the game`);
    const moment = await takeDownload(() => canvasIndices(page, true));
    if (check(moment && /^\d+ stop$/.test(lastLine(moment.text)), 'a second download while the game runs')) {
      const stop = Number(lastLine(moment.text).split(' ')[0]);
      const replayed = replayWithShot(moment.text, stop);
      check(replayed.last === `stopped at ${stop}` && same(replayed.indices, moment.clicked),
            `it replays to the period the game had reached (${replayed.last}), to the picture then on the page (${differing(replayed.indices, moment.clicked)} pixels differ)`);
      check(first && moment.text.startsWith(withoutLastLine(first.text)), 'the first download is the start of the second');
    }

    await checkQuietPlay(page);
    await checkPause(page);

    let figures = null;
    if (figureSeconds > 0) figures = await measure(page, browser, figureSeconds);

    // A browser without the scheduler's delayed tasks: the waits go by timers and messages and
    // keep time as well. (Up to three tries for a second with more than 20 waits: in play there
    // are about 100, in a tune or between levels about 30 for seconds, in a lost ball's pause
    // none.)
    let untasked = null;
    for (let i = 0; i < 3 && !(untasked && untasked.waits > 20); ++i) untasked = await page.evaluate(async () => {
      const tasks = window.scheduler;
      window.scheduler = undefined;
      const a = plonkTest.waits(), t = performance.now();
      await new Promise((r) => setTimeout(r, 1000));
      const b = plonkTest.waits(), seconds = (performance.now() - t) / 1000;
      window.scheduler = tasks;
      return { game: (b.lastPeriod - a.lastPeriod) * 2048 / 1193182, seconds, waits: b.count - a.count,
               late: b.lastLateMs };
    });
    check(Math.abs(untasked.game - untasked.seconds) < 0.1 && untasked.waits > 20 && untasked.late < 20,
          `without the browser's scheduler the waits keep time by timers (${untasked.waits} waits, ${untasked.game.toFixed(2)} s of game in ${untasked.seconds.toFixed(2)} s, the last ${untasked.late.toFixed(2)} ms late)`);

    // A stalled page (a tab in the background, a busy machine) goes on where it was: the
    // timeline moves instead of the lost second being replayed at full speed.
    // (2 s, so that a wait of up to a second in progress, which the stall only makes late,
    // leaves the check its meaning: replayed, the game would advance 2.3 s.)
    const before = await page.evaluate(() => {
      const period = plonkTest.waits().lastPeriod;
      for (const t = performance.now(); performance.now() - t < 2000;) {}
      return period;
    });
    await sleep(300);
    const after = await page.evaluate(() => plonkTest.waits());
    const advanced = (after.lastPeriod - before) * 2048 / 1193182;
    check(advanced < 1.5 && after.lastLateMs < 20,
          `after a stall of 2 s the game goes on from where it was (${advanced.toFixed(2)} s of game in 2.3 s)`);


    // Escape, then a key: the end, a blank screen and "Play again".
    const exitBox = (ix) => ix[173 * 320 + 5] === 122 && ix[186 * 320 + 5] === 122;
    let asked = false;
    for (let i = 0; i < 5 && !asked; ++i) {
      await page.keyboard.press('Escape');
      asked = await poll(async () => exitBox(await canvasIndices(page)), 1000, 20);
    }
    check(asked, 'Escape asks for a key to exit');
    const exitScreen = await canvasIndices(page);
    await page.keyboard.press('KeyX');
    const ended = await poll(async () => {
      const done = await page.evaluate(() => plonkTest.ended() && !document.getElementById('end-panel').hidden);
      return done && (await canvasIndices(page)).every((v) => v === 0);
    }, 3000);
    check(ended, 'a key then ends the game: a blank screen and "Play again"');
    check(await page.$eval('#again', (b) => b.textContent) === 'Play again' &&
          await page.$eval('#downloadEnd', (b) => b.textContent) === 'Download recording',
          'the buttons say "Play again" and "Download recording"');

    const endLayout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
      return { panel: box('end-panel'), view: box('view'), touch: shown('touch'), alt: shown('alt'),
               actions: [...document.querySelectorAll('#end-panel .actions button')].map((b) => b.textContent) };
    });
    const inside = (a, b) => a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
    check(inside(endLayout.panel, endLayout.view) && endLayout.panel.width > 0 && !endLayout.touch && !endLayout.alt &&
          endLayout.actions.join(', ') === 'Play again, Download recording',
          `the end panel lies over the picture with ${endLayout.actions.join(', ')}; the touch buttons and Alt are gone`);

    // The whole session's recording, from the link beside "Play again": the keys played, in
    // order, and none for the clicks; it ends where the game did, and the period before that
    // is the exit screen the page showed.
    const whole = await takeDownload(() => page.click('#downloadEnd'));
    const endLine = whole ? /^# ended at (\d+)$/.exec(lastLine(whole.text)) : null;
    if (check(whole && recordingName.test(whole.name) && endLine,
              `after the end it gives ${whole && whole.name} ending "${whole && lastLine(whole.text)}"`)) {
      const played = whole.text.split('\n').filter((l) => /^\d+ (key|down|up|alt) /.test(l))
        .map((l) => l.split(' ').slice(1).join(' ')).join(', ');
      check(/^key Space(, key Right){3}, key Left, down Alt, key KP2, key KP5, key KP0, up Alt(, key Escape)+, key x$/.test(played),
            `it holds the keys played and nothing else (${played})`);
      check(moment && whole.text.startsWith(withoutLastLine(moment.text)), 'the download while the game ran is its start');
      const endPeriod = Number(endLine[1]);
      const replayed = replayWithShot(whole.text, endPeriod - 1);
      check(replayed.last === `ended at ${endPeriod}` && same(replayed.indices, exitScreen),
            `it replays to the same end (${replayed.last}), the exit screen as the page showed it (${differing(replayed.indices, exitScreen)} pixels differ)`);
    }

    // Sound held back until a gesture: the game starts anyway, silent and on time, and the
    // first key starts the sound.
    const held = await browser.newPage();
    held.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    held.on('pageerror', (e) => errors.push(String(e)));
    await held.goto(`http://127.0.0.1:${port}/?test&held`, { waitUntil: 'load', timeout: 30000 });
    const heldTitle = await poll(async () => {
      const ix = await canvasIndices(held);
      const shot = shots.title.get(captionColour(ix));
      return shot && same(ix, shot.indices);
    }, 8000);
    const heldClock = await held.evaluate(() => ({ state: plonkTest.audioState(),
                                                   seconds: plonkTest.waits().periodNow * 2048 / 1193182,
                                                   since: performance.now() / 1000 }));
    await held.keyboard.press('ShiftLeft');
    const resumed = await poll(() => held.evaluate(() => plonkTest.audioState() === 'running'), 3000);
    check(heldTitle && heldClock.state === 'suspended' && resumed &&
          heldClock.seconds > 0.9 && heldClock.seconds <= heldClock.since,
          `with the sound held back the title comes on time (${heldClock.seconds.toFixed(2)} s of game, sound ${heldClock.state}), and a key starts the sound`);
    await held.close();

    await checkOffline(page, shots);
    const watch = (p) => {
      p.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      p.on('pageerror', (e) => errors.push(String(e)));
      return p;
    };
    await checkPicture(watch(await browser.newPage()), port);
    await checkEmbedding(watch(await browser.newPage()), port);
    await checkPadAndKeypad(watch(await browser.newPage()), port);
    await checkFailures(browser, port);
    await checkServing(port);
    await checkUpdates(browser);
    checkSharingTags();

    check(errors.length === 0, `no console error${errors.length ? ': ' + errors.join(' | ') : ''}`);
    if (figures) {
      figures.firstFrameMs = firstFrame;
      figures.loadToFirstFrameMs = Math.round(Date.now() - loadStart);
      printFigures(figures);
    }
  } finally {
    await browser.close();
    server.kill();
  }
}

const recordingText = (p) => p.evaluate(() => new TextDecoder().decode(plonkPage.recording()));
const keyLines = (text) => text.split('\n').filter((l) => /^\d+ (key|down|up) /.test(l))
  .map((l) => ({ period: Number(l.split(' ')[0]), what: l.split(' ').slice(1).join(' ') }));
const periodMs = 2048 / 1193182 * 1000;
// The key lines recorded after the first `from`, joined, once they match want (keys reach the
// recording when the game's wait ends, which a long wait delays), or as they are after ms.
async function recordedKeys(p, from, want, ms = 4000) {
  let got = '';
  await poll(async () => {
    got = keyLines(await recordingText(p)).slice(from).map((l) => l.what).join(', ');
    return want.test(got);
  }, ms, 50);
  return got;
}

// While the game plays, its pictures go up one a refresh of the display, never two in one,
// from the game's own tasks: the page asks for no more than the few animation frames that
// learn the refreshes, and no script plays the sound (one oscillator does). "Save power" in
// the settings shows at most one in two refreshes.
async function checkQuietPlay(page) {
  // One second of play: the page's own animation frames and the pictures shown, with their
  // intervals and the refreshes they went up in. (Up to three tries: a lost ball's pause draws
  // nothing for a while.)
  const oneSecond = () => page.evaluate(async () => {
    const original = window.requestAnimationFrame;
    let own = 0;
    window.requestAnimationFrame = (f) => { ++own; return original.call(window, f); };
    const before = plonkTest.figures.frames, start = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    window.requestAnimationFrame = original;
    const at = plonkTest.figures.shownAt.filter((t) => t >= start);
    const gaps = at.slice(1).map((t, i) => t - at[i]).sort((a, b) => a - b);
    const r = plonkTest.refresh();
    const refreshes = new Set(at.map((t) => Math.floor((t - r.at) / r.period))).size;
    return { own, drawn: plonkTest.figures.frames - before, refreshes, period: r.period,
             median: gaps[gaps.length >> 1] || 0, audio: plonkTest.figures.audio };
  });
  const toggleSavePower = async () => {
    await page.click('#settings');
    await page.click('#settingsSavePower');
    await page.click('#settingsClose');
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
  };
  const paced = (s) => s.drawn >= 35 && s.drawn <= 62 && s.refreshes === s.drawn && s.own <= 12 &&
                       s.period > 15 && s.period < 18.5;
  const saving = (s) => s.drawn > 0 && s.drawn <= 35 && s.median >= 28;
  let play = null, saved = null;
  for (let i = 0; i < 3 && !(play && paced(play) && saving(saved)); ++i) {
    play = await oneSecond();
    await toggleSavePower();
    saved = await oneSecond();
    await toggleSavePower();
  }
  check(paced(play) && play.audio === 'oscillator',
        `in play ${play.drawn} pictures go up in 1 s in ${play.refreshes} refreshes ${play.period.toFixed(2)} ms apart (median interval ${play.median.toFixed(1)} ms), with ${play.own} animation frames of the page's own, and the sound is an ${play.audio}`);
  check(saving(saved) && await page.evaluate(() => !plonkSettings.savePower()),
        `with "Save power" ${saved.drawn} pictures go up in 1 s, one every ${saved.median.toFixed(1)} ms (median)`);
  // Between the game's tones the output rests, and the next tone wakes it in time to be heard
  // whole (set on the audio clock before it is due; one late wake is let pass, for a loaded
  // machine).
  let sound = null, rested = false;
  await poll(async () => {
    sound = await page.evaluate(() => ({ state: plonkTest.audioState(), rests: plonkTest.figures.rests,
                                         wakes: plonkTest.figures.wakes, late: plonkTest.figures.lateWakes }));
    rested = rested || sound.state === 'resting';
    return rested && sound.wakes >= 5;
  }, 20000, 20);
  check(rested && sound.wakes >= 5 && sound.late <= 1,
        `in the silences of play the sound's output rests (${sound.rests} times), and each tone after wakes it in time (${sound.wakes} wakes, ${sound.late} late)`);
}

// Away (the window's blur, the page hidden): the clock stands still, nothing is drawn and no
// wait ends, the sound is silent, the page says so over the picture; a key or a click only
// brings the game back, which goes on from there; the recording across it replays to the
// picture on the page.
async function checkPause(page) {
  const state = () => page.evaluate(() => ({
    away: plonkTest.away(), overlay: !document.getElementById('paused').hidden,
    text: document.getElementById('paused').textContent.trim(), period: plonkTest.waits().periodNow,
    waits: plonkTest.waits().count, frames: plonkTest.figures.frames, silent: plonkTest.silent(),
    output: plonkTest.audioState() }));
  const awayBy = [
    ['the window loses the focus', () => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
     'a key', () => page.keyboard.press('KeyZ')],
    ['the page is hidden', () => page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.visibilityState;
    }), 'a click on the picture', async () => {
      const box = await (await page.$('#view')).boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    }],
  ];
  for (const [how, leave, byWhat, back] of awayBy) {
    const before = (await recordingText(page)).length;
    await leave();
    await sleep(100);  // a picture the game finished before may still be shown
    const a = await state();
    const picture = await canvasIndices(page);
    await sleep(1000);
    const b = await state();
    check(a.away && a.overlay && a.text === 'Paused: click or press a key' && b.period - a.period < 0.5 &&
          b.waits === a.waits && b.frames === a.frames && b.silent && b.output === 'suspended' &&
          same(picture, await canvasIndices(page)),
          `when ${how} the game pauses: "${a.text}" over the picture, the clock still (${(b.period - a.period).toFixed(2)} periods in 1 s), nothing drawn (${b.frames - a.frames}), no wait ended (${b.waits - a.waits}), the sound silent and its output ${b.output}`);
    await back();
    await sleep(500);
    const c = await state();
    const after = (await recordingText(page)).slice(before);
    check(!c.away && !c.overlay && (c.period - b.period) * periodMs > 300 && /^(running|resting)$/.test(c.output) &&
          !/ key (z|Space)$/m.test(after),
          `${byWhat} brings it back (${((c.period - b.period) * periodMs).toFixed(0)} ms of game in 500 ms, the output ${c.output}), and is no key for the game`);
  }
  const moment = await takeDownload(() => canvasIndices(page, true));
  if (moment) {
    const stop = Number(lastLine(moment.text).split(' ')[0]);
    const replayed = replayWithShot(moment.text, stop);
    check(same(replayed.indices, moment.clicked),
          `the recording across both pauses replays to the picture on the page (${differing(replayed.indices, moment.clicked)} pixels differ)`);
  } else {
    check(false, 'a download after the pauses');
  }
}

// What a site that publishes the page needs: a description, sharing tags, a theme colour, a
// manifest whose icons load, and names for the picture and every button.
async function checkPublishing(page) {
  const got = await page.evaluate(async () => {
    const meta = (sel) => (document.querySelector(sel) || {}).content || '';
    const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = await Promise.all(manifest.icons.map(async (i) => {
      const r = await fetch(new URL(i.src, document.baseURI));
      return r.ok && r.headers.get('content-type') === 'image/png';
    }));
    const nameOf = (e) => (e.getAttribute('aria-label') || e.textContent).trim();
    return { description: meta('meta[name=description]'), og: ['title', 'description', 'type'].map((p) => meta(`meta[property="og:${p}"]`)),
             card: meta('meta[name="twitter:card"]'), image: meta('meta[property="og:image"]'),
             theme: meta('meta[name=theme-color]'), manifest: manifest.name, start: manifest.start_url, icons,
             canvas: document.getElementById('view').getAttribute('aria-label') || '',
             unnamed: [...document.querySelectorAll('button')].map(nameOf).filter((n) => n.length < 2) };
  });
  check(got.description.length > 40 && got.og.every((v) => v) && /^#[0-9a-f]{6}$/.test(got.theme) &&
        got.card === 'summary' && got.image === '',
        'a description, Open Graph tags, a theme colour, and without a public address no picture but a summary card');
  check(got.manifest === 'Plonkatronicwhizzle!' && got.start && got.icons.length >= 3 && got.icons.every((ok) => ok),
        `a web app manifest with ${got.icons.length} icons that load`);
  check(got.canvas.length > 10 && got.unnamed.length === 0,
        `the picture and every button have an accessible name${got.unnamed.length ? ' (not: ' + got.unnamed.join(', ') + ')' : ''}`);
}

// Offline: the page's files kept by its service worker, a reload plays.
async function checkOffline(page, shots) {
  const controlled = await poll(() => page.evaluate(() => !!navigator.serviceWorker.controller), 10000, 100);
  await page.setOfflineMode(true);
  let title = false;
  try {
    await page.reload({ waitUntil: 'load', timeout: 20000 });
    title = await poll(async () => {
      const shot = shots.title.get(captionColour(await canvasIndices(page)));
      return shot && same(await canvasIndices(page), shot.indices);
    }, 8000);
  } catch (e) {
    title = false;
  } finally {
    await page.setOfflineMode(false);
  }
  check(controlled && title, 'offline, a reload plays from the copy the service worker kept');
}

// The picture at several sizes and pixel ratios: the shown canvas in device pixels at 4:3, on
// whole device pixels, each game pixel's middle its own colour; the bar's buttons never over
// it, and 44x44 CSS pixels at least on a touch screen.
async function checkPicture(page, port) {
  await page.goto(`http://127.0.0.1:${port}/?test&nopause`, { waitUntil: 'load', timeout: 30000 });
  await poll(() => page.evaluate(() => plonkTest.figures.frames > 0), 8000);
  const sizes = [[1000, 750, 1, false], [960, 720, 1.5, false], [800, 600, 2, false], [1366, 600, 1.25, false],
                 [844, 390, 3, true], [390, 844, 2.75, true]];
  for (const [width, height, ratio, touch] of sizes) {
    await page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: touch, isMobile: touch });
    if (touch) await page.evaluate(() => window.dispatchEvent(new Event('touchstart')));
    await sleep(200);
    const got = await page.evaluate(() => {
      plonkTest.draw();
      const v = document.getElementById('view');
      const wrong = plonkTest.viewMismatches();
      const box = v.getBoundingClientRect().toJSON();
      const buttons = [...document.querySelectorAll('#corner button')].map((b) => b.getBoundingClientRect().toJSON());
      return { w: v.width, h: v.height, box, buttons, wrong, ratio: devicePixelRatio };
    });
    const r = got.ratio, b = got.box;
    const whole = (v) => Math.abs(v * r - Math.round(v * r)) < 0.05;  // layout keeps 1/64 CSS pixel
    const apart = got.buttons.every((k) => k.bottom <= b.top || k.top >= b.bottom || k.right <= b.left || k.left >= b.right);
    const big = !touch || got.buttons.every((k) => k.width >= 44 && k.height >= 44);
    check(Math.abs(got.w - b.width * r) <= 1 && Math.abs(got.h - b.height * r) <= 1 &&
          Math.abs(got.w / got.h - 4 / 3) < 0.01 && whole(b.left) && whole(b.top) && got.wrong === 0 && apart && big,
          `at ${width}x${height} CSS pixels, ratio ${ratio}: ${got.w}x${got.h} device pixels at ${(b.left * r).toFixed(2)},${(b.top * r).toFixed(2)}, every game pixel flat at its middle (${got.wrong} not), the buttons${touch ? ' 44x44 or more (' + got.buttons.map((k) => k.width + 'x' + k.height).join(' ') + ') and' : ''} beside it (${apart})`);
  }
  await page.close();
}

// Embedded in a frame: a click gives the game the keyboard, and its keys never scroll the page
// around; the browser's own keys pass.
async function checkEmbedding(host, port) {
  await host.setViewport({ width: 900, height: 700 });
  await host.setContent(`<!doctype html><body style="margin:0"><h1>A game site</h1>
    <iframe id="game" src="http://127.0.0.1:${port}/?test&nopause" width="640" height="520"
            allow="autoplay; fullscreen; gamepad"></iframe><div style="height:5000px"></div></body>`);
  const frame = await poll(() => host.frames().find((f) => f.url().startsWith(`http://127.0.0.1:${port}/`)), 10000);
  const ready = frame && await poll(() => frame.evaluate(() => !!(window.plonkPage && plonkPage.ready)), 10000);
  if (!check(ready, 'the page runs in a frame')) return;
  const box = await (await host.$('#game')).boundingBox();
  await host.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const playsOn = await frame.evaluate(() => {
    window.dispatchEvent(new Event('blur'));
    return !plonkTest.away() && document.getElementById('paused').hidden;
  });
  check(playsOn, 'with ?nopause the page plays on when it loses the focus');
  for (const k of ['ArrowDown', 'PageDown', 'Space', 'End', 'ArrowUp']) await host.keyboard.press(k);
  const played = await recordedKeys(frame, 0, /key Down, key PageDown, key Space, key End, key Up$/);
  const scrolled = await host.evaluate(() => window.scrollY);
  check(scrolled === 0 && /key Down, key PageDown, key Space, key End, key Up$/.test(played),
        `a click on the picture gives the game the keys (${played}), the page around does not scroll (${scrolled})`);
  // (Dispatched into the frame: whether the page keeps each key from the browser.)
  const cases = [['F5', 'F5', {}, false], ['Tab', 'Tab', {}, false], ['KeyR', 'r', { ctrlKey: true }, false],
                 ['KeyR', 'r', { metaKey: true }, false], ['ArrowLeft', 'ArrowLeft', { altKey: true }, false],
                 ['F1', 'F1', {}, false], ['F3', 'F3', {}, false], ['F6', 'F6', {}, false], ['Slash', '/', {}, false],
                 ['ArrowLeft', 'ArrowLeft', {}, true], ['PageDown', 'PageDown', {}, true], ['Space', ' ', {}, true],
                 ['KeyH', 'h', {}, true], ['Escape', 'Escape', {}, true]];
  const kept = await frame.evaluate((cases) => cases.map(([code, key, mods]) => {
    const down = new KeyboardEvent('keydown', { code, key, cancelable: true, bubbles: true, ...mods });
    window.dispatchEvent(down);
    return down.defaultPrevented;
  }), cases);
  const wrong = cases.filter((c, i) => kept[i] !== c[3]).map((c) => `${c[1]}${Object.keys(c[2]).join('+')}`);
  check(wrong.length === 0, `the game keeps its keys, the browser keeps F5, Tab, Ctrl and Cmd, Alt+Left, F1, F3, F6 and /${wrong.length ? ' (wrong: ' + wrong.join(', ') + ')' : ''}`);
  await host.close();
}

// A stubbed pad (the standard layout): the desktop's buttons, the d-pad's repeat after 500 ms
// then every 90 ms, the stick; then the Alt keypad by mouse types an Alt code; then, once the
// keyboard is used, the page listens for pads only in short windows and still finds one.
async function checkPadAndKeypad(page, port) {
  await page.evaluateOnNewDocument(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
    window.fakePad = { index: 0, id: 'stub', connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0], timestamp: 0 };
    window.padSeen = 0;  // when the page first read the pad connected since this was zeroed
    Object.defineProperty(Navigator.prototype, 'getGamepads', { value: () => {
      if (fakePad.connected && !padSeen) padSeen = performance.now();
      return [window.fakePad];
    }, configurable: true });
    // The page's gamepadconnected listener going on and off: [ms, on].
    window.padListening = [];
    for (const [name, on] of [['addEventListener', true], ['removeEventListener', false]]) {
      const original = window[name];
      window[name] = function (type, ...rest) {
        if (type === 'gamepadconnected') padListening.push([performance.now(), on]);
        return original.call(this, type, ...rest);
      };
    }
  });
  await page.goto(`http://127.0.0.1:${port}/?test&nopause`, { waitUntil: 'load', timeout: 30000 });
  await poll(() => page.evaluate(() => plonkTest.figures.frames > 0), 8000);
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const hold = async (button, ms) => {
    await page.evaluate((b) => { fakePad.buttons[b].pressed = true; }, button);
    await sleep(ms);
    await page.evaluate((b) => { fakePad.buttons[b].pressed = false; }, button);
    await sleep(120);
  };
  const map = [[0, 'key Up'], [1, 'key Enter'], [2, 'key Down'], [3, 'key s'], [12, 'key Up'], [13, 'key Down'],
               [5, 'key Space'], [9, 'key h']];
  for (const [button] of map) await hold(button, 80);
  const wanted = map.map((m) => m[1]).join(', ');
  const heard = await recordedKeys(page, 0, new RegExp(`^${wanted}$`));
  check(heard === wanted, `the pad's buttons give the desktop's keys (${heard})`);
  const from = keyLines(await recordingText(page)).length;
  await hold(15, 1400);  // d-pad right
  await page.evaluate(() => { fakePad.axes[0] = -0.9; });
  await sleep(300);
  await page.evaluate(() => { fakePad.axes[0] = -0.42; });  // short of leaning, past letting go: still held
  await sleep(300);
  await page.evaluate(() => { fakePad.axes[0] = 0; });
  await sleep(150);
  await recordedKeys(page, from, /key Left, key Left$/);
  const lines = keyLines(await recordingText(page)).slice(from);
  const rights = lines.filter((l) => l.what === 'key Right').map((l) => l.period * periodMs);
  const lefts = lines.filter((l) => l.what === 'key Left').map((l) => l.period * periodMs);
  const gaps = rights.slice(1).map((t, i) => t - rights[i]);
  const later = gaps.slice(1);
  const mean = later.reduce((a, b) => a + b, 0) / Math.max(1, later.length);
  check(gaps.length >= 7 && Math.abs(gaps[0] - 500) <= 60 && Math.abs(mean - 90) <= 20 &&
        lefts.length >= 2 && lefts[1] - lefts[0] >= 440,
        `a held d-pad repeats after ${gaps[0] && gaps[0].toFixed(0)} ms, then every ${mean.toFixed(0)} ms (${gaps.length + 1} presses in 1.4 s); the stick leaning left held it left (${lefts.length})`);

  // The Alt keypad, by mouse: a click on Alt holds it, the digits, a click lets it go.
  const helpSaysWhere = await page.$eval('#help', (h) => /hold Alt at the top right/i.test(h.textContent));
  const before = keyLines(await recordingText(page)).length;
  await page.click('#alt');
  const shown = await page.$eval('#keypad', (k) => !k.hidden);
  for (const digit of ['2', '5', '0']) await page.click(`#keypad button[aria-label="Keypad ${digit}"]`);
  await page.click('#alt');
  const typed = await recordedKeys(page, before, /^down Alt, key KP2, key KP5, key KP0, up Alt$/);
  const hidden = await page.$eval('#keypad', (k) => k.hidden);
  check(helpSaysWhere && shown && hidden && typed === 'down Alt, key KP2, key KP5, key KP0, up Alt',
        `the help line says where the Alt keypad is; held by a click it types an Alt code (${typed})`);
  await checkPadWindows(page);
  await page.close();
}

// The browser polls its devices while the page listens for pads: once a key was pressed, with
// no pad connected, the page listens only in short windows; a pad connected later is read
// within one window's period, and once it is gone the listening stops again.
async function checkPadWindows(page) {
  const listening = () => page.evaluate(() => { const l = padListening; return l.length > 0 && l[l.length - 1][1]; });
  await page.evaluate(() => { fakePad.connected = false; });
  await sleep(150);
  const beforeKey = await listening();
  const keyAt = await page.evaluate(() => performance.now());
  await page.keyboard.press('ShiftLeft');
  await sleep(4700);
  // The spans listened since the key: [start, end].
  const spans = await page.evaluate((from) => {
    const out = [];
    for (const [ms, on] of padListening) {
      if (on) out.push([ms, null]);
      else if (out.length) out[out.length - 1][1] = ms;
      else out.push([from, ms]);
    }
    return out.filter(([a, b]) => b === null || b >= from);
  }, keyAt);
  const windows = spans.slice(1);
  const lengths = windows.filter(([, b]) => b !== null).map(([a, b]) => b - a);
  const gaps = windows.slice(1).map(([a], i) => a - windows[i][0]);
  check(beforeKey && spans.length > 0 && spans[0][1] !== null && spans[0][1] - keyAt < 100 &&
        windows.length >= 2 && lengths.every((ms) => ms >= 200 && ms <= 400) &&
        gaps.every((ms) => ms >= 1800 && ms <= 2500),
        `with the pad gone the page listens for pads until a key, then ${windows.length} windows in 4.7 s of ${lengths.map((ms) => ms.toFixed(0)).join(', ')} ms every ${gaps.map((ms) => ms.toFixed(0)).join(', ')} ms`);

  const from = keyLines(await recordingText(page)).length;
  const plugged = await page.evaluate(() => {
    padSeen = 0;
    fakePad.connected = true;
    fakePad.buttons[0].pressed = true;
    return performance.now();
  });
  await poll(() => page.evaluate(() => padSeen > 0), 3500);
  await sleep(100);
  await page.evaluate(() => { fakePad.buttons[0].pressed = false; });
  const seenAt = await page.evaluate(() => padSeen);
  const seenAfter = seenAt - plugged;
  const heard = await recordedKeys(page, from, /^key Up$/);
  const readingListens = await listening();
  await page.evaluate(() => { fakePad.connected = false; });
  await sleep(150);
  const goneListens = await listening();
  check(seenAt > 0 && seenAfter <= 2300 && heard === 'key Up' && readingListens && !goneListens,
        `a pad connected after the key is read ${seenAt > 0 ? seenAfter.toFixed(0) + ' ms later' : 'never'} and its button gives ${heard}; once it is gone the page stops listening`);
}

// Every way loading can fail says what failed, in words, and what to try, with the browser's
// own message behind "Details"; the page stays responsive.
async function checkFailures(browser, port) {
  const wasm = /\/plonk\.[0-9a-f]{8}\.wasm$/, script = /\/plonk\.[0-9a-f]{8}\.js$/;
  const cases = [
    ['plonk.wasm missing', wasm, { status: 404, body: 'not found' }, null, /did not arrive whole.*Details.*plonk\.wasm/],
    ['plonk.wasm damaged', wasm, { status: 200, contentType: 'application/wasm', body: 'not a module' }, null,
     /cannot run the game's WebAssembly, or its file arrived damaged.*Details.*CompileError/],
    ['plonk.js missing', script, { status: 404, body: 'not found' }, null, /did not arrive whole.*Details.*plonk\.js/],
    ['plonk.js damaged', script, { status: 200, contentType: 'text/javascript', body: 'var Module = (;' }, null,
     /did not arrive whole.*Details.*plonk\.js is damaged/],
    ['no WebAssembly', null, null, () => { delete window.WebAssembly; }, /This browser cannot run WebAssembly/],
  ];
  for (const [what, file, answer, before, says] of cases) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setRequestInterception(true);
    page.on('request', (r) => (file && file.test(new URL(r.url()).pathname) ? r.respond(answer) : r.continue()));
    if (before) await page.evaluateOnNewDocument(before);
    await page.goto(`http://127.0.0.1:${port}/?test&nosw`, { waitUntil: 'load', timeout: 30000 });
    const shown = await poll(() => page.evaluate(() => {
      const f = document.getElementById('failure');
      return !f.hidden && f.textContent.replace(/\s+/g, ' ').trim();
    }), 10000, 100);
    const started = Date.now();
    const responsive = await page.evaluate(() => !!document.getElementById('reload').offsetWidth);
    check(shown && says.test(shown) && /reload|try/i.test(shown) && responsive && Date.now() - started < 2000,
          `${what}: the page says "${shown}" and stays responsive`);
    await context.close();
  }
  // The game failing while it plays (a trap of its wasm, as a wait ends) stops it visibly.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/?test&nosw`, { waitUntil: 'load', timeout: 30000 });
  await poll(() => page.evaluate(() => plonkTest.figures.frames > 0), 8000);
  await page.evaluate(() => {
    Module.plonkAfterRun = () => { throw new WebAssembly.RuntimeError('unreachable'); };
  });
  const stopped = await poll(() => page.evaluate(() => {
    const f = document.getElementById('failure');
    return !f.hidden && f.textContent.replace(/\s+/g, ' ').trim();
  }), 5000, 50);
  check(stopped && /The game stopped/.test(stopped) && /Details.*unreachable/.test(stopped),
        `a trap while the game plays: the page says "${stopped}"`);
  await context.close();
  // Out of memory while playing: said in words.
  const full = await browser.createBrowserContext();
  const fullPage = await full.newPage();
  await fullPage.goto(`http://127.0.0.1:${port}/?test&nosw`, { waitUntil: 'load', timeout: 30000 });
  await poll(() => fullPage.evaluate(() => plonkTest.figures.frames > 0), 8000);
  await fullPage.evaluate(() => Module.onAbort('std::bad_alloc'));
  const memory = await fullPage.evaluate(() => document.getElementById('failure').textContent.replace(/\s+/g, ' ').trim());
  check(/^The game ran out of memory\..*Details\s*std::bad_alloc/.test(memory), `the game out of memory: the page says "${memory}"`);
  await full.close();
  // An address without its slash on a server that does not add it: the page's files are asked
  // for one folder too high, and the page says how to open it.
  const bare = await browser.createBrowserContext();
  const barePage = await bare.newPage();
  const html = fs.readFileSync(path.join(args.site, 'index.html'), 'utf8');
  await barePage.setRequestInterception(true);
  barePage.on('request', (r) => (new URL(r.url()).pathname === '/plonk'
    ? r.respond({ status: 200, contentType: 'text/html', body: html }) : r.respond({ status: 404, body: 'not found' })));
  await barePage.goto(`http://127.0.0.1:${port}/plonk?test`, { waitUntil: 'load', timeout: 30000 });
  const told = await poll(() => barePage.evaluate(() => {
    const f = document.getElementById('failure');
    const link = f.querySelector('a');
    return !f.hidden && { text: f.textContent.replace(/\s+/g, ' ').trim(), href: link && link.getAttribute('href') };
  }), 10000, 100);
  check(told && /Open the address with a \/ at the end/.test(told.text) && told.href === '/plonk/?test',
        `an address without its slash: the page says "${told && told.text}", linking ${told && told.href}`);
  await bare.close();
}

// Updates never mix: every file but index.html and sw.js is named by its content, a first visit
// asks the site for each file once (the service worker keeps them from the browser's cache),
// and a new build reached online replaces the whole kept set, which then plays offline.
async function checkUpdates(browser) {
  const http = require('http');
  const served = path.join(work, 'updates');
  fs.cpSync(args.site, served, { recursive: true });
  const names = fs.readdirSync(served).concat(fs.readdirSync(path.join(served, 'icons')).map((n) => `icons/${n}`));
  // (The muxers' licences are texts for people, which the page never loads.)
  const unhashed = names.filter((n) => !/\.[0-9a-f]{8}\.[a-z]+$/.test(n) && n !== 'icons' && !/^LICENSE-.*\.txt$/.test(n));
  check(unhashed.sort().join(', ') === 'index.html, sw.js',
        `only index.html and sw.js (and the muxers' licences) are named without a content hash (${unhashed.join(', ')})`);
  const listed = (dir) => JSON.parse(/const build = (\{.*\});/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1]);
  const before = listed(served);
  // A counting front for the site's own server.
  const { server, port: inner } = await harness.startServer(served);
  const asked = new Map();
  const front = http.createServer((request, response) => {
    const at = new URL(request.url, 'http://x').pathname;
    asked.set(at, (asked.get(at) || 0) + 1);
    const forward = http.request({ host: '127.0.0.1', port: inner, path: request.url, method: request.method,
                                   headers: request.headers }, (answer) => {
      response.writeHead(answer.statusCode, answer.headers);
      answer.pipe(response);
    });
    forward.on('error', () => response.destroy());
    request.pipe(forward);
  });
  await new Promise((resolve) => front.listen(0, '127.0.0.1', resolve));
  const at = `http://127.0.0.1:${front.address().port}/`;
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(at + '?test', { waitUntil: 'load', timeout: 30000 });
    const kept = (store) => page.evaluate(async (name) => {
      if (!(await caches.keys()).includes(name)) return null;
      return (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname).sort();
    }, store);
    const wanted = before.files.map((f) => '/' + f.replace(/^\.\//, '')).sort();
    const whole = (store, files) => poll(async () => JSON.stringify(await kept(store)) === JSON.stringify(files), 15000, 100);
    const first = await whole(before.store, wanted);
    // (The favicon is the browser's own, asked for apart from the page, as the browser sees fit:
    // the copy has none.)
    const twice = [...asked].filter(([name, n]) => n > 1 && name !== '/sw.js' && !/^\/icon\./.test(name));
    const missed = wanted.filter((f) => !asked.has(f));
    check(first && twice.length === 0 && missed.length === 0,
          `a first visit keeps the ${wanted.length} files of the build, each asked of the site once` +
          (twice.length ? ` (twice or more: ${twice.map(([n, c]) => `${n} ${c}`).join(', ')})` : '') +
          (missed.length ? ` (never asked: ${missed.join(', ')})` : ''));

    // A new build: page.js changed (a new name), index.html and sw.js naming it.
    const oldPage = before.files.find((f) => /^page\./.test(f));
    const newPage = 'page.0a1b2c3d.js';
    fs.writeFileSync(path.join(served, newPage),
                     fs.readFileSync(path.join(served, oldPage), 'utf8') + '\nwindow.plonkNewBuild = true;\n');
    for (const file of ['index.html', 'sw.js']) {
      const text = fs.readFileSync(path.join(served, file), 'utf8').split(oldPage).join(newPage)
        .split(before.store).join('plonk-0a1b2c3d');
      fs.writeFileSync(path.join(served, file), text);
    }
    const after = listed(served);
    await page.reload({ waitUntil: 'load', timeout: 30000 });
    const newOnline = await page.evaluate(() => window.plonkNewBuild === true);
    const replaced = await poll(async () => {
      const stores = await page.evaluate(() => caches.keys());
      return stores.length === 1 && stores[0] === after.store;
    }, 15000, 100);
    const set = await kept(after.store);
    check(newOnline && replaced && JSON.stringify(set) === JSON.stringify(after.files.map((f) => '/' + f.replace(/^\.\//, '')).sort()),
          `online, a reload plays the new build, whose worker keeps its own set whole (${set ? set.length : 0} files) in place of the old one`);
    await page.setOfflineMode(true);
    let offline = false;
    try {
      await page.reload({ waitUntil: 'load', timeout: 20000 });
      offline = await poll(() => page.evaluate(() => window.plonkNewBuild === true && plonkTest.figures.frames > 0), 8000);
    } catch (e) {
      offline = false;
    } finally {
      await page.setOfflineMode(false);
    }
    check(offline, 'offline, a reload plays the new build from its kept set');
  } finally {
    await context.close();
    front.close();
    server.kill();
  }
}

// With the page's public address (make web PUBLIC_URL=...), absolute sharing tags and a 1200x630
// picture of the title screen, made by the runner.
function checkSharingTags() {
  const out = path.join(work, 'shared-site');
  const picture = path.join(work, 'share.png');
  // (Debian's python3, which has Pillow, python3-pil.)
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  execFileSync(python, [path.join(args.root, 'tools/share_picture.py'), args.replay, picture]);
  const stage = path.join(work, 'stage');
  fs.mkdirSync(stage, { recursive: true });
  // (The programs as Emscripten wrote them, from the built ones.)
  for (const f of fs.readdirSync(args.site).filter((n) => /^plonk(-clip)?\./.test(n))) {
    const text = fs.readFileSync(path.join(args.site, f));
    fs.writeFileSync(path.join(stage, f.replace(/\.[0-9a-f]{8}\./, '.')), f.endsWith('.js')
      ? Buffer.from(text.toString().replace(/"(plonk(-clip)?)\.[0-9a-f]{8}\.wasm"/, '"$1.wasm"')) : text);
  }
  const modules = path.join(args.root, 'web/node_modules');
  const icons = path.join(args.root, 'data/icons');
  const appId = fs.readdirSync(path.join(icons, '128'))[0].replace(/\.png$/, '');
  execFileSync(process.execPath, [path.join(args.root, 'web/build_site.js'), '--web', path.join(args.root, 'web'),
                                  '--stage', stage, '--modules', modules, '--icons', icons, '--app-id', appId, '--out', out,
                                  '--list', path.join(work, 'shared-files.txt'),
                                  '--public-url', 'https://example.org/games/plonk', '--share-image', picture]);
  const html = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
  const meta = (attr, name) => (new RegExp(`<meta ${attr}="${name}" content="([^"]*)">`).exec(html) || [])[1];
  const image = meta('property', 'og:image') || '';
  const file = path.join(out, image.replace('https://example.org/games/plonk/', ''));
  const png = fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(24);
  check(meta('property', 'og:url') === 'https://example.org/games/plonk/' &&
        /^https:\/\/example\.org\/games\/plonk\/share\.[0-9a-f]{8}\.png$/.test(image) &&
        meta('name', 'twitter:card') === 'summary_large_image' &&
        png.readUInt32BE(16) === 1200 && png.readUInt32BE(20) === 630,
        `with PUBLIC_URL: og:url ${meta('property', 'og:url')}, og:image ${image} (${png.readUInt32BE(16)}x${png.readUInt32BE(20)}), twitter:card ${meta('name', 'twitter:card')}`);
  let refused = '';
  try {
    execFileSync(process.execPath, [path.join(args.root, 'web/build_site.js'), '--web', path.join(args.root, 'web'),
                                    '--stage', stage, '--modules', modules, '--icons', icons, '--app-id', appId, '--out', out,
                                    '--list', path.join(work, 'shared-files.txt'), '--public-url', 'example.org/plonk',
                                    '--share-image', picture], { stdio: 'pipe' });
  } catch (e) {
    refused = `${e.status}: ${String(e.stderr).trim()}`;
  }
  check(/^2: build_site: PUBLIC_URL is no address: example\.org\/plonk/.test(refused),
        `a PUBLIC_URL that is no address is refused (${refused})`);
}

// serve.js sends a folder without its slash to the folder, and make web-serve takes a port.
async function checkServing(port) {
  const http = require('http');
  const get = (at) => new Promise((resolve) => {
    http.get(at, (r) => { r.resume(); resolve({ status: r.statusCode, location: r.headers.location }); })
      .on('error', () => resolve({ status: 0 }));
  });
  const folder = await get(`http://127.0.0.1:${port}/icons?x=1`);
  check(folder.status === 301 && folder.location === '/icons/?x=1', `serve.js answers /icons with ${folder.status} to ${folder.location}`);
  const make = spawn('make', ['-C', path.join(__dirname, '../..'), '--no-print-directory', 'web-serve', 'PORT=0'],
                     { stdio: ['ignore', 'pipe', 'ignore'], detached: true });
  let out = '';
  make.stdout.on('data', (d) => { out += d; });
  const served = await poll(() => /on http:\/\/127\.0\.0\.1:(\d+)\//.exec(out), 10000, 100);
  const page = served ? await get(`http://127.0.0.1:${served[1]}/`) : { status: 0 };
  try { process.kill(-make.pid); } catch (e) { /* gone */ }
  check(page.status === 200, `make web-serve PORT=0 serves the page (${served ? 'port ' + served[1] : 'did not start'})`);
}

// Autoplay for seconds: the waits' lateness and drift, the page's CPU, the sound's latency.
async function measure(page, browser, seconds) {
  // Every process of the browser (its descendants): user + system time, in seconds.
  const cpuOf = () => {
    const stats = new Map();
    for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
      try {
        const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
        stats.set(Number(pid), { parent: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
      } catch (e) { /* gone */ }
    }
    const mine = new Set([browser.process().pid]);
    for (let grew = true; grew;) {
      grew = false;
      for (const [pid, st] of stats) {
        if (!mine.has(pid) && mine.has(st.parent)) { mine.add(pid); grew = true; }
      }
    }
    let ticks = 0;
    for (const pid of mine) ticks += stats.has(pid) ? stats.get(pid).ticks : 0;
    return ticks / 100;
  };
  const metrics = async () => {
    const m = await page.metrics();
    return m.TaskDuration;
  };
  const start = { wall: Date.now(), cpu: cpuOf(), task: await metrics(),
                  waits: await page.evaluate(() => plonkTest.waits()),
                  audio: await page.evaluate(() => ({ ...plonkTest.figures, tapped: null })) };
  await sleep(seconds * 1000);
  const end = { wall: Date.now(), cpu: cpuOf(), task: await metrics(),
                waits: await page.evaluate(() => plonkTest.waits()),
                audio: await page.evaluate(() => ({ ...plonkTest.figures, tapped: null,
                                                    base: plonkTest.audioLatency() })) };
  const wall = (end.wall - start.wall) / 1000;
  return { seconds: wall, waits: end.waits, startWaits: start.waits, startAudio: start.audio,
           browserCpu: (end.cpu - start.cpu) / wall, mainThread: (end.task - start.task) / wall,
           audio: end.audio };
}

function printFigures(f) {
  const site = args.site;
  // (The built files carry a content hash in their names: plonk.wasm is plonk.HASH.wasm.)
  const built = (name) => {
    const ext = path.extname(name), base = name.slice(0, -ext.length);
    return fs.readdirSync(site).find((n) => n === name || new RegExp(`^${base}\\.[0-9a-f]{8}\\${ext}$`).test(n)) || name;
  };
  const size = (name) => fs.statSync(path.join(site, built(name))).size;
  const gz = (name) => zlib.gzipSync(fs.readFileSync(path.join(site, built(name))), { level: 9 }).length;
  const files = ['plonk.wasm', 'plonk.js', 'index.html', 'page.js', 'picture.js', 'sound.js',
                 'touch.js', 'pad.js', 'sw.js', 'manifest.webmanifest'];
  console.log('figures:');
  for (const name of files) console.log(`  ${name}: ${size(name)} bytes, ${gz(name)} gzip`);
  console.log(`  wasm + js: ${gz('plonk.wasm') + gz('plonk.js')} bytes gzip`);
  const first = files.filter((n) => n !== 'sw.js' && n !== 'manifest.webmanifest');
  console.log(`  what a first visit loads (${first.join(', ')}): ${first.reduce((n, f) => n + gz(f), 0)} bytes gzip`);
  console.log(`  first frame ${f.firstFrameMs.toFixed(1)} ms after navigation start`);
  const w = f.waits;
  console.log(`  waits over ${f.seconds.toFixed(1)} s of the game (${w.count} timed): lateness p50 ${w.p50} ms, p90 ${w.p90} ms, p99 ${w.p99} ms, p99.9 ${w.p999} ms, max ${w.max.toFixed(2)} ms`);
  console.log(`  drift: the last wait (period ${w.lastPeriod}) ended ${w.lastLateMs.toFixed(2)} ms after its instant; the first measured one ${f.startWaits.lastLateMs.toFixed(2)} ms`);
  console.log(`  CPU in autoplay: all browser processes ${(100 * f.browserCpu).toFixed(1)}% of a core, the page's main thread ${(100 * f.mainThread).toFixed(1)}%`);
  const a = f.audio, a0 = f.startAudio;
  const pictureLag = (a.pictureLagMs - a0.pictureLagMs) / (a.frames - a0.frames);
  console.log(`  sound: ${a.audio} at ${a.sampleRate} Hz; behind the game's clock ${JSON.stringify(a.base)}`);
  console.log(`  picture: ${a.frames - a0.frames} frames drawn, each ${pictureLag.toFixed(1)} ms after the game finished it (on average), then shown at the next display frame`);
}

harness.finish('web_test', main, work);
