// The page in players' hands, in headless Chromium: every control from the keyboard (each takes
// its own keys, the game only those of the picture), the focus ring, what the live region and
// the title say (the stage, paused, watching, the end); a frame that waits for a click while
// the page around keeps its typing; the settings panel (it holds the game, scrolls, closes
// with Escape, fingers' sizes); the watch row whole at three sizes; phones upright and
// sideways (the help line, the picture at its largest beside the buttons, a held side's
// repeat), with screenshots of both in the output folder.
//   node access_test.js --site DIR --root DIR --chromium CHROMIUM [--out DIR]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require('./harness.js');
const link = require('../../web/share_link.js');
const { check, sleep, poll } = harness;

const args = harness.parseArgs('access_test', ['site', 'root', 'chromium']);
const out = args.out || path.join(args.root, 'build', 'web-test');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-access-'));
const periodMs = 2048 / 1193182 * 1000;

const keyLines = (text) => text.split('\n').filter((l) => /^\d+ (key|down|up) /.test(l));
const recording = (p) => p.evaluate(() => new TextDecoder().decode(plonkPage.recording()));
const liveText = (p) => p.$eval('#live', (l) => l.textContent);
async function liveSays(p, want, ms = 3000) {
  let got = '';
  await poll(async () => want.test(got = await liveText(p)), ms, 30);
  return got;
}
// The focused element: its id (or name) and whether its focus ring shows, at least 2 px wide
// with 3:1 against the page's black.
const focused = (p) => p.evaluate(() => {
  const a = document.activeElement;
  const s = getComputedStyle(a);
  const [r, g, b] = (s.outlineColor.match(/\d+/g) || [0, 0, 0]).map(Number);
  const lin = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  const contrast = (0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) + 0.05) / 0.05;
  return { id: a.id || a.getAttribute('aria-label') || a.tagName,
           ring: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2 && contrast >= 3 };
});
async function ready(p, url) {
  await p.goto(url, { waitUntil: 'load', timeout: 30000 });
  return poll(() => p.evaluate(() => plonkTest.figures.frames > 0), 10000);
}

// Tab reaches every control of the bar and the picture, each with its ring; Enter and Space
// work the settings button, the arrows its slider, Space its checkbox, Escape closes it; keys on
// a control never reach the game, Escape there gives the picture the keys back; the stage, the
// pause and the end are said and titled; "Play again" has the focus at the end and Enter plays.
async function checkKeyboard(page, port) {
  await ready(page, `http://127.0.0.1:${port}/?test`);
  check(await page.title() === 'Plonkatronicwhizzle!' && await page.evaluate(() => document.activeElement.id) === 'stage',
        'the top page has the keys from the start, its title the game\'s name');
  await page.keyboard.press('Space');
  const stage1 = await liveSays(page, /^Stage 1$/);
  check(stage1 === 'Stage 1' && await page.title() === 'Stage 1 \u00b7 Plonkatronicwhizzle!',
        `a key starts the first stage: the live region says "${stage1}", the title "${await page.title()}"`);

  // (Every button of the bar, whichever modules added them, then the picture.)
  const wanted = await page.evaluate(() => [...document.querySelectorAll('#corner button'), document.getElementById('view')]
    .map((b) => b.id || b.getAttribute('aria-label') || b.tagName));
  const seen = [];
  let rings = true;
  for (let i = 0; i < wanted.length; ++i) {
    await page.keyboard.press('Tab');
    const f = await focused(page);
    seen.push(f.id);
    rings = rings && f.ring;
  }
  check(seen.join(', ') === wanted.join(', ') && rings,
        `Tab reaches ${seen.join(', ')}, each with a ring of 3:1 or more`);

  // (The first Tab, from the picture, is the game's as on the desktop: it reaches the
  // recording at the end of the game's wait.)
  await sleep(300);
  const before = keyLines(await recording(page)).length;
  await page.focus('#settings');
  await page.keyboard.press('Enter');
  const opened = await page.evaluate(() => ({ open: plonkSettings.open(), focus: document.activeElement.id,
                                              period: plonkTest.waits().periodNow, away: plonkTest.away() }));
  const paused = await liveSays(page, /^Paused$/);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  const volume = await page.evaluate(() => plonkSettings.volume());
  await page.keyboard.press('Tab');  // to "Pause when away"
  await page.keyboard.press('Space');
  const pauseOff = await page.evaluate(() => !plonkSettings.pauseAway());
  await page.keyboard.press('Space');
  // A key bound from the keyboard: Enter on Left's button, then J; the focus stays on it; Enter
  // on "Reset" (reached by Tab) brings the defaults back.
  await page.focus('#settingsKeys button[data-key="Left"]');
  await page.keyboard.press('Enter');
  const asking = await page.evaluate(() => document.activeElement.textContent);
  await page.keyboard.press('KeyJ');
  const bound = await page.evaluate(() => [document.activeElement.textContent, plonkSettings.mapKey('KeyJ', false)]);
  let tabs = 0;
  while (tabs++ < 20 && await page.evaluate(() => document.activeElement.id) !== 'settingsReset') await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  const reset = await page.evaluate(() => [plonkSettings.mapKey('KeyJ', false), plonkSettings.volume()]);
  check(asking === 'Left: press a key' && bound[0] === 'Left: J' && bound[1] && bound[1].code === 'ArrowLeft' &&
        reset[0] === null && reset[1] === 100,
        `Enter on "${asking}" then J binds it ("${bound[0]}", the focus kept); Enter on "Reset" brings the defaults back`);
  await page.focus('#settingsPause');
  await sleep(500);
  const still = await page.evaluate((p) => plonkTest.waits().periodNow - p, opened.period);
  await page.keyboard.press('Escape');
  const closed = await page.evaluate(() => ({ open: plonkSettings.open(), focus: document.activeElement.id,
                                              away: plonkTest.away() }));
  await page.keyboard.press('Space');  // on the settings button again: opens
  const reopened = await page.evaluate(() => plonkSettings.open());
  await page.keyboard.press('Escape');
  check(opened.open && opened.focus === 'settingsVolume' && opened.away && paused === 'Paused' && volume === 98 &&
        pauseOff && still < 1 && !closed.open && closed.focus === 'settings' && !closed.away && reopened,
        `Enter opens the settings (focus on ${opened.focus}, the game held: ${still.toFixed(2)} periods while open, "${paused}"), ` +
        `the arrows set the volume (${volume}), Space the checkbox, Escape closes (focus back on ${closed.focus}), Space opens again`);
  await page.focus('#fullscreen');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Escape');
  const back = await page.evaluate(() => document.activeElement.id);
  await sleep(300);
  const leaked = keyLines(await recording(page)).slice(before);
  check(leaked.length === 0 && back === 'stage',
        `keys on the controls stay out of the game (${leaked.length} reached it), Escape on a button gives the picture the keys (${back})`);
  await page.keyboard.press('ArrowRight');
  check(await poll(async () => / key Right$/.test(keyLines(await recording(page)).pop() || ''), 2000),
        'the picture focused again, the game has its keys');

  // The Alt keypad from the keyboard: Enter on Alt holds it, Enter on the digits types them,
  // Enter on Alt lets it go.
  const typedFrom = keyLines(await recording(page)).length;
  await page.focus('#alt');
  await page.keyboard.press('Enter');
  const keypadShown = await page.$eval('#keypad', (k) => !k.hidden);
  for (const digit of ['2', '5', '0']) {
    await page.focus(`#keypad button[aria-label="Keypad ${digit}"]`);
    await page.keyboard.press(digit === '5' ? 'Space' : 'Enter');
  }
  await page.focus('#alt');
  await page.keyboard.press('Enter');
  const code = await poll(async () => {
    const got = keyLines(await recording(page)).slice(typedFrom).map((l) => l.split(' ').slice(1).join(' ')).join(', ');
    return /up Alt$/.test(got) && got;
  }, 2000);
  check(keypadShown && code === 'down Alt, key KP2, key KP5, key KP0, up Alt' && await page.$eval('#keypad', (k) => k.hidden),
        `the Alt keypad from the keyboard types an Alt code (${code})`);

  await page.keyboard.press('Escape');  // from Alt, back to the picture
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  const away = await liveSays(page, /^Paused$/);
  const awayTitle = await page.title();
  await page.keyboard.press('KeyZ');
  const playing = await liveSays(page, /^Playing/);
  check(away === 'Paused' && awayTitle === 'Paused \u00b7 Plonkatronicwhizzle!' && /^Playing, stage 1$/.test(playing) &&
        await page.title() === 'Stage 1 \u00b7 Plonkatronicwhizzle!',
        `away the live region says "${away}" (title "${awayTitle}"); back, "${playing}"`);

  let ended = false;
  for (let i = 0; i < 5 && !ended; ++i) {
    await page.keyboard.press('Escape');
    await sleep(400);
    await page.keyboard.press('KeyX');
    ended = await poll(() => page.evaluate(() => plonkTest.ended()), 1500);
  }
  const end = await page.evaluate(() => ({ focus: document.activeElement.id, heading: document.getElementById('end-heading').textContent,
                                           label: document.getElementById('end-panel').getAttribute('aria-labelledby') }));
  const over = await liveSays(page, /^Game over$/);
  // (After the end the game takes no key, even with nothing focused: Space is the browser's.)
  const kept = await page.evaluate(() => {
    const again = document.activeElement;
    again.blur();
    const down = new KeyboardEvent('keydown', { code: 'Space', key: ' ', cancelable: true, bubbles: true });
    window.dispatchEvent(down);
    again.focus();
    return down.defaultPrevented;
  });
  check(ended && end.focus === 'again' && end.heading === 'Game over' && end.label === 'end-heading' && over === 'Game over' && !kept &&
        await page.title() === 'Game over \u00b7 Plonkatronicwhizzle!',
        `at the end the panel's heading "${end.heading}" is said ("${over}"), titled, and "Play again" has the focus (${end.focus}); the game keeps no key (${kept})`);
  const reloaded = page.waitForNavigation({ timeout: 10000 }).then(() => true, () => false);
  await page.keyboard.press('Enter');
  check(await reloaded && await poll(() => page.evaluate(() => !!(window.plonkPage && plonkPage.ready && !plonkPage.ended)), 10000),
        'Enter on "Play again" plays again');
}

// A recording watched: the live region and the title tell its place; Space pauses and it is
// said; a control reached by Tab works with Enter and keeps the focus; the row of controls is
// whole under the picture at three sizes, its buttons 44 px or more and its symbols SVG.
async function checkWatching(page, port) {
  const data = await link.encode(fs.readFileSync(path.join(args.root, 'docs/demo.txt'), 'utf8'));
  await page.setViewport({ width: 1280, height: 720 });
  await ready(page, `http://127.0.0.1:${port}/?test#r=${data}`);
  const first = await liveSays(page, /^Watching \d\d:\d\d of \d+:\d\d$/, 5000);
  check(/^Watching 00:0\d of \d+:\d\d$/.test(first) && (await page.title()).startsWith('Watching '),
        `watching, the live region says "${first}", the title "${await page.title()}"`);
  await page.keyboard.press('Space');
  const paused = await liveSays(page, /paused$/);
  check(/^Watching \d\d:\d\d of \d+:\d\d, paused$/.test(paused), `Space pauses the watch: "${paused}"`);
  const at = await page.evaluate(() => plonkWatch.view().period);
  await page.focus('#watch-controls button[data-key="ArrowRight"]');
  await page.keyboard.press('Enter');
  const moved = await poll(async () => {
    const v = await page.evaluate(() => plonkWatch.view());
    return v.period - at > 4 / (periodMs / 1000) ? v : null;
  }, 3000);
  const told = await liveSays(page, /^Watching 00:(0[5-9]|1\d)/);
  check(moved && await page.evaluate(() => document.activeElement.dataset.key) === 'ArrowRight' && told,
        `"+5" by Tab and Enter moves the watch on ${moved ? ((moved.period - at) * periodMs / 1000).toFixed(1) : 'not'} s, keeps the focus, and says "${told}"`);

  for (const [width, height, touch] of [[1280, 720, false], [1000, 860, false], [844, 390, true]]) {
    await page.setViewport({ width, height, hasTouch: touch, isMobile: touch });
    if (touch) await page.evaluate(() => window.dispatchEvent(new Event('touchstart')));
    await sleep(300);
    const got = await page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect();
      const buttons = [...document.querySelectorAll('#watch-controls button')];
      return { bottom: Math.max(...buttons.map((b) => box(b).bottom)), height: innerHeight,
               picture: box(document.getElementById('view')).bottom, top: box(document.getElementById('watch')).top,
               small: buttons.filter((b) => box(b).width < 44 || box(b).height < 44).length,
               glyphs: buttons.filter((b) => !b.querySelector('svg') && /[\u2300-\u23ff]/.test(b.textContent)).length,
               svgs: document.querySelectorAll('#watch-controls svg').length };
    });
    check(got.bottom <= got.height && got.top >= got.picture - 0.5 && got.small === 0 && got.glyphs === 0 && got.svgs === 3,
          `at ${width}x${height} the watch row is whole under the picture (its buttons end at ${got.bottom.toFixed(1)} of ${got.height}), ${got.small} buttons under 44 px, ${got.svgs} SVG symbols`);
  }

  // Taken over (T, from the picture), the game is the player's: its stage is said and titled.
  // (The last size's touch screen reloaded the page: the watch started afresh.)
  await page.evaluate(() => plonkPage.focusPicture());
  await page.keyboard.press('KeyT');
  const taken = await liveSays(page, /^You took over/);
  // (The title screen, or the first stage once the watched game plays.)
  check(/^You took over(\. Stage 1)?$/.test(taken) && /^(Stage 1 \u00b7 )?Plonkatronicwhizzle!$/.test(await page.title()),
        `T takes over: "${taken}", the title "${await page.title()}"`);
}

// In a frame of another origin (another port): the page never takes the focus as it loads,
// so the host page's search box keeps what is typed; a click in the frame gives the game the
// keys.
async function checkEmbedded(host, port) {
  const folder = fs.mkdtempSync(path.join(work, 'host-'));
  fs.writeFileSync(path.join(folder, 'index.html'), `<!doctype html><link rel="icon" href="data:,"><body><input id="search" autofocus>
    <iframe id="game" src="http://127.0.0.1:${port}/?test&nopause" width="640" height="520" allow="autoplay"></iframe></body>`);
  const other = await harness.startServer(folder);
  // Every focus() the page calls, counted (a browser may refuse a frame's focus() without a
  // gesture, which would hide the fault from the typing alone).
  await host.evaluateOnNewDocument(() => {
    window.focusCalls = 0;
    const focus = HTMLElement.prototype.focus;
    HTMLElement.prototype.focus = function (...rest) {
      ++window.focusCalls;
      return focus.apply(this, rest);
    };
  });
  try {
    await host.goto(`http://127.0.0.1:${other.port}/`, { waitUntil: 'domcontentloaded', timeout: 30000 });
    await host.focus('#search');
    const typed = [];
    const done = Date.now() + 4000;
    for (const letter of 'plonkatronicwhizzle'.repeat(4)) {
      if (Date.now() > done) break;
      await host.keyboard.type(letter);
      typed.push(letter);
      await sleep(60);
    }
    const frame = host.frames().find((f) => f.url().startsWith(`http://127.0.0.1:${port}/`));
    const loaded = frame && await poll(() => frame.evaluate(() => !!(window.plonkPage && plonkPage.ready)), 10000);
    await host.keyboard.type('abc');
    typed.push('abc');
    const value = await host.$eval('#search', (i) => i.value);
    const inFrame = loaded ? keyLines(await recording(frame)).length : -1;
    const calls = loaded ? await frame.evaluate(() => window.focusCalls) : -1;
    check(loaded && value === typed.join('') && inFrame === 0 && calls === 0,
          `embedded, the host's box keeps all ${value.length} letters typed while the game loaded and after (${inFrame} keys reached the game, the page asked for the focus ${calls} times)`);
    const box = await (await host.$('#game')).boundingBox();
    await host.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await host.keyboard.press('ArrowDown');
    check(loaded && await poll(async () => keyLines(await recording(frame)).length > 0, 2000),
          'a click in the frame gives the game the keys');
  } finally {
    other.server.kill();
  }
}

// A phone held sideways (844x390) and upright (390x844), touch, pixel ratio 3: the settings
// panel scrolls within the screen to "Reset", its controls 44 px or more, its keys named by the
// game's words; the help line whole; sideways the picture at the full height beside the
// buttons, at a fractional scale with every game pixel flat at its middle; a held side repeats
// from the start and stops with the finger. Screenshots of both.
async function checkPhones(page, port) {
  fs.mkdirSync(out, { recursive: true });
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  await ready(page, `http://127.0.0.1:${port}/?test&nopause`);
  await page.evaluate(() => window.dispatchEvent(new Event('touchstart')));
  await sleep(300);
  const layout = await page.evaluate(() => {
    plonkTest.draw();
    const v = document.getElementById('view');
    const wrong = plonkTest.viewMismatches();
    const box = v.getBoundingClientRect();
    const buttons = [...document.querySelectorAll('#corner button, #touch button')].map((b) => b.getBoundingClientRect());
    const overlap = buttons.filter((k) => !(k.bottom <= box.top || k.top >= box.bottom || k.right <= box.left || k.left >= box.right)).length;
    const outside = buttons.filter((k) => k.right > innerWidth || k.bottom > innerHeight || k.left < 0 || k.top < 0).length;
    return { w: box.width, h: box.height, device: v.width, wrong, overlap, outside };
  });
  check(layout.h >= 389 && layout.wrong === 0 && layout.overlap === 0 && layout.outside === 0 && layout.device % 320 !== 0,
        `at 844x390 the picture is ${layout.w.toFixed(0)}x${layout.h.toFixed(0)} CSS pixels (${layout.device} device pixels wide, every game pixel flat at its middle: ${layout.wrong} not), the buttons beside it (${layout.overlap} over it, ${layout.outside} off the screen)`);
  await page.screenshot({ path: path.join(out, 'phone-844x390.png') });

  // A held left side: the first repeat within 150 ms, then at the keyboard's rate; none after.
  const view = await (await page.$('#view')).boundingBox();
  const from = keyLines(await recording(page)).length;
  await page.touchscreen.touchStart(view.x + view.width / 6, view.y + view.height / 2);
  await sleep(700);
  await page.touchscreen.touchEnd();
  await sleep(300);
  const afterLift = keyLines(await recording(page)).length;
  await sleep(400);
  const lefts = keyLines(await recording(page)).slice(from).filter((l) => / key Left$/.test(l))
    .map((l) => Number(l.split(' ')[0]) * periodMs);
  const firstGap = lefts.length > 1 ? lefts[1] - lefts[0] : Infinity;
  check(lefts.length >= 8 && firstGap <= 150 && keyLines(await recording(page)).length === afterLift,
        `a held side moves at once, repeats ${firstGap.toFixed(0)} ms later and ${lefts.length} times in 0.7 s, and stops with the finger`);

  // A touch button from the keyboard (Enter on a focused "Sound").
  const soundFrom = keyLines(await recording(page)).length;
  await page.focus('#touch button[data-code="KeyS"]');
  await page.keyboard.press('Enter');
  check(await poll(async () => keyLines(await recording(page)).slice(soundFrom).some((l) => / key s$/.test(l)), 2000),
        'a touch button works from the keyboard too');

  await page.click('#settings');
  const panel = await page.evaluate(() => {
    const p = document.getElementById('settingsPanel');
    const box = p.getBoundingClientRect();
    const reset = document.getElementById('settingsReset');
    reset.scrollIntoView({ block: 'nearest' });
    const r = reset.getBoundingClientRect();
    const controls = [...p.querySelectorAll('button, label.row, input[type=range]')].map((c) => c.getBoundingClientRect());
    return { bottom: box.bottom, scrolls: p.scrollHeight > p.clientHeight, reset: r.bottom <= innerHeight && r.top >= 0,
             small: controls.filter((c) => c.height < 44 || c.width < 44).length,
             keys: [...p.querySelectorAll('#settingsKeys button')].map((b) => b.textContent),
             held: plonkTest.away() };
  });
  await page.keyboard.press('Escape');
  const closed = await page.evaluate(() => !plonkSettings.open() && !plonkTest.away());
  check(panel.bottom <= 390 && panel.scrolls && panel.reset && panel.small === 0 && panel.held && closed &&
        panel.keys[0] === 'Left: ArrowLeft' && panel.keys.includes('s: S'),
        `at 844x390 the settings panel ends at ${panel.bottom.toFixed(0)}, scrolls to "Reset" (${panel.reset}), ${panel.small} controls under 44 px, holds the game while open, keys named "${panel.keys[0]}", "${panel.keys[5]}"; Escape closes it and the game goes on`);

  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  await sleep(300);
  const upright = await page.evaluate(() => {
    const h = document.getElementById('help');
    const box = h.getBoundingClientRect(), v = document.getElementById('view').getBoundingClientRect();
    return { width: box.width, whole: h.scrollWidth <= h.clientWidth + 1 && h.scrollHeight <= h.clientHeight + 1,
             text: h.innerText, above: box.bottom <= v.top, picture: v.width };
  });
  check(upright.width >= 300 && upright.whole && /Hold the picture's sides/.test(upright.text) && upright.above && upright.picture >= 389,
        `at 390x844 the help line is ${upright.width.toFixed(0)} px wide and whole ("${upright.text.slice(0, 40)}..."), the picture ${upright.picture.toFixed(0)} px wide`);
  await page.screenshot({ path: path.join(out, 'phone-390x844.png') });
  console.log(`screenshots: ${path.join(out, 'phone-844x390.png')}, ${path.join(out, 'phone-390x844.png')}`);
}

async function main() {
  const { server, port } = await harness.startServer(args.site);
  const browser = await harness.launchChromium(args.chromium, {
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')), viewport: { width: 960, height: 720 },
  });
  const errors = [];
  const open = async () => {
    const p = await browser.newPage();
    p.on('pageerror', (e) => errors.push(String(e)));
    p.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    return p;
  };
  try {
    await checkKeyboard(await open(), port);
    await checkWatching(await open(), port);
    await checkEmbedded(await open(), port);
    await checkPhones(await open(), port);
    check(errors.length === 0, `no console error${errors.length ? ': ' + errors.join(' | ') : ''}`);
  } finally {
    await browser.close();
    server.kill();
  }
}

harness.finish('access_test', main, work);
