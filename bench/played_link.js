// How long "Share link" makes the link of a game really played: the page in headless Chromium
// played with the keyboard, as a player would, for some minutes (the paddle follows the ball
// on the canvas, keys held and repeated as the keyboard repeats them, a serve when the ball
// stands), then its recording as the page gives it. Prints the recording's size, its link's
// length, and what periods written as differences from the line before would make of it.
//   node bench/played_link.js [--site build/web] [--chromium chromium] [--minutes 5]
//                             [--save FILE]
// puppeteer-core comes from tests/web (bash tests/web/install.sh).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const { sleep, startServer, launchChromium } = require(path.join(root, 'tests/web/harness.js'));
const link = require(path.join(root, 'web/share_link.js'));

const args = { site: path.join(root, 'build/web'), chromium: 'chromium', minutes: '5', save: '' };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in args) || i + 1 >= process.argv.length) {
    console.error(`played_link: unknown or incomplete option: ${process.argv[i]}`);
    process.exit(2);
  }
  args[name] = process.argv[i + 1];
}
const minutes = Number(args.minutes);
if (!(minutes > 0)) {
  console.error('played_link: --minutes takes a number of minutes');
  process.exit(2);
}

// Where the ball (its colour) and the paddle's middle (the green of its body) are on the
// game's own canvas, in game pixels; null for one not seen.
function look() {
  const canvas = document.getElementById('screen');
  const d = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
  const at = (x, y) => 4 * (y * 320 + x);
  let ball = null;
  for (let y = 30; y < 190 && !ball; ++y) {
    for (let x = 24; x < 312; ++x) {
      const i = at(x, y);
      if (d[i] === 0 && d[i + 1] === 190 && d[i + 2] === 255) {
        ball = { x, y };
        break;
      }
    }
  }
  let left = -1, right = -1;
  for (let x = 24; x < 312; ++x) {
    const i = at(x, 186);
    if (d[i] === 85 && d[i + 1] === 255 && d[i + 2] === 85) {
      if (left < 0) left = x;
      right = x;
    }
  }
  return { ball, paddle: left < 0 ? null : (left + right) / 2, ended: plonkPage.ended };
}

// The periods of a script written as differences from the line before ("+N"), for the figure.
function asDifferences(text) {
  let last = 0;
  return text.split('\n').map((line) => {
    const m = /^(\d+) (.*)$/.exec(line);
    if (!m) return line;
    const p = Number(m[1]);
    const out = `+${p - last} ${m[2]}`;
    last = p;
    return out;
  }).join('\n');
}

async function main() {
  const { server, port } = await startServer(args.site);
  const browser = await launchChromium(args.chromium, {
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-played-')),
    viewport: { width: 960, height: 720 },
  });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}/?nopause&nosw`, { waitUntil: 'load', timeout: 30000 });
    await sleep(1500);
    await page.keyboard.press('Space');
    const until = Date.now() + minutes * 60000;
    let held = null, still = 0;
    while (Date.now() < until) {
      const seen = await page.evaluate(look);
      if (seen.ended) break;
      let want = null;
      if (seen.ball && seen.paddle !== null) {
        still = 0;
        // Aim a little off the middle, as players do, so that the ball goes somewhere.
        const aim = seen.paddle + ((seen.ball.y >> 4) % 3 - 1) * 6;
        if (seen.ball.x < aim - 3) want = 'ArrowLeft';
        else if (seen.ball.x > aim + 3) want = 'ArrowRight';
      } else if (++still % 60 === 0) {
        // No ball for a while: a serve (or the next caption's key).
        await page.keyboard.press(still % 120 === 0 ? 'Space' : 'ArrowDown');
      }
      if (held && held !== want) {
        await page.keyboard.up(held);
        held = null;
      }
      // Held: a key-down again every 33 ms is the keyboard's repeat.
      if (want) {
        await page.keyboard.down(want);
        held = want;
      }
      await sleep(33);
    }
    if (held) await page.keyboard.up(held);
    const text = await page.evaluate(() => new TextDecoder().decode(plonkPage.recording()));
    if (args.save) fs.writeFileSync(args.save, text);
    const lines = text.split('\n').length - 1;
    const periods = /(\d+) stop\n?$|# ended at (\d+)\n?$/.exec(text);
    const data = await link.encode(text);
    const differences = asDifferences(text);
    const packed = (await link.encode(differences)).length;
    console.log(`played_link: ${minutes} minute(s) played: ${periods ? Number(periods[1] || periods[2]) : '?'} periods, ` +
                `${lines} lines, ${text.length} bytes`);
    console.log(`  the link: #r= + ${data.length} characters (${(text.length / data.length).toFixed(1)} bytes of recording a character)`);
    console.log(`  with periods as differences: ${differences.length} bytes, #r= + ${packed} characters`);
  } finally {
    await browser.close();
    server.kill();
  }
}

main().catch((e) => {
  console.error(`played_link: ${e.stack || e}`);
  process.exit(1);
});
