// A recording in a link: the committed recordings go into links and come back whole, with and
// without padding; DATA is raw DEFLATE that another inflater reads, and this reader reads
// another deflater's; damaged and cut links are refused with a message, and so are links that
// would unpack to more than a recording can be.
//   node link_test.js ROOT
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const link = require('../../web/share_link.js');

const root = process.argv[2] || path.join(__dirname, '../..');
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failures;
}
const padded = (data) => data + '='.repeat((4 - data.length % 4) % 4);

async function main() {
  const files = [...fs.readdirSync(path.join(root, 'tests/scripts')).map((n) => `tests/scripts/${n}`), 'docs/demo.txt'];
  for (const name of files) {
    const text = fs.readFileSync(path.join(root, name), 'utf8');
    const data = await link.encode(text);
    const bytes = Buffer.from(data, 'base64url');
    check(/^[A-Za-z0-9_-]*$/.test(data) && zlib.inflateRawSync(bytes).toString('utf8') === text,
          `${name}: ${data.length} letters of base64url without padding, raw DEFLATE as zlib reads it`);
    check(await link.decode(data) === text && await link.decode(padded(data)) === text,
          `${name}: read back whole, with and without padding`);
  }

  // Every length modulo 3 (no padding, one or two '='), and text that is not ASCII.
  for (const text of ['', 'a', 'ab', 'abc', '1 key Space\n', '# pl\u00f6nk \u2014 \u{1F3D3}\n']) {
    const data = link.toBase64Url(Buffer.from(zlib.deflateRawSync(Buffer.from(text))));
    check(await link.decode(data) === text && await link.decode(padded(data)) === text,
          `another deflater's ${JSON.stringify(text)} reads back (${data.length % 4 ? '=' : 'no ='} padding)`);
  }
  for (let n = 0; n < 7; ++n) {
    const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 89 + 250) & 255);
    const data = link.toBase64Url(bytes);
    check(data === Buffer.from(bytes).toString('base64url') &&
          Buffer.from(link.fromBase64Url(padded(data))).equals(Buffer.from(bytes)),
          `${n} bytes: base64url as node writes it, read back with its padding`);
  }

  // Damaged links: each refused with a LinkError that says so.
  const good = await link.encode(fs.readFileSync(path.join(root, 'docs/demo.txt'), 'utf8'));
  const damaged = [
    ['cut short', good.slice(0, 200)],
    ['cut by one letter', good.slice(0, -1)],
    ['cut to one letter over a group', good.slice(0, 4 * 50 + 1)],
    ['a letter changed', good.slice(0, 40) + (good[40] === 'A' ? 'B' : 'A') + good.slice(41)],
    ['a letter outside base64url', good.slice(0, 10) + '+' + good.slice(11)],
    ['padding in the middle', good.slice(0, 8) + '==' + good.slice(8)],
    ['three = at the end', good.slice(0, 8) + '==='],
    ['empty', ''],
    ['not deflate at all', link.toBase64Url(Buffer.from('1 key Space\n'))],
    ['deflate of bytes that are not text', link.toBase64Url(zlib.deflateRawSync(Buffer.from([0xff, 0xfe, 0x80])))],
  ];
  for (const [what, data] of damaged) {
    let error = null;
    try {
      await link.decode(data);
    } catch (e) {
      error = e;
    }
    check(error instanceof link.LinkError && /damaged|cut short|no recording/.test(error.message),
          `${what}: refused (${error ? error.message : 'read as a recording'})`);
  }

  // Bounds: a link unpacks to at most maxTextBytes, counted as it unpacks (a small link of one
  // letter repeated would unpack to 100 MB); a text of exactly the limit reads, one byte more
  // does not, and a fragment too long to hold so little is refused unread.
  const refusal = async (data, limit) => {
    try {
      await link.decode(data, limit);
      return 'read as a recording';
    } catch (e) {
      return e instanceof link.LinkError ? e.message : `not a LinkError: ${e}`;
    }
  };
  const bomb = link.toBase64Url(zlib.deflateRawSync(Buffer.alloc(100 * 1024 * 1024, 'a'), { level: 9 }));
  const before = process.memoryUsage().rss;
  const bombSaid = await refusal(bomb);
  check(bombSaid === 'this link holds more than a recording can' &&
        process.memoryUsage().rss - before < 64 * 1024 * 1024,
        `a ${bomb.length}-letter link of 100 MB of text: "${bombSaid}", unpacked no further than the limit`);
  const edge = 'x'.repeat(999) + '\n';
  const edgeData = await link.encode(edge);
  check(await link.decode(edgeData, 1000) === edge && await refusal(edgeData, 999) === 'this link holds more than a recording can',
        'a text of exactly the limit reads back, one byte over it is refused');
  check(await refusal('A'.repeat(12 * 1024 * 1024)) === 'this link holds more than a recording can',
        'a fragment of 12 million letters is refused before it is unpacked');

  check(link.dataOf('#r=abc') === 'abc' && link.dataOf('#r=') === '' && link.dataOf('') === null &&
        link.dataOf('#x=abc') === null, 'the fragment #r=DATA gives DATA, other fragments none');
}

main().then(() => {
  console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}, (e) => {
  console.error(`link_test: ${e.stack || e}`);
  process.exit(1);
});
