// The page's settings panel in headless Chromium: a key bound elsewhere moves the paddle (and
// the recording holds the game's key), the key it replaced no longer does, keys pressed while the
// panel is open stay out of the game, a binding made in the panel is kept in localStorage, the
// pause when away follows its box, "Save power" is kept, the volume reaches the sound's
// output, and "Reset" brings the defaults back.
//   node settings_test.js --site DIR --chromium CHROMIUM
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require('./harness.js');
const { check, sleep, poll } = harness;

const args = harness.parseArgs('settings_test', ['site', 'chromium']);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-settings-'));

// The paddle's left end: the first run of 40 pixels of one colour, not black, on its bottom row
// (191) inside the field; -1 when there is none.
async function paddleLeft(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 191, 320, 1).data;
    const rgb = (x) => (d[4 * x] << 16) | (d[4 * x + 1] << 8) | d[4 * x + 2];
    for (let x = 23; x + 40 < 320; ++x) {
      if (rgb(x) === 0) continue;
      let run = 1;
      while (run < 40 && rgb(x + run) === rgb(x)) ++run;
      if (run === 40) return x;
    }
    return -1;
  });
}

// Presses a key and gives the paddle's move (0 when it stays put for 400 ms).
async function moveOf(page, code) {
  const before = await paddleLeft(page);
  await page.keyboard.press(code);
  const after = await poll(async () => {
    const x = await paddleLeft(page);
    return x !== before && x >= 0 ? x : null;
  }, 400, 20);
  await sleep(100);
  return after === null ? 0 : (await paddleLeft(page)) - before;
}

// The loudest sample of the sound's tap (its first 5 s of output, the title's tones).
async function tapPeak(page) {
  const peak = await poll(() => page.evaluate(() => {
    const t = plonkTest.figures.tapped;
    if (!t) return null;
    let m = 0;
    for (const s of t) m = Math.max(m, Math.abs(s));
    return { peak: m, audio: plonkTest.figures.audio };
  }), 15000, 200);
  return peak;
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
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    const url = `http://127.0.0.1:${port}/?test`;
    await page.goto(url, { waitUntil: 'load', timeout: 30000 });
    // Settings as a player left them: D for Right, half volume.
    await page.evaluate(() => localStorage.setItem('plonk.settings',
      JSON.stringify({ volume: 50, pauseAway: true, keys: { Right: 'KeyD' } })));
    await page.reload({ waitUntil: 'load', timeout: 30000 });
    const half = await tapPeak(page);
    check(half && half.audio === 'oscillator', `the sound plays (${half && half.audio})`);

    await sleep(1000);
    await page.keyboard.press('Space');  // the title, then the stage's caption
    const x0 = await poll(async () => ((await paddleLeft(page)) >= 0 ? 1 : null), 8000);
    check(x0, 'the stage begins');
    await sleep(300);
    const moves = [await moveOf(page, 'KeyD'), await moveOf(page, 'KeyD')];
    check(moves.every((m) => m === 6), `D, bound to Right, moves the paddle 6 pixels (${moves.join(', ')})`);
    check(await moveOf(page, 'ArrowRight') === 0, 'the arrow that was Right no longer moves it');
    const recording = await page.evaluate(() => {
      const at = Module._plonk_web_recording();
      return new TextDecoder().decode(Module.HEAPU8.slice(at, at + Module._plonk_web_recording_size()));
    });
    check(/ key Right\n/.test(recording) && !/ key d\n/.test(recording),
          'the recording holds the game\'s Right, not D');

    // The panel: its keys stay out of the game; a key bound there is kept.
    await page.click('#settings');
    check(await page.$eval('#settingsPanel', (p) => !p.hidden), 'the settings button opens the panel');
    check(await page.$eval('#settingsVolume', (v) => v.value) === '50', 'the panel shows the volume kept');
    check(await moveOf(page, 'KeyD') === 0, 'a key pressed while the panel is open stays out of the game');
    await page.click('#settingsKeys button[data-key="Left"]');
    await page.keyboard.press('KeyJ');
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('plonk.settings')));
    check(saved.keys.Left === 'KeyJ' && saved.keys.Right === 'KeyD',
          `J bound to Left in the panel is kept (${JSON.stringify(saved.keys)})`);
    await page.click('#settingsPause');  // "Pause when away" off
    await page.click('#settingsSavePower');  // "Save power" on
    const savePower = await page.evaluate(() => [JSON.parse(localStorage.getItem('plonk.settings')).savePower,
                                                  plonkSettings.savePower()]);
    check(savePower[0] === true && savePower[1] === true, `"Save power" is kept and in effect (${savePower})`);
    await page.click('#settingsClose');
    check(await moveOf(page, 'KeyJ') === -6, 'J moves the paddle left');
    const awayOff = await page.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      return plonkTest.away ? plonkTest.away() : null;
    });
    check(awayOff === false, `with "Pause when away" off, the game plays on when the page loses the focus (${awayOff})`);

    // Reset, and the page from the start again: the default keys and full volume.
    await page.click('#settings');
    await page.click('#settingsReset');
    check(await page.evaluate(() => localStorage.getItem('plonk.settings')) === null &&
          await page.$eval('#settingsVolume', (v) => v.value) === '100' &&
          await page.evaluate(() => !plonkSettings.savePower() && !document.getElementById('settingsSavePower').checked),
          '"Reset" brings the defaults back');
    await page.reload({ waitUntil: 'load', timeout: 30000 });
    const full = await tapPeak(page);
    const awayOn = await page.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      return plonkTest.away ? plonkTest.away() : null;
    });
    check(awayOn === true, `by default the game pauses when the page loses the focus (${awayOn})`);
    if (check(half && full && full.peak > 0, 'the tap of the sound came back at both volumes')) {
      const ratio = half.peak / full.peak;
      check(Math.abs(ratio - 0.25) < 0.01,
            `volume 50 plays at a quarter of full volume (${ratio.toFixed(4)}; ` +
            `peaks ${half.peak.toFixed(4)} and ${full.peak.toFixed(4)})`);
    }
    check(errors.length === 0, `no console errors${errors.length ? ': ' + errors.join('; ') : ''}`);
  } finally {
    await browser.close();
    server.kill();
  }
}

harness.finish('settings_test', main, work);
