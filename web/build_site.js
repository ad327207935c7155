// Puts the page together: every file but index.html and sw.js is written under a name that
// carries a hash of its content (plonk.3f9a1c02.wasm), and each file that names another names
// it so (plonk.js its wasm, page.js plonk.js, the manifest its icons, index.html all of them),
// so that a cache or a proxy can never hand a page one build's script and another's wasm. sw.js
// gets the list of this build's files and a name for their set. With --public-url, index.html
// gets absolute sharing tags (og:url, og:image of --share-image, twitter:card).
//   node build_site.js --web WEB_DIR --stage DIR_WITH_THE_PROGRAMS --modules NODE_MODULES
//        --icons ICONS_DIR --app-id ID --out SITE_DIR --list FILE
//        [--public-url URL --share-image PNG]
// The stage holds the two programs Emscripten made (plonk.js and plonk.wasm, the page's game;
// plonk-clip.js and plonk-clip.wasm, the clips' worker's); the modules, the clips' muxers from
// npm, whose licences go beside them as LICENSE-NAME.txt (texts for people, not loaded by the
// page: under their plain names, and not kept offline).
// --list names the file that keeps what the last run wrote, so that an older build's files are
// taken out of SITE_DIR.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const args = { web: '', stage: '', modules: '', icons: '', 'app-id': '', out: '', list: '',
               'public-url': '', 'share-image': '' };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in args) || i + 1 >= process.argv.length) fail(`unknown or incomplete option: ${process.argv[i]}`);
  args[name] = process.argv[i + 1];
}
for (const name of ['web', 'stage', 'modules', 'icons', 'app-id', 'out', 'list']) {
  if (!args[name]) fail(`--${name} is needed`);
}
function fail(text) {
  console.error(`build_site: ${text}`);
  process.exit(2);
}

// The address the page is published at, with the slash its relative addresses need.
let publicUrl = '';
if (args['public-url']) {
  let url;
  try {
    url = new URL(args['public-url']);
  } catch (e) {
    fail(`PUBLIC_URL is no address: ${args['public-url']} (e.g. https://example.org/plonk/)`);
  }
  if (!/^https?:$/.test(url.protocol) || url.search || url.hash) {
    fail(`PUBLIC_URL must be an http or https address without ? or #: ${args['public-url']}`);
  }
  if (!url.pathname.endsWith('/')) url.pathname += '/';
  publicUrl = url.href;
  if (!args['share-image']) fail('--public-url needs --share-image');
}

const read = (file) => {
  try {
    return fs.readFileSync(file);
  } catch (e) {
    fail(`cannot read ${file}: ${e.message}`);
  }
};
const hashOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 8);
const names = new Map();  // a file's plain name -> its hashed name
const contents = new Map();  // hashed name (or index.html, sw.js) -> bytes
function add(name, bytes) {
  const ext = path.posix.extname(name);
  const hashed = `${name.slice(0, name.length - ext.length)}.${hashOf(bytes)}${ext}`;
  names.set(name, hashed);
  contents.set(hashed, bytes);
}
// Replaces each quoted plain name in text with its hashed name; each must be there.
function rename(text, what, quote, ...plain) {
  for (const name of plain) {
    const from = quote + name + quote;
    if (!text.includes(from)) fail(`${what} does not name ${name} as ${from}`);
    text = text.split(from).join(quote + names.get(name) + quote);
  }
  return text;
}

// The files that name none of the others first, then those that name them.
const icon = (size) => path.join(args.icons, String(size), `${args['app-id']}.png`);
add('plonk.wasm', read(path.join(args.stage, 'plonk.wasm')));
add('plonk-clip.wasm', read(path.join(args.stage, 'plonk-clip.wasm')));
const muxers = ['mp4-muxer', 'webm-muxer'];
for (const muxer of muxers) add(`${muxer}.js`, read(path.join(args.modules, muxer, 'build', `${muxer}.js`)));
for (const script of ['settings.js', 'picture.js', 'sound.js', 'touch.js', 'pad.js', 'share_link.js',
                      'watch.js']) {
  add(script, read(path.join(args.web, script)));
}
add('icon.png', read(icon(128)));
for (const size of [64, 128, 256]) add(`icons/${size}.png`, read(icon(size)));
if (publicUrl) add('share.png', read(args['share-image']));
add('plonk.js', Buffer.from(rename(read(path.join(args.stage, 'plonk.js')).toString(), 'plonk.js', '"',
                                   'plonk.wasm')));
add('page.js', Buffer.from(rename(read(path.join(args.web, 'page.js')).toString(), 'page.js', "'",
                                  'plonk.js')));
add('plonk-clip.js', Buffer.from(rename(read(path.join(args.stage, 'plonk-clip.js')).toString(), 'plonk-clip.js',
                                        '"', 'plonk-clip.wasm')));
add('clip_worker.js', Buffer.from(rename(read(path.join(args.web, 'clip_worker.js')).toString(), 'clip_worker.js',
                                         "'", 'mp4-muxer.js', 'webm-muxer.js', 'plonk-clip.js')));
add('clip.js', Buffer.from(rename(read(path.join(args.web, 'clip.js')).toString(), 'clip.js', "'",
                                  'clip_worker.js')));
add('manifest.webmanifest', Buffer.from(rename(read(path.join(args.web, 'manifest.webmanifest')).toString(),
                                               'the manifest', '"', 'icons/64.png', 'icons/128.png',
                                               'icons/256.png')));

// index.html names every file the page loads; the sharing tags go where it marks them.
const escape = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
let html = read(path.join(args.web, 'index.html')).toString();
html = rename(html, 'index.html', '"', 'plonk.js', 'plonk.wasm', 'settings.js', 'page.js', 'picture.js',
              'sound.js', 'touch.js', 'pad.js', 'share_link.js', 'watch.js', 'clip.js', 'icon.png',
              'icons/256.png', 'manifest.webmanifest');
const mark = '<!-- sharing tags -->';
if (!html.includes(mark)) fail(`index.html has no ${mark}`);
const tags = publicUrl ? [
  `<meta property="og:url" content="${escape(publicUrl)}">`,
  `<meta property="og:image" content="${escape(publicUrl + names.get('share.png'))}">`,
  '<meta property="og:image:width" content="1200">',
  '<meta property="og:image:height" content="630">',
  '<meta property="og:image:alt" content="The game\'s title screen">',
  '<meta name="twitter:card" content="summary_large_image">',
] : [
  // (Without the page's public address no image can be named: sites want it absolute.)
  '<meta name="twitter:card" content="summary">',
];
html = html.replace(mark, tags.join('\n'));
contents.set('index.html', Buffer.from(html));

// The service worker: this build's files and a name for the set (it changes with any file).
let sw = read(path.join(args.web, 'sw.js')).toString();
const placeholder = "const build = { store: 'plonk-unbuilt', files: [] };";
if (!sw.includes(placeholder)) fail(`sw.js has no ${placeholder}`);
// (Not the favicon: the browser fetches and keeps that itself, apart from the page.)
const files = ['./', ...[...contents.keys()].filter((n) => n !== 'index.html' && n !== names.get('icon.png')).sort()];
const setHash = hashOf(Buffer.from([...contents].map(([n, b]) => n + ':' + hashOf(b)).sort().join('\n')));
sw = sw.replace(placeholder, `const build = ${JSON.stringify({ store: `plonk-${setHash}`, files })};`);
contents.set('sw.js', Buffer.from(sw));
for (const muxer of muxers) contents.set(`LICENSE-${muxer}.txt`, read(path.join(args.modules, muxer, 'LICENSE')));

// Written, and the last build's other files taken away.
let before = [];
try {
  before = fs.readFileSync(args.list, 'utf8').split('\n').filter((n) => n);
} catch (e) { /* the first build */ }
for (const [name, bytes] of contents) {
  const file = path.join(args.out, name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
}
for (const name of before) {
  if (!contents.has(name) && !name.includes('..')) fs.rmSync(path.join(args.out, name), { force: true });
}
fs.writeFileSync(args.list, [...contents.keys()].sort().join('\n') + '\n');
