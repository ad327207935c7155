// The sound: an audio worklet plays the blocks the game's synthesiser renders (in wasm, on this
// thread) as it asks for them; where worklets are missing or theirs fails to load, a
// ScriptProcessor renders the same way. Browsers may hold the sound until a key or tap; the
// game does not wait for it.
'use strict';

(function () {
  const page = window.plonkPage;
  const params = page.params;
  const testing = page.testing;
  const figures = page.figures;
  let audio = null;

  function startAudio() {
    if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
  }
  page.on('input', startAudio);
  // While the player is away the game renders silence; the output stops too, so that a paused
  // page costs nothing. Back, the two clocks are matched afresh (the audio clock stood still).
  let stoppedAway = false;
  page.on('away', () => {
    if (audio && audio.state === 'running') {
      stoppedAway = true;
      audio.suspend().catch(() => {});
    }
  });
  page.on('back', () => {
    if (!stoppedAway) return;
    stoppedAway = false;
    sync.windows = [];
    sync.least = Infinity;
    sync.since = 0;
    audio.resume().catch(() => {});
  });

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
    const samples = Module.HEAPF32.subarray(at, at + frames);
    const gain = window.plonkSettings ? plonkSettings.gain() : 1;  // the settings' volume
    if (gain !== 1) for (let i = 0; i < samples.length; ++i) samples[i] *= gain;
    return samples;
  }

  // The worklet holds one or two blocks and asks for one whenever it holds less than two: at
  // least 18 ms are in hand when it asks (more than the 10 ms an output device may take at once).
  // Each block wakes this thread once, so smaller blocks cost the page more (256-frame blocks
  // about a sixth more CPU for the whole browser) and miss more often.
  const block = 512, keep = 2 * block;
  async function workletNode() {
    // (The test's stand-in for a worklet that fails to load.)
    const file = testing && params.has('badworklet') ? 'missing-worklet.js' : 'worklet.js';
    await audio.audioWorklet.addModule(file);
    const node = new AudioWorkletNode(audio, 'plonk-output', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
      processorOptions: { block: block, keep: keep } });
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
    return node;
  }
  function scriptProcessorNode() {
    const size = 1024;
    const node = audio.createScriptProcessor(size, 0, 1);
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
    return node;
  }

  async function openAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      page.notice('No sound: this browser has no Web Audio.');
      return;
    }
    audio = new Context({ latencyHint: 'interactive' });
    // (The test's stand-in for a browser that holds the sound until a gesture.)
    if (testing && params.has('held')) audio.suspend();
    let node = null;
    if (audio.audioWorklet && window.AudioWorkletNode && !params.has('noworklet')) {
      try {
        node = await workletNode();
      } catch (e) {
        page.notice('The sound\'s worklet (worklet.js) did not load, so the sound plays the ' +
                    'older way, which may crackle when the page is busy. Reloading may help.');
        console.warn(`plonk: worklet: ${e}`);
      }
    }
    if (!node) node = scriptProcessorNode();
    Module._plonk_web_audio_open(audio.sampleRate, figures.block,
                                 figures.audio === 'worklet' ? keep : 0);
    figures.sampleRate = audio.sampleRate;
    node.connect(audio.destination);
    if (testing && node.port) node.port.postMessage({ tap: Math.round(audio.sampleRate * 5) });
  }
  page.on('ready', () => {
    openAudio().catch((e) => {
      figures.audio = 'failed: ' + e;
      page.notice(`No sound: ${e.message || e}. The game plays on silently; reloading may help.`);
    });
  });

  if (testing) {
    // Whether the next block the output would ask for is silent.
    window.plonkTest.silent = function () {
      if (!audio || !Module._plonk_web_audio_render) return true;
      return render(256, 0, 0).every((v) => v === 0);
    };
    window.plonkTest.audioState = function () { return audio ? audio.state : 'none'; };
    // How far the sound lies behind the game's clock: the page's part (the synthesiser's
    // margin and the worklet's blocks) and the browser's output.
    window.plonkTest.audioLatency = function () {
      if (!audio) return null;
      const pageMs = Module._plonk_web_audio_latency_ms();
      const base = 1000 * (audio.baseLatency || 0), output = 1000 * (audio.outputLatency || 0);
      return { pageMs: +pageMs.toFixed(1), baseMs: +base.toFixed(1), outputMs: +output.toFixed(1),
               totalMs: +(pageMs + base + output).toFixed(1) };
    };
  }
})();
