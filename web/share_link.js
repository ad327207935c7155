// A recording in a link: the fragment "#r=DATA", DATA being the script's text compressed as raw
// DEFLATE and written in base64url without padding. A reader takes it with padding too. Used by
// the page (window.PlonkLink) and by node (require). A link unpacks to at most maxTextBytes of
// text, counted as it unpacks, so that a small hostile link cannot fill the page's memory (DEFLATE
// packs a run of one letter a thousandfold); and the page makes links only of up to
// maxLinkLength characters, what common chat programs keep whole.
'use strict';

(function (root) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  const values = new Int16Array(128).fill(-1);
  for (let i = 0; i < alphabet.length; ++i) values[alphabet.charCodeAt(i)] = i;

  // What is wrong with a link, said to the player.
  class LinkError extends Error {}

  const maxTextBytes = 8 * 1024 * 1024;  // some 14 hours of a game played with the keyboard
  const maxLinkLength = 32000;
  const tooMuch = 'this link holds more than a recording can';

  function toBase64Url(bytes) {
    let out = '';
    let i = 0;
    for (; i + 2 < bytes.length; i += 3) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      out += alphabet[n >> 18] + alphabet[(n >> 12) & 63] + alphabet[(n >> 6) & 63] + alphabet[n & 63];
    }
    if (i + 1 === bytes.length) {
      const n = bytes[i] << 16;
      out += alphabet[n >> 18] + alphabet[(n >> 12) & 63];
    } else if (i + 2 === bytes.length) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8);
      out += alphabet[n >> 18] + alphabet[(n >> 12) & 63] + alphabet[(n >> 6) & 63];
    }
    return out;
  }

  // Throws LinkError on a letter outside the alphabet, padding anywhere but at the end, or a
  // length that no bytes have (one letter over a group of four).
  function fromBase64Url(text) {
    // (Packed, no text grows by more than a few bytes in a thousand; more letters than that
    // can only unpack to more than a recording can be.)
    if (text.length > (maxTextBytes + (maxTextBytes >> 6)) / 3 * 4) throw new LinkError(tooMuch);
    const end = text.search(/=*$/);
    const letters = text.slice(0, end);
    if (text.length - end > 2 || (text.length > end && text.length % 4 !== 0)) {
      throw new LinkError('the link is damaged: its padding is wrong');
    }
    const out = new Uint8Array(Math.floor(letters.length * 3 / 4));
    let bits = 0, count = 0, at = 0;
    for (let i = 0; i < letters.length; ++i) {
      const c = letters.charCodeAt(i);
      const v = c < 128 ? values[c] : -1;
      if (v < 0) {
        throw new LinkError(`the link is damaged: "${letters[i]}" at letter ${i + 1} has no place in it`);
      }
      bits = ((bits << 6) | v) & 0xffffff;
      count += 6;
      if (count >= 8) {
        count -= 8;
        out[at++] = (bits >> count) & 255;
      }
    }
    // One letter over a group of four is no byte: the link was cut there.
    if (letters.length % 4 === 1) throw new LinkError('the link is cut short');
    return out;
  }

  async function pipe(bytes, stream) {
    const piped = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(piped).arrayBuffer());
  }

  // Unpacks raw DEFLATE, counting as it goes: past limit bytes it stops (and throws LinkError)
  // without unpacking the rest.
  async function inflate(bytes, limit) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      let step;
      try {
        step = await reader.read();
      } catch (e) {
        throw new LinkError('the link is damaged or cut short: its recording cannot be unpacked');
      }
      if (step.done) break;
      size += step.value.length;
      if (size > limit) {
        reader.cancel().catch(() => {});
        throw new LinkError(tooMuch);
      }
      chunks.push(step.value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // The DATA of a link to text.
  async function encode(text) {
    return toBase64Url(await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw')));
  }

  // The text of a link's DATA; throws LinkError when it is damaged or cut short, or would unpack
  // to more than limit bytes (maxTextBytes unless told).
  async function decode(data, limit = maxTextBytes) {
    const bytes = fromBase64Url(data);
    if (bytes.length === 0) throw new LinkError('the link holds no recording');
    const inflated = await inflate(bytes, limit);
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(inflated);
    } catch (e) {
      throw new LinkError('the link is damaged: its recording is not text');
    }
  }

  // The DATA in an address's fragment ("#r=DATA"), or null when it has none.
  function dataOf(hash) {
    const m = /^#r=(.*)$/s.exec(hash || '');
    return m ? m[1] : null;
  }

  const api = { encode, decode, dataOf, toBase64Url, fromBase64Url, LinkError, maxTextBytes,
                maxLinkLength };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.PlonkLink = api;
})(typeof window !== 'undefined' ? window : globalThis);
