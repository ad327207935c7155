// The page around the game: the canvas, the keys and touches, the sound, fullscreen, the
// recording's download and the end. The game itself (plonk.js, plonk.wasm) runs on this page's thread and sleeps at each of
// its waits; everything here runs while it sleeps.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const testing = params.has('test');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const image = context.createImageData(320, 200);
  const stage = document.getElementById('stage');
  const again = document.getElementById('again');
  const end = document.getElementById('end');
  const message = document.getElementById('message');
  const encoder = new TextEncoder();
  let ready = false;
  let ended = false;
  let firstFrameAt = 0;

  // For the browser test and the figures (only with ?test in the address).
  const figures = { firstFrameMs: 0, audio: 'none', sampleRate: 0, block: 0, ringFrames: 0,
                    underruns: 0, tapped: null, frames: 0, pictureLagMs: 0 };

  // The picture: as large as the page allows at 4:3, in a whole multiple of 320x240 device
  // pixels when that is nearly as large (each game pixel then the same size), else filling it.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const touchRow = document.getElementById('touch');
    const below = (touchRow.offsetHeight || 0) + (end.hidden ? 0 : end.offsetHeight + 12) +
                  (window.plonkWatch ? window.plonkWatch.below() : 0);
    const width = window.innerWidth;
    const height = Math.max(1, window.innerHeight - below);
    const fit = Math.min(width * ratio / 320, height * ratio / 240);
    const scale = Math.floor(fit) >= 1 && Math.floor(fit) >= 0.8 * fit ? Math.floor(fit) : fit;
    const w = 320 * scale / ratio;
    const h = 240 * scale / ratio;
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
  }
  window.addEventListener('resize', layout);
  layout();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }
  // The buttons give the keys back to the game at once (a focused button would take Space
  // and Enter); a click is no key for the game.
  function onButton(id, action) {
    document.getElementById(id).addEventListener('click', (e) => {
      action();
      e.currentTarget.blur();
    });
  }
  onButton('fullscreen', toggleFullscreen);
  document.addEventListener('fullscreenchange', layout);

  // The session's recording so far, as a plonk-replay script named for the moment: while the
  // game runs it ends with a stop at the period the game has reached, after the end with the
  // period it ended at.
  function downloadRecording() {
    if (!ready) return;
    const at = Module._plonk_web_recording();
    const text = (window.plonkWatch && window.plonkWatch.watchedText()) ||
                 Module.HEAPU8.slice(at, at + Module._plonk_web_recording_size());
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const name = `plonk-${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
                 `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.txt`;
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  onButton('download', downloadRecording);
  onButton('downloadEnd', downloadRecording);

  // The picture, when it changed.
  function draw() {
    if (!ready) return;
    // (A recording being watched has its own picture; watch.js.)
    const at = (Module._plonk_web_watch_frame || Module._plonk_web_frame)();
    if (at === 0) return;
    image.data.set(Module.HEAPU8.subarray(at, at + 320 * 200 * 4));
    context.putImageData(image, 0, 0);
    const now = performance.now();
    if (firstFrameAt === 0) figures.firstFrameMs = firstFrameAt = now;
    figures.pictureLagMs += now - Module._plonk_web_changed_ms();
    ++figures.frames;
  }
  // Once per animation frame.
  function frame() {
    draw();
    if (ended && end.hidden) {
      // The program has given the display back: a blank screen.
      for (let i = 0; i < image.data.length; i += 4) image.data.set([0, 0, 0, 255], i);
      context.putImageData(image, 0, 0);
      end.hidden = false;
      layout();
    }
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
  again.addEventListener('click', () => location.reload());

  // The sound. Browsers may hold it until a key or tap; the game does not wait for it.
  let audio = null;
  function startAudio() {
    if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
  }
  // When the worklet asked, on performance.now(), from the audio clock's frame: the message's
  // own delay, which varies with what else the page is doing, is taken out by keeping the least
  // offset between the two clocks seen over the last two seconds.
  const sync = { windows: [], least: Infinity, since: 0 };
  function askedAt(frame) {
    const now = performance.now();
    const audioMs = frame * 1000 / audio.sampleRate;
    if (now - sync.since > 500) {
      sync.windows.push(sync.least);
      if (sync.windows.length > 3) sync.windows.shift();
      sync.least = Infinity;
      sync.since = now;
    }
    sync.least = Math.min(sync.least, now - audioMs);
    return audioMs + Math.min(sync.least, ...sync.windows);
  }
  function render(frames, held, atMs) {
    const at = Module._plonk_web_audio_render(frames, held, atMs) >> 2;
    return Module.HEAPF32.subarray(at, at + frames);
  }
  async function openAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context({ latencyHint: 'interactive' });
    // (The test's stand-in for a browser that holds the sound until a gesture.)
    if (testing && params.has('held')) audio.suspend();
    const block = 256;
    let node;
    if (audio.audioWorklet && window.AudioWorkletNode && !params.has('noworklet')) {
      await audio.audioWorklet.addModule('worklet.js');
      // The worklet holds two or three blocks (more than the 10 ms an output device may take at
      // once); it asks for one whenever it holds less than three. (Smaller blocks cost more
      // messages and miss more often.)
      node = new AudioWorkletNode(audio, 'plonk-output', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: { block: block, keep: 3 * block } });
      node.port.onmessage = (e) => {
        const d = e.data;
        if (d.need) {
          const samples = render(d.need, d.held, askedAt(d.frame)).slice();
          node.port.postMessage({ samples: samples }, [samples.buffer]);
        } else if (d.tapped) {
          figures.tapped = d.tapped;
        } else if (d.level !== undefined) {
          figures.ringFrames = d.level;
          figures.underruns = d.underruns;
        }
      };
      figures.audio = 'worklet';
      figures.block = block;
    } else {
      // No worklets: a ScriptProcessor renders on this thread.
      const size = 1024;
      node = audio.createScriptProcessor(size, 0, 1);
      let tap = testing ? new Float32Array(Math.round(audio.sampleRate * 5)) : null;
      let tapAt = 0;
      node.onaudioprocess = (e) => {
        const out = e.outputBuffer.getChannelData(0);
        out.set(render(out.length, 0, askedAt(Math.round(e.playbackTime * audio.sampleRate))));
        if (tap) {
          const n = Math.min(out.length, tap.length - tapAt);
          tap.set(out.subarray(0, n), tapAt);
          tapAt += n;
          if (tapAt === tap.length) {
            figures.tapped = tap;
            tap = null;
          }
        }
      };
      figures.audio = 'scriptprocessor';
      figures.block = size;
    }
    Module._plonk_web_audio_open(audio.sampleRate, figures.block,
                                 figures.audio === 'worklet' ? 3 * block : 0);
    figures.sampleRate = audio.sampleRate;
    node.connect(audio.destination);
    if (testing && node.port) node.port.postMessage({ tap: Math.round(audio.sampleRate * 5) });
  }

  // Keys: the web host maps KeyboardEvent.code and .key as the desktop window maps its keys.
  function postKey(kind, code, key, flags) {
    // While a recording is watched its controls take the keys (watch.js).
    const watched = window.plonkWatch ? window.plonkWatch.postKey(kind, code, key, flags) : -1;
    if (watched >= 0) return watched;
    const at = Module._plonk_web_key_text();
    const text = encoder.encode(code.slice(0, 30) + '\0' + key.slice(0, 30) + '\0');
    Module.HEAPU8.set(text.subarray(0, 64), at);
    const result = Module._plonk_web_key(kind, flags);
    // A wait that ends on a key-down looks at once.
    if (Module.plonkKeyWake) Module.plonkKeyWake();
    return result;
  }
  function onKey(e, kind) {
    startAudio();
    if (!ready) return;
    const flags = (e.altKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.shiftKey ? 4 : 0) |
                  (e.getModifierState && e.getModifierState('CapsLock') ? 8 : 0) |
                  (e.repeat ? 16 : 0);
    const result = postKey(kind, e.code || '', e.key || '', flags);
    if (result & 1) e.preventDefault();
    if (result & 2) toggleFullscreen();
  }
  window.addEventListener('keydown', (e) => onKey(e, 1));
  window.addEventListener('keyup', (e) => onKey(e, 0));
  window.addEventListener('blur', () => { if (ready) postKey(2, '', '', 0); });

  // Touch (and the mouse): the left and right thirds of the picture are held arrows, repeating
  // like a keyboard's; the middle is Space. Each is a key press: it leaves the title and captions.
  const repeatDelay = 500, repeatEvery = 1000 / 30;
  let held = null;
  function press(code, key) { if (ready) postKey(1, code, key, 0); }
  function release() {
    if (held) { clearTimeout(held.timer); held = null; }
  }
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    startAudio();
    if (e.pointerType === 'touch') document.body.classList.add('touch'), layout();
    release();
    const box = canvas.getBoundingClientRect();
    const third = Math.floor(3 * (e.clientX - box.left) / box.width);
    const code = third <= 0 ? 'ArrowLeft' : third >= 2 ? 'ArrowRight' : 'Space';
    const key = code === 'Space' ? ' ' : code;
    press(code, key);
    if (code !== 'Space') {
      held = { id: e.pointerId, timer: 0 };
      const repeat = () => { press(code, key); held.timer = setTimeout(repeat, repeatEvery); };
      held.timer = setTimeout(repeat, repeatDelay);
    }
    if (canvas.setPointerCapture) canvas.setPointerCapture(e.pointerId);
  });
  for (const name of ['pointerup', 'pointercancel', 'lostpointercapture'])
    canvas.addEventListener(name, (e) => { if (held && held.id === e.pointerId) release(); });
  for (const button of document.querySelectorAll('#touch button')) {
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      startAudio();
      press(button.dataset.code, button.dataset.key);
    });
  }
  window.addEventListener('touchstart', () => {
    if (!document.body.classList.contains('touch')) { document.body.classList.add('touch'); layout(); }
  }, { passive: true });
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
    document.body.classList.add('touch');
    layout();
  }

  window.addEventListener('error', (e) => {
    message.textContent = 'The game stopped: ' + (e.message || e.error);
    message.hidden = false;
  });

  // The game's module (plonk.js) reads this.
  window.Module = {
    onRuntimeInitialized: function () {
      ready = true;
      openAudio().catch((e) => { figures.audio = 'failed: ' + e; });
    },
    plonkEnded: function () { ended = true; },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };

  if (testing) {
    window.plonkTest = {
      figures: figures,
      // The waits' lateness so far (see plonk_web_wait_figures).
      waits: function () {
        const at = Module._plonk_web_wait_figures() >> 3;
        const f = Array.from(new Float64Array(Module.HEAPU8.buffer, at * 8, 9));
        return { count: f[0], p50: f[1], p90: f[2], p99: f[3], p999: f[4], max: f[5],
                 lastPeriod: f[6], lastLateMs: f[7], periodNow: f[8] };
      },
      audioState: function () { return audio ? audio.state : 'none'; },
      // How far the sound lies behind the game's clock: the page's part (the synthesiser's
      // margin and the worklet's blocks) and the browser's output.
      audioLatency: function () {
        if (!audio) return null;
        const page = Module._plonk_web_audio_latency_ms();
        const base = 1000 * (audio.baseLatency || 0), output = 1000 * (audio.outputLatency || 0);
        return { pageMs: +page.toFixed(1), baseMs: +base.toFixed(1), outputMs: +output.toFixed(1),
                 totalMs: +(page + base + output).toFixed(1) };
      },
      ended: function () { return ended; },
      // Puts the game's latest picture on the canvas now, not at the next animation frame.
      draw: draw,
    };
  }
})();
