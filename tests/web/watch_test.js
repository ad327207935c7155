// Watching recordings in the page, in headless Chromium, against the runner: a link made from a
// committed recording opens and plays; after each seek (the bar, the keys, the buttons; forwards,
// backwards, across stages) the canvas is the runner's shot at the period the position line
// names; bad links and files are each shown as a message in the page; "Share link" of a game
// just played, and of a recording taken over, opens to the same game.
//   node watch_test.js --site DIR --root SOURCE_DIR --replay PLONK_REPLAY --chromium CHROMIUM
//                      [--figures 1]
// With --figures it prints the link lengths and seek times for the README, and what the page
// holds for a three-hour recording of keys as a player presses them (about 2 MB).
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { readIndexedPng } = require('./png.js');
const harness = require('./harness.js');
const { check, sleep, poll, tones } = harness;
const link = require('../../web/share_link.js');

const args = harness.parseArgs('watch_test', ['site', 'root', 'replay', 'chromium']);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-watch-'));
const periodsPerSecond = 1193182 / 2048;

// ---- The runner ----
// The palette as canvas colours -> the first index of each (shots are compared through it).
let palette = null;
let runs = 0;
// The runner's picture at period of a script's game: its key lines up to period, a shot there.
function runnerShot(text, period) {
  const lines = text.split('\n').filter((l) => {
    const m = /^\s*(\d+)\s+(key|down|up|alt)\s/.exec(l);
    return /^\s*clock\s/.test(l) || (m && Number(m[1]) <= period);
  });
  lines.push(`${period} shot moment`, `${period} stop`);
  const dir = path.join(work, `run${++runs}`);
  fs.writeFileSync(dir + '.txt', lines.join('\n') + '\n');
  const out = execFileSync(args.replay, [dir + '.txt', dir], { encoding: 'utf8' }).trim().split('\n').pop();
  const shot = readIndexedPng(fs.readFileSync(path.join(dir, 'moment.png')));
  if (!palette) palette = harness.firstIndices(shot);
  return { out, indices: harness.canonical(shot, palette) };
}

// The runner's tones (queued, start, length, frequency) that start before period.
function runnerTones(text, period) {
  const dir = path.join(work, `run${++runs}`);
  const lines = text.split('\n').filter((l) => {
    const m = /^\s*(\d+)\s+(\w+)/.exec(l);
    return !m || (Number(m[1]) <= period && /^(key|down|up|alt)$/.test(m[2]));
  });
  fs.writeFileSync(dir + '.txt', lines.join('\n') + `\n${period} stop\n`);
  execFileSync(args.replay, [dir + '.txt', dir]);
  return fs.readFileSync(path.join(dir, 'tones.txt'), 'utf8').trim().split('\n').map((l) => l.split(' ').map(Number))
    .filter((t) => t[1] < period);
}

// ---- The page ----
// The canvas as palette indices (255 for a colour outside the palette), the game's latest
// picture drawn first. With before set, it is run in the page first, in the same go.
const canvasIndices = (page, before = null) =>
  harness.canvasIndices(page, palette, (before ? before + ';' : '') + 'plonkTest.draw()');
function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++n;
  return n;
}
const view = (page) => page.evaluate(() => plonkWatch.view());
const notice = (page) => page.$eval('#notice', (n) => (n.hidden ? '' : n.textContent));
// Settled: the watch paused (or at its end) and not seeking, the line drawn for its period.
async function settled(page) {
  return poll(async () => {
    const v = await view(page);
    return v && !v.seeking && (v.paused || v.atEnd || v.ended) ? v : null;
  }, 20000);
}
async function key(page, code, name) {
  await page.evaluate((code, name) => {
    plonkWatch.postKey(1, code, name, 0);
    plonkWatch.postKey(0, code, name, 0);
  }, code, name);
}
async function seekBar(page, period) {
  await page.$eval('#seek', (s, p) => {
    s.value = String(p);
    s.dispatchEvent(new Event('input'));
    s.dispatchEvent(new Event('change'));
  }, period);
}

let browser = null, base = '';
const errors = [];
async function newPage(address) {
  const page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  if (address !== undefined) await page.goto(base + address, { waitUntil: 'load', timeout: 30000 });
  return page;
}
const linkTo = async (text) => '?test#r=' + await link.encode(text);
async function watching(page) {
  return poll(async () => {
    const v = await view(page);
    return v && v.watching && v.line ? v : null;
  }, 15000);
}
// Whether action made the page load again (within ms): a mark left in the old page is gone.
async function reloads(page, action, ms) {
  await page.evaluate(() => { window.plonkOldPage = true; });
  await action();
  return poll(() => page.evaluate(() => !window.plonkOldPage && document.readyState === 'complete')
    .catch(() => false), ms, 100);
}
// A file given to the page's "Open recording" (puppeteer sets the input's file); the page
// loads again with it when it plays.
async function openFile(page, name, bytes, ms = 15000) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  return reloads(page, async () => (await page.$('#open-file')).uploadFile(file), ms);
}
// The same through a drop of the file on the page.
async function dropFile(page, name, text) {
  return reloads(page, () => page.evaluate((name, text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], name, { type: 'text/plain' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, name, text), 15000);
}

// Three hours of play, recorded: served, lost and begun again, over and over.
function hoursRecording() {
  const lines = ['# A session of plonk, recorded in the browser; replay it with plonk-replay.',
                 'clock 10:00:00.00', '700 key Space'];
  for (let p = 2000; p < 6300000; p += 10000) lines.push(`${p} key Down`, `${p + 3000} key Space`, `${p + 5000} key Left`);
  lines.push('6300000 stop');
  return lines.join('\n') + '\n';
}

async function main() {
  const read = (name) => fs.readFileSync(path.join(args.root, name), 'utf8');
  const demo = read('docs/demo.txt');
  runnerShot(demo, 0);  // the palette

  const { server, port } = await harness.startServer(args.site);
  base = `http://127.0.0.1:${port}/`;
  browser = await harness.launchChromium(args.chromium, {
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')), protocolTimeout: 120000,
    viewport: { width: 960, height: 820, hasTouch: false },
  });
  await browser.defaultBrowserContext().overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  try {
    await linkAndSeeks(demo);
    await badLinks();
    await badFiles();
    await shareAndTakeOver(demo);
    await finishedGame();
    if (args.figures) await figures();
    check(errors.length === 0, `no console error${errors.length ? ': ' + errors.join(' | ') : ''}`);
  } finally {
    await browser.close();
    server.kill();
  }
}

// A committed recording's link: it plays from its start; paused, every seek shows the runner's
// picture at the period named.
async function linkAndSeeks(demo) {
  const page = await newPage(await linkTo(demo));
  const first = await watching(page);
  await sleep(500);
  const later = await view(page);
  check(first && later && later.period > first.period && /^replay 00:0\d\.\d \/ \d+:\d\d\.\d  x1$/.test(later.line),
        `a link of docs/demo.txt plays from its start (${first && first.period} then ${later && later.period}: "${later && later.line}")`);

  // The sound follows the watch: the sound's tap (its first 5 s) holds the game's first
  // tones, the title's two before Space, as the runner has them.
  const tap = await poll(() => page.evaluate(() => {
    const t = plonkTest.figures.tapped;
    return t ? { rate: plonkTest.figures.sampleRate, data: Array.from(t) } : null;
  }), 15000, 200);
  const heard = tap ? tones(tap.data, tap.rate) : [];
  const want = runnerTones(demo, 1000).map((t) => t[3]);
  check(want.length === 2 && want.every((f, i) => heard[i] && Math.abs(heard[i] - f) <= f * 0.02),
        `watching at x1 plays the first tones, ${want.join(', ')} Hz (heard ${heard.slice(0, 3).join(', ')}...)`);

  // A tap in the middle of the picture is Space: it pauses.
  const box = await (await page.$('#view')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  let v = await settled(page);
  const paused = v && runnerShot(demo, v.period);
  const shown = await canvasIndices(page);
  check(v && v.line.endsWith('  paused') && differing(shown, paused.indices) === 0,
        `a tap on the picture pauses: "${v && v.line}", the runner's picture at ${v && v.period} (${paused && differing(shown, paused.indices)} pixels differ)`);

  // Each step: what it does, and the period it must land on from the one before (a number, or
  // a test of the period).
  const steps = [
    ['the bar to 40000', (p) => seekBar(p, 40000), () => 40000],
    ['Right, 5 s on', (p) => key(p, 'ArrowRight', 'ArrowRight'), (at) => at + Math.round(5 * periodsPerSecond)],
    ['PageDown, 60 s on (a later stage)', (p) => key(p, 'PageDown', 'PageDown'), (at) => at + Math.round(60 * periodsPerSecond)],
    ['the bar back to 12345', (p) => seekBar(p, 12345), () => 12345],
    ['., one frame on', (p) => key(p, 'Period', '.'), (at) => (p) => p > at && p - at <= 12],
    ['the button +60', (p) => p.click('#watch-controls button[data-key="PageDown"]'), (at) => at + Math.round(60 * periodsPerSecond)],
    ['Left, 5 s back', (p) => key(p, 'ArrowLeft', 'ArrowLeft'), (at) => at - Math.round(5 * periodsPerSecond)],
    ['PageUp, 60 s back (an earlier stage)', (p) => key(p, 'PageUp', 'PageUp'), (at) => at - Math.round(60 * periodsPerSecond)],
    ['the bar to 150000, near the champion', (p) => seekBar(p, 150000), () => 150000],
    ['Home, the start', (p) => key(p, 'Home', 'Home'), () => 0],
  ];
  let at = v ? v.period : 0;
  for (const [what, act, expect] of steps) {
    await act(page);
    const want = expect(at);
    v = await poll(async () => {
      const w = await settled(page);
      return w && (typeof want === 'function' ? want(w.period) : w.period === want) ? w : null;
    }, 20000);
    const got = v || await view(page);
    const runner = runnerShot(demo, got.period);
    const canvas = await canvasIndices(page);
    const named = got.line.split(' ')[1];
    const minutes = Math.floor(got.period / periodsPerSecond / 60);
    check(v && differing(canvas, runner.indices) === 0 && named.startsWith(String(minutes).padStart(2, '0') + ':'),
          `${what}: at ${got.period} ("${got.line}"), the runner's picture there (${differing(canvas, runner.indices)} pixels differ)`);
    at = got.period;
  }

  // The speed steps, and Space going on from the end (the game's end: the champion screen).
  const speeds = [['Equal', '+', 'x2'], ['Equal', '=', 'x4'], ['Minus', '-', 'x2'], ['Minus', '-', 'x1'],
                  ['Minus', '-', 'x1/2'], ['Minus', '-', 'x1/4'], ['Minus', '-', 'x1/4']];
  const lines = [];
  for (const [code, name, want] of speeds) {
    await key(page, code, name);
    const line = await poll(async () => {
      const l = (await view(page)).line.split('  ')[1];
      return l === want ? l : null;
    }, 2000) || (await view(page)).line.split('  ')[1];
    lines.push(line);
  }
  check(lines.join(' ') === speeds.map((s) => s[2]).join(' '), `+, = and - step the speed: ${lines.join(' ')}`);
  await key(page, 'End', 'End');
  v = await poll(async () => {
    const w = await view(page);
    return w && (w.atEnd || w.ended) && !w.seeking ? w : null;
  }, 20000);
  check(v && v.ended && v.line.endsWith('  end'), `End: the game ends on its own before the script does, "${v && v.line}"`);

  // Escape: the watch is over and the page's own game begins, its address without the link.
  await key(page, 'Escape', 'Escape');
  const over = await poll(() => page.evaluate(() => !plonkWatch.view().watching &&
                                                   document.getElementById('watch').hidden && location.hash === ''), 5000);
  const played = over && await poll(() => page.evaluate(() => plonkTest.waits().count > 2), 8000);
  check(over && played, 'Escape stops watching: the bar goes, the address loses its link, and the page\'s own game runs');
  await page.close();
}

// Links that do not play: each says so in the page, and the page's own game runs.
async function badLinks() {
  const good = await link.encode(fs.readFileSync(path.join(args.root, 'tests/scripts/replay_title.txt'), 'utf8'));
  const cases = [
    ['cut short', good.slice(0, Math.floor(good.length / 2)), /does not play: the link is (damaged or )?cut short/],
    ['damaged', good.slice(0, 30) + (good[30] === 'x' ? 'y' : 'x') + good.slice(31), /does not play: the link is damaged/],
    ['with a letter outside base64url', good.slice(0, 5) + '*' + good.slice(6), /does not play: the link is damaged: "\*"/],
    ['of text that is no script', await link.encode('hello\n'), /the link does not play: script line 1: /],
    ['of a script with an error', await link.encode('1 key Space\n2 jump\n'), /the link does not play: script line 2: /],
    ['of nothing', await link.encode(''), /the link does not play: .*empty/],
    // 9 MB of text in some 9,000 letters: refused as it unpacks, past 8 MB.
    ['that unpacks to more than a recording can', await link.encode('1 key Space\n'.repeat(800000)),
     /does not play: this link holds more than a recording can/],
  ];
  for (const [what, data, want] of cases) {
    const page = await newPage(`?test#r=${data}`);
    const said = await poll(() => notice(page), 10000);
    const v = await view(page);
    const game = await poll(async () => (await canvasIndices(page)).some((i) => i !== 0), 5000);
    check(want.test(said) && !(v && v.watching) && game, `a link ${what}: "${said}", and the game runs`);
    await page.close();
  }
}

// Files opened that do not play: each says so and the game in progress goes on; a recording
// cut short by a crash, and one of three hours, play.
async function badFiles() {
  const page = await newPage('?test');
  await poll(async () => (await canvasIndices(page)).some((i) => i !== 0), 8000);
  const png = fs.readFileSync(path.join(args.root, 'data/icons/128', fs.readdirSync(path.join(args.root, 'data/icons/128'))[0]));
  const cases = [
    ['a picture', 'icon.png', png, /^icon\.png is not a recording: it is not a text file\.$/],
    ['a script with an error', 'bad.txt', Buffer.from('# mine\n100 key Space\n90 key Left\n'), /^bad\.txt does not play: script line 3: /],
    ['an empty file', 'empty.txt', Buffer.alloc(0), /^empty\.txt does not play: .*empty/],
  ];
  for (const [what, name, bytes, want] of cases) {
    const reloaded = await openFile(page, name, bytes, 1500);
    const said = await poll(() => notice(page), 5000);
    check(!reloaded && want.test(said), `${what} opened: "${said}", the game goes on`);
  }

  // Cut short by a crash: no stop and no end line, the last line half written.
  const whole = fs.readFileSync(path.join(args.root, 'tests/scripts/replay_exit.txt'), 'utf8');
  const crashed = '# A session of plonk, recorded with --record; replay it with plonk-replay.\nclock 09:00:00.00\n' +
                  whole.split('\n').filter((l) => / key /.test(l) && !/ x$/.test(l)).join('\n') + '\n3450 ke';
  const reloaded = await dropFile(page, 'crashed.txt', crashed);
  let v = await watching(page);
  await key(page, 'End', 'End');
  v = await poll(async () => {
    const w = await view(page);
    return w && w.atEnd && !w.seeking ? w : null;
  }, 10000);
  const runner = v && runnerShot(crashed.slice(0, crashed.lastIndexOf('\n') + 1), v.period);
  check(reloaded && v && v.period === 3000 && / end  recording ends early$|recording ends early/.test(v.line) &&
        differing(await canvasIndices(page), runner.indices) === 0,
        `a recording cut short, dropped on the page, plays to its last whole line: "${v && v.line}"`);

  // Three hours: the end is reached at once and shows the runner's picture.
  const hours = hoursRecording();
  const reopened = await openFile(page, 'hours.txt', Buffer.from(hours));
  v = await watching(page);
  const took = await page.evaluate(() => {
    const t = performance.now();
    plonkWatch.postKey(1, 'End', 'End', 0);
    return performance.now() - t;
  });
  v = await settled(page);
  const end = v && runnerShot(hours, v.period);
  const [, shownAt, , lastAt] = v ? v.line.split(' ') : [];
  check(reopened && v && v.period === 6300000 && shownAt === lastAt && lastAt.startsWith('180:') &&
        differing(await canvasIndices(page), end.indices) === 0,
        `a recording of three hours opens; End reaches its last period in ${took.toFixed(0)} ms: "${v && v.line}"`);
  figuresSeen.hoursSeekMs = took;
  // A game of irregular keys, as played (its link far longer than chat programs keep): the page
  // says so, makes no link and offers the file instead.
  const played = ['# A session of plonk, recorded in the browser; replay it with plonk-replay.',
                  'clock 10:00:00.00', '700 key Space'];
  let seed = 12345;
  const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  for (let p = 1000, i = 0; i < 30000; ++i) {
    p += 1 + next(300);
    played.push(`${p} key ${['Left', 'Right', 'Up', 'Down', 'Space'][next(5)]}`);
  }
  await openFile(page, 'played.txt', Buffer.from(played.join('\n') + '\n'));
  await watching(page);
  await page.click('#share');
  const refused = await poll(async () => {
    const said = await notice(page);
    return /too long for a link/.test(said) && said;
  }, 10000);
  const offered = await page.evaluate(() => ({ box: document.getElementById('share-link').hidden,
                                               button: !!document.getElementById('notice-download') }));
  check(refused && /\(\d+ characters, more than 32,000/.test(refused) && offered.box && offered.button,
        `"Share link" of a long game of irregular keys: "${refused}", with a "Download recording" button and no link`);
  await page.close();
}
const figuresSeen = {};

// "Share link" of a game just played opens to the same game; so does one of a recording taken
// over, which holds the watched keys up to the take-over and the live keys after.
async function shareAndTakeOver(demo) {
  const page = await newPage('?test');
  await poll(async () => (await canvasIndices(page)).some((i) => i !== 0), 8000);
  await page.keyboard.press('Space');
  await sleep(1500);
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press('ArrowRight');
    await sleep(120);
  }
  await sleep(400);
  const shared = await share(page);
  const text = await link.decode(link.dataOf(new URL(shared.link).hash));
  const stop = /^(\d+) stop$/.exec(text.trimEnd().split('\n').pop());
  figuresSeen.recordingHeader = text.slice(0, text.indexOf('\nclock ') + 19);
  check(stop && / key Right\n.* key Right\n.* key Right\n/s.test(text) && shared.said.startsWith('Link copied') &&
        shared.clipboard === shared.link,
        `"Share link" of a game in play copies a link of ${shared.link.length} characters (${shared.said.split(':')[0]})`);
  const watcher = await newPage(new URL(shared.link).search + new URL(shared.link).hash);
  let v = await watching(watcher);
  check(v && v.period < 1000, `the link opens at the start of the game (${v && v.line})`);
  await key(watcher, 'End', 'End');
  v = await poll(async () => {
    const w = await view(watcher);
    return w && w.atEnd && !w.seeking ? w : null;
  }, 10000);
  const atEnd = await canvasIndices(watcher);
  check(v && stop && v.period === Number(stop[1]) && differing(atEnd, shared.canvas) === 0,
        `...and plays to the same game: at its end (${v && v.period}) the picture the player saw (${differing(atEnd, shared.canvas)} pixels differ)`);
  await page.close();

  // Take over a watched recording mid-game, play a little, share: the link replays to the
  // picture on the page.
  const mine = await newPage(await linkTo(demo));
  await watching(mine);
  await key(mine, 'Space', ' ');
  await seekBar(mine, 30000);
  await poll(async () => {
    const w = await settled(mine);
    return w && w.period === 30000 ? w : null;
  }, 10000);
  await key(mine, 'KeyT', 't');
  const live = await poll(async () => (await view(mine)).takenOver, 5000);
  await sleep(300);
  await mine.keyboard.press('ArrowLeft');
  await sleep(300);
  await mine.keyboard.press('ArrowUp');
  await sleep(600);
  const taken = await share(mine);
  const takenText = await link.decode(link.dataOf(new URL(taken.link).hash));
  const takenStop = /^(\d+) stop$/.exec(takenText.trimEnd().split('\n').pop());
  // (An alt line is the same as Alt held over its digits on the keypad.)
  const keyLines = (t, upTo) => t.split('\n').filter((l) => /^\d+ (key|down|up|alt) /.test(l) && Number(l.split(' ')[0]) <= upTo)
    .flatMap((l) => {
      const [p, what, name] = l.replace(/\s+#.*/, '').split(' ');
      if (what !== 'alt') return [l];
      return [`${p} down Alt`, ...[...name].map((d) => `${p} key KP${d}`), `${p} up Alt`];
    });
  const watched = keyLines(demo, 30000);
  const prefix = keyLines(takenText, 30000);
  const after = takenText.split('\n').filter((l) => /^\d+ (key|down|up|alt) /.test(l) && Number(l.split(' ')[0]) > 30000);
  const replayed = takenStop && runnerShot(takenText, Number(takenStop[1]));
  check(live && takenStop && JSON.stringify(prefix) === JSON.stringify(watched) &&
        after.map((l) => l.split(' ').slice(1).join(' ')).join(', ') === 'key Left, key Up' &&
        replayed && differing(replayed.indices, taken.canvas) === 0 &&
        /clock 12:00:00\.00/.test(takenText),
        `T takes over at 30000: the link holds the watched keys, then ${after.length} live ones, and replays to the page's picture (${replayed && differing(replayed.indices, taken.canvas)} pixels differ)`);
  await mine.close();
  await watcher.close();
}
// A game played in the page to its end (Escape, then a key) and shared: watched from the link,
// End shows the runner's shot at the period before the end, at the total; 5 s back the runner's
// shot there, and a minute on from there the end again.
async function finishedGame() {
  const page = await newPage('?test');
  await poll(async () => (await canvasIndices(page)).some((i) => i !== 0), 8000);
  await page.keyboard.press('Space');
  await sleep(6500);
  // "Press a key to exit" in white on row 23; a scene that drops keys may eat an Escape.
  const exitShown = async () => {
    const c = await canvasIndices(page);
    let white = 0;
    for (let y = 176; y <= 183; ++y) for (let x = 8; x <= 159; ++x) white += c[y * 320 + x] === 15 ? 1 : 0;
    return white >= 60;
  };
  let exit = false;
  for (let i = 0; i < 5 && !exit; ++i) {
    await page.keyboard.press('Escape');
    exit = await poll(exitShown, 6000);
  }
  await sleep(300);
  await page.keyboard.press('KeyX');
  const endPanel = await poll(() => page.$eval('#end-panel', (p) => !p.hidden).catch(() => false), 8000);
  const shared = await share(page);
  const text = await link.decode(link.dataOf(new URL(shared.link).hash));
  const ended = /^# ended at (\d+)$/.exec(text.trimEnd().split('\n').pop());
  check(exit && endPanel && ended, `a game played to its end (Escape, then x) and shared: "${text.trimEnd().split('\n').pop()}"`);
  await page.close();
  if (!ended) return;
  const end = Number(ended[1]);
  const watcher = await newPage(new URL(shared.link).search + new URL(shared.link).hash);
  await watching(watcher);
  await key(watcher, 'Space', ' ');
  const moves = [
    ['End', () => key(watcher, 'End', 'End'), end, end - 1],
    ['5 s back', () => key(watcher, 'ArrowLeft', 'ArrowLeft'), end - Math.round(5 * periodsPerSecond)],
    ['a minute on, to the end', () => key(watcher, 'PageDown', 'PageDown'), end, end - 1],
    ['the bar\'s end', async () => { await key(watcher, 'Home', 'Home'); await settled(watcher); await seekBar(watcher, end); }, end, end - 1],
  ];
  for (const [what, act, period, shot = period] of moves) {
    await act();
    const v = await poll(async () => {
      const w = await settled(watcher);
      return w && w.period === period ? w : null;
    }, 20000);
    const runner = runnerShot(text, shot);
    const canvas = await canvasIndices(watcher);
    const [, shownAt, , total] = v ? v.line.split(' ') : [];
    const atEnd = period === end;
    check(v && differing(canvas, runner.indices) === 0 && v.last === end &&
          (atEnd ? v.ended && shownAt === total && v.line.endsWith('  end') : v.line.endsWith('  paused')),
          `a finished game's recording, ${what}: "${v && v.line}", the runner's shot at ${shot} (${differing(canvas, runner.indices)} pixels differ)`);
  }
  await watcher.close();
}

// Clicks "Share link" with the picture of that moment read in the same go; the link, the
// clipboard and what the page said.
async function share(page) {
  await page.bringToFront();
  const canvas = await canvasIndices(page, 'document.getElementById("share").click()');
  const shared = await poll(() => page.$eval('#share-link', (b) => (b.hidden ? '' : b.value)), 5000);
  return { canvas, link: shared, said: await notice(page),
           clipboard: await page.evaluate(() => navigator.clipboard.readText().catch(() => '')) };
}

// The link lengths and the seek times, for the README.
async function figures() {
  console.log('figures:');
  const files = [...fs.readdirSync(path.join(args.root, 'tests/scripts')).map((n) => `tests/scripts/${n}`), 'docs/demo.txt'];
  for (const name of files) {
    const text = fs.readFileSync(path.join(args.root, name), 'utf8');
    console.log(`  ${name}: ${text.length} bytes, link fragment #r= + ${(await link.encode(text)).length} characters`);
  }
  // A whole game in autoplay as the page records it: the header, Space, the code, the end.
  const header = figuresSeen.recordingHeader;
  const autoplay = `${header}700 key Space\n3700 alt 250\n# ended at 158400\n`;
  console.log(`  a whole game in autoplay, recorded (${autoplay.length} bytes): #r= + ${(await link.encode(autoplay)).length} characters`);
  const hours = hoursRecording();
  console.log(`  three hours of play (${hours.split('\n').length} lines, ${hours.length} bytes): #r= + ${(await link.encode(hours)).length} characters`);
  console.log(`  End of the three hours: ${figuresSeen.hoursSeekMs.toFixed(0)} ms`);
  await pageMemory();
}

// Three hours of keys, as bench_watch's seven but sparser: Shift down and up every 120 periods
// (about 10 key lines a second), the stage begun again every 12000 periods so that the game
// never ends.
function playedHours() {
  const end = Math.round(3 * 3600 * periodsPerSecond);
  const lines = ['# A session of plonk, recorded with --record.', 'clock 09:00:00.00', '1 key Space',
                 '3000 alt 250', '3000 alt 250'];
  for (let p = 3120; p < end - 3; p += 120) {
    if (p % 12000 < 120) lines.push(`${p} key Backspace`, `${p} key Backspace`);
    lines.push(`${p} down Shift`, `${p + 3} up Shift`);
  }
  lines.push(`${end} stop`);
  return lines.join('\n') + '\n';
}
// What the page holds (bytes): its JavaScript heap after a collection, and its buffers outside
// it (the game's memory, which never gives back what it grew to, and the recording's bytes).
async function pageHeld(page) {
  const cdp = await page.target().createCDPSession();
  await cdp.send('HeapProfiler.collectGarbage');
  const usage = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  const wasm = await page.evaluate(() => Module.HEAPU8.length);
  return { js: usage.usedSize, buffers: usage.backingStorageSize || 0, wasm };
}
async function pageMemory() {
  const text = playedHours();
  const page = await newPage('?test');
  await poll(async () => (await canvasIndices(page)).some((i) => i !== 0), 8000);
  await sleep(1000);
  const before = await pageHeld(page);
  const opened = await openFile(page, 'hours.txt', Buffer.from(text), 60000);
  const loaded = () => page.evaluate(() => typeof plonkWatch !== 'undefined' && plonkWatch.view()).catch(() => null);
  await poll(async () => { const w = await loaded(); return w && w.watching && w.line; }, 60000);
  await key(page, 'End', 'End');
  const v = await poll(async () => {
    const w = await loaded();
    return w && w.atEnd && !w.seeking ? w : null;
  }, 60000);
  const after = await pageHeld(page);
  const mb = (n) => (n / 1e6).toFixed(1);
  const all = (h) => h.js + h.buffers;
  console.log(`  the page with three hours of keys (${mb(text.length)} MB, ${opened && v ? 'watched to its end' : 'NOT watched to its end'}): ` +
              `JavaScript heap and buffers ${mb(all(before))} MB playing, ${mb(all(after))} MB at the end: ` +
              `${((all(after) - all(before)) / text.length).toFixed(2)}x the file more (the game's memory ${mb(before.wasm)} then ${mb(after.wasm)} MB)`);
  await page.close();
}

harness.finish('watch_test', main, work);
