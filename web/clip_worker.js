// The page's clip, made off the main thread: the game replayed from the page's recording by
// the clip program (plonk-clip.js, the same game compiled without the page), each frame drawn
// at 1600x1200 (5 across, 6 down, every game pixel a whole block, straight into YUV) and encoded with WebCodecs as
// it comes, then the sound, and both put in an MP4 or a WebM file by a small muxer.
//   in:  { text: Uint8Array (the recording), seconds }
//   out: { type: 'progress', done }  { type: 'done', bytes, container }  { type: 'error', message }
'use strict';
let started;
const runtime = new Promise((resolve) => { started = resolve; });
// The clip program's module object, before its script makes it.
var Module = { onRuntimeInitialized: () => started() };  // eslint-disable-line no-var
importScripts('mp4-muxer.js', 'webm-muxer.js', 'plonk-clip.js');

const WIDTH = 1600;
const HEIGHT = 1200;
const RATE = 48000;
const FPS = 60;

// The formats in the order tried: the first whose video and sound this browser can encode.
const FORMATS = [
  { container: 'mp4', video: 'avc1.640028', audio: 'mp4a.40.2', muxVideo: 'avc', muxAudio: 'aac' },
  { container: 'mp4', video: 'avc1.640028', audio: 'opus', muxVideo: 'avc', muxAudio: 'opus' },
  { container: 'webm', video: 'vp09.00.40.08', audio: 'opus', muxVideo: 'V_VP9', muxAudio: 'A_OPUS' },
  { container: 'webm', video: 'vp8', audio: 'opus', muxVideo: 'V_VP8', muxAudio: 'A_OPUS' },
];

function videoConfig(format) {
  return { codec: format.video, width: WIDTH, height: HEIGHT, framerate: FPS, bitrate: 8e6,
           latencyMode: 'realtime', avc: format.container === 'mp4' ? { format: 'avc' } : undefined };
}
function audioConfig(format) {
  return { codec: format.audio, sampleRate: RATE, numberOfChannels: 1, bitrate: 96000 };
}

async function chooseFormat() {
  if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined') return null;
  for (const format of FORMATS) {
    try {
      const video = await VideoEncoder.isConfigSupported(videoConfig(format));
      const audio = await AudioEncoder.isConfigSupported(audioConfig(format));
      if (video.supported && audio.supported) return format;
    } catch (e) {
      // A codec string this browser does not know: the next one.
    }
  }
  return null;
}

// The palette in BT.709 limited-range YUV (what decoders take an HD picture to be): luma, and
// chroma doubled so that two game pixels' average rounds once.
function paletteYuv() {
  const at = Module._plonk_clip_palette();
  const y = new Uint8Array(256);
  const u2 = new Uint16Array(256);
  const v2 = new Uint16Array(256);
  for (let i = 0; i < 256; ++i) {
    const r = Module.HEAPU8[at + 3 * i];
    const g = Module.HEAPU8[at + 3 * i + 1];
    const b = Module.HEAPU8[at + 3 * i + 2];
    y[i] = Math.round(16 + (46.559 * r + 156.629 * g + 15.812 * b) / 255);
    u2[i] = Math.round(2 * (128 + (-25.664 * r - 86.336 * g + 112 * b) / 255));
    v2[i] = Math.round(2 * (128 + (112 * r - 101.730 * g - 10.270 * b) / 255));
  }
  return { y, u2, v2 };
}

// The 320x200 indices as a 1600x1200 I420 picture: each game pixel a 5x6 block of luma; a chroma
// sample covers two luma columns, which may fall in two game pixels (5 is odd): their average.
function fillI420(indices, palette, planes) {
  const { y: Y, u: U, v: V } = planes;
  const { y: py, u2, v2 } = palette;
  const half = WIDTH / 2;
  for (let gy = 0; gy < 200; ++gy) {
    const row = indices.subarray(gy * 320, gy * 320 + 320);
    const top = gy * 6 * WIDTH;
    for (let gx = 0, o = top; gx < 320; ++gx, o += 5) {
      const l = py[row[gx]];
      Y[o] = l; Y[o + 1] = l; Y[o + 2] = l; Y[o + 3] = l; Y[o + 4] = l;
    }
    for (let r = 1; r < 6; ++r) Y.copyWithin(top + r * WIDTH, top, top + WIDTH);
    const ctop = gy * 3 * half;
    for (let cx = 0; cx < half; ++cx) {
      const a = row[(2 * cx / 5) | 0];
      const b = row[((2 * cx + 1) / 5) | 0];
      U[ctop + cx] = (u2[a] + u2[b] + 2) >> 2;
      V[ctop + cx] = (v2[a] + v2[b] + 2) >> 2;
    }
    for (let r = 1; r < 3; ++r) {
      U.copyWithin(ctop + r * half, ctop, ctop + half);
      V.copyWithin(ctop + r * half, ctop, ctop + half);
    }
  }
}

const COLOUR = { primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false };

async function render(text, seconds) {
  await runtime;
  const format = await chooseFormat();
  if (!format) throw new Error('this browser cannot encode video');
  const palette = paletteYuv();
  const buffer = new Uint8Array(WIDTH * HEIGHT * 3 / 2);
  const planes = { y: buffer.subarray(0, WIDTH * HEIGHT),
                   u: buffer.subarray(WIDTH * HEIGHT, WIDTH * HEIGHT * 5 / 4),
                   v: buffer.subarray(WIDTH * HEIGHT * 5 / 4) };

  // Encoded chunks are small: they are kept, then handed to the muxer in time order.
  const chunks = [];
  let failure = null;
  const video = new VideoEncoder({
    output: (chunk, meta) => chunks.push({ kind: 'video', chunk, meta, t: chunk.timestamp }),
    error: (e) => { failure = failure || e; },
  });
  video.configure(videoConfig(format));
  const room = () => new Promise((resolve) => {
    if (video.encodeQueueSize <= 4 || failure) { resolve(); return; }
    video.addEventListener('dequeue', function wait() {
      if (video.encodeQueueSize <= 4 || failure) {
        video.removeEventListener('dequeue', wait);
        resolve();
      }
    });
  });

  const expected = Math.ceil(seconds * FPS) + 1;
  Module.plonkClipFrame = async (k, pixels) => {
    if (failure) return;
    fillI420(Module.HEAPU8.subarray(pixels, pixels + 64000), palette, planes);
    const frame = new VideoFrame(buffer, { format: 'I420', codedWidth: WIDTH, codedHeight: HEIGHT,
                                           timestamp: Math.round(k * 1e6 / FPS),
                                           duration: Math.round(1e6 / FPS), colorSpace: COLOUR });
    video.encode(frame, { keyFrame: k % (2 * FPS) === 0 });
    frame.close();
    if (k % 30 === 0) postMessage({ type: 'progress', done: Math.min(0.95, k / expected) });
    await room();
  };

  const bytes = new TextEncoder().encode(text);
  const at = Module._malloc(bytes.length + 1);
  Module.HEAPU8.set(bytes, at);
  const status = await Module.ccall('plonk_clip_render', 'number', ['number', 'number', 'number'],
                                    [at, bytes.length, seconds], { async: true });
  Module._free(at);
  if (status !== 0) throw new Error(Module.UTF8ToString(Module._plonk_clip_error()));
  await video.flush();
  if (failure) throw failure;
  video.close();

  // The sound, from the clip's first period, in blocks of a tenth of a second.
  const audio = new AudioEncoder({
    output: (chunk, meta) => chunks.push({ kind: 'audio', chunk, meta, t: chunk.timestamp }),
    error: (e) => { failure = failure || e; },
  });
  audio.configure(audioConfig(format));
  const samples = Module._plonk_clip_sound_samples();
  const first = Module._plonk_clip_sound() >> 1;
  const block = RATE / 10;
  for (let done = 0; done < samples; done += block) {
    const count = Math.min(block, samples - done);
    const data = Module.HEAP16.slice(first + done, first + done + count);
    const piece = new AudioData({ format: 's16', sampleRate: RATE, numberOfFrames: count,
                                  numberOfChannels: 1, timestamp: Math.round(done * 1e6 / RATE),
                                  data });
    audio.encode(piece);
    piece.close();
  }
  await audio.flush();
  if (failure) throw failure;
  audio.close();

  const options = format.container === 'mp4'
    ? { target: new Mp4Muxer.ArrayBufferTarget(), fastStart: 'in-memory',
        firstTimestampBehavior: 'offset',
        video: { codec: format.muxVideo, width: WIDTH, height: HEIGHT, frameRate: FPS },
        audio: { codec: format.muxAudio, sampleRate: RATE, numberOfChannels: 1 } }
    : { target: new WebMMuxer.ArrayBufferTarget(), firstTimestampBehavior: 'offset',
        video: { codec: format.muxVideo, width: WIDTH, height: HEIGHT, frameRate: FPS },
        audio: { codec: format.muxAudio, sampleRate: RATE, numberOfChannels: 1 } };
  const muxer = format.container === 'mp4' ? new Mp4Muxer.Muxer(options) : new WebMMuxer.Muxer(options);
  chunks.sort((a, b) => a.t - b.t || (a.kind === 'video' ? -1 : 1));
  for (const { kind, chunk, meta } of chunks) {
    if (kind === 'video') muxer.addVideoChunk(chunk, meta);
    else muxer.addAudioChunk(chunk, meta);
  }
  muxer.finalize();
  return { bytes: muxer.target.buffer, container: format.container,
           from: Module._plonk_clip_from(), last: Module._plonk_clip_last() };
}

onmessage = async (event) => {
  const { type, text, seconds } = event.data;
  if (type === 'formats') {
    const format = await chooseFormat();
    postMessage({ type: 'formats', container: format ? format.container : null });
    return;
  }
  try {
    const clip = await render(new TextDecoder().decode(text), seconds);
    postMessage({ type: 'done', ...clip }, [clip.bytes]);
  } catch (e) {
    postMessage({ type: 'error', message: String(e && e.message || e) });
  }
};
