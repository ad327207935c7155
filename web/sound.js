// The sound: one square-wave oscillator in the browser's audio graph plays the speaker, its
// frequency and level set ahead at the instants the game's tone schedule gives (on the audio
// clock, a fixed latency behind the game's). The browser renders it all itself: no script runs
// on its audio thread and the page's thread wakes for no sound block; the schedule is looked at
// after each wait of the game's, where tones are queued and cut. In a silence the output rests
// (the context suspended, so the browser renders nothing), and wakes as a tone is queued: it
// runs again within a few ms, well before the tone is due. Browsers may hold the sound until a
// key or tap; the game does not wait for it.
'use strict';

(function () {
  const page = window.plonkPage;
  const params = page.params;
  const testing = page.testing;
  const figures = page.figures;
  const level = 0.25;  // the synthesiser's, so the page is as loud as the desktop
  let audio = null, oscillator = null, speaker = null, volume = null;
  let volumeLevel = -1;
  let latencyMs = 0;
  // Resting: suspended by the page for a silence. The audio clock stood still meanwhile, so
  // it is placed afresh once it moves on from where it stopped.
  const restAfterMs = 200;  // past the last tone's tail (the latency) and short gaps
  let resting = false, silentSince = NaN, stoodAt = 0, resumedAt = 0, retry = 0;
  // (Counted for the tests: rests, wakes, and tones that a wake set after they were due.)
  let waking = false;
  figures.rests = figures.wakes = figures.lateWakes = 0;
  let tapping = false;  // (the test tap's seconds are whole: no rest while it records)

  function resume() {
    resting = false;
    silentSince = NaN;
    sync.windows = [];
    sync.least = Infinity;
    sync.since = 0;
    setOffset = NaN;
    stoodAt = audio.currentTime;
    resumedAt = performance.now();
    audio.resume().catch(() => {});
  }
  // Whether anything is to be heard from now on (the settings' volume may be 0).
  function audible() {
    return Module._plonk_web_audio_silent() === 0 && volumeGain() > 0;
  }
  function volumeGain() {
    return level * (window.plonkSettings ? plonkSettings.gain() : 1);
  }
  function startAudio() {
    if (audio && audio.state === 'suspended' && !page.away) resume();
  }
  page.on('input', startAudio);
  // While the player is away the game is silent; the output stops too, so that a paused page
  // costs nothing. Back, the two clocks are matched afresh (the audio clock stood still).
  let stoppedAway = false;
  page.on('away', () => {
    feed();
    if (audio && (audio.state === 'running' || resting)) {
      stoppedAway = true;
      resting = false;
      audio.suspend().catch(() => {});
    }
  });
  page.on('back', () => {
    if (!stoppedAway) return;
    stoppedAway = false;
    resume();
  });

  // The audio clock's place on performance.now(): its time moves on in bursts, a block of
  // frames at a time, so the least offset between the two clocks seen over the last two seconds
  // stands for it. NaN until the clock has moved since it last started (at first it says 0, after
  // a suspension the instant it stopped at).
  const sync = { windows: [], least: Infinity, since: 0 };
  function audioOffsetMs(now) {
    if (!(audio.currentTime > stoodAt)) return NaN;
    if (now - sync.since > 500) {
      sync.windows.push(sync.least);
      if (sync.windows.length > 3) sync.windows.shift();
      sync.least = Infinity;
      sync.since = now;
    }
    sync.least = Math.min(sync.least, now - audio.currentTime * 1000);
    return Math.min(sync.least, ...sync.windows);
  }

  // The game's latest schedule onto the oscillator, from the period under way on, unless it is
  // the one already set and the clocks have not moved apart.
  let setOffset = NaN;
  function feed() {
    if (!audio || !Module._plonk_web_audio_update) return;
    if (resting) {
      Module._plonk_web_audio_update();
      if (audible()) {
        waking = true;
        resume();
      }
      return;
    }
    if (audio.state !== 'running') return;
    const gain = volumeGain();
    if (gain !== volumeLevel) volume.gain.setValueAtTime(volumeLevel = gain, audio.currentTime);
    const now = performance.now();
    const offset = audioOffsetMs(now);
    if (Number.isNaN(offset)) {
      // Just started: looked at again shortly, as the next wait may be far off.
      if (!retry && now - resumedAt < 200) retry = setTimeout(() => { retry = 0; feed(); }, 2);
      return;
    }
    const count = Module._plonk_web_audio_update();
    if (count < 0 && Math.abs(offset - setOffset) < 0.5) {
      rest(now);
      return;
    }
    setOffset = offset;
    const n = count < 0 ? Module._plonk_web_audio_count() : count;
    const changes = new Float64Array(Module.HEAPU8.buffer, Module._plonk_web_audio_changes(), 2 * n);
    const shift = latencyMs - offset;
    const from = Math.max(audio.currentTime, (changes[0] + shift) / 1000);
    oscillator.frequency.cancelScheduledValues(from);
    speaker.gain.cancelScheduledValues(from);
    for (let i = 0; i < 2 * n; i += 2) {
      const due = (changes[i] + shift) / 1000, t = Math.max(from, due), f = changes[i + 1];
      if (f > 0) oscillator.frequency.setValueAtTime(f, t);
      speaker.gain.setValueAtTime(f > 0 ? 1 : 0, t);
      if (waking && f > 0 && due < audio.currentTime) ++figures.lateWakes;
    }
    if (waking) ++figures.wakes;
    waking = false;
    rest(now);
  }
  // Silent for a while from now on, and no more to play: the output rests.
  function rest(now) {
    if (audible() || tapping) {
      silentSince = NaN;
    } else if (Number.isNaN(silentSince)) {
      silentSince = now;
    } else if (now - silentSince >= restAfterMs) {
      resting = true;
      ++figures.rests;
      audio.suspend().catch(() => {});
    }
  }

  // (Tests only: the first 5 s of what is played, for its tones and loudness.)
  function tap() {
    const node = audio.createScriptProcessor(1024, 1, 1);
    let taken = new Float32Array(Math.round(audio.sampleRate * 5)), length = 0;
    tapping = true;
    node.onaudioprocess = (e) => {
      const input = e.inputBuffer.getChannelData(0);
      const n = Math.min(input.length, taken.length - length);
      taken.set(input.subarray(0, n), length);
      length += n;
      if (length === taken.length) {
        figures.tapped = taken;
        taken = null;
        tapping = false;
        node.onaudioprocess = null;
        volume.disconnect(node);
        node.disconnect();
      }
    };
    volume.connect(node);
    node.connect(audio.destination);
  }

  function openAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      page.notice('No sound: this browser has no Web Audio.');
      return;
    }
    audio = new Context({ latencyHint: 'interactive' });
    resumedAt = performance.now();
    // (The test's stand-in for a browser that holds the sound until a gesture.)
    if (testing && params.has('held')) audio.suspend();
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    speaker = audio.createGain();
    speaker.gain.value = 0;
    volume = audio.createGain();
    oscillator.connect(speaker);
    speaker.connect(volume);
    volume.connect(audio.destination);
    oscillator.start();
    latencyMs = Module._plonk_web_audio_latency_ms();
    figures.audio = 'oscillator';
    figures.sampleRate = audio.sampleRate;
    audio.addEventListener('statechange', feed);
    page.on('ran', feed);
    if (testing) tap();
    feed();
  }
  page.on('ready', () => {
    try {
      openAudio();
    } catch (e) {
      figures.audio = 'failed: ' + e;
      page.notice(`No sound: ${e.message || e}. The game plays on silently; reloading may help.`);
    }
  });

  if (testing) {
    // Whether the sound as last scheduled is silent from now on.
    window.plonkTest.silent = function () {
      return !Module._plonk_web_audio_silent || Module._plonk_web_audio_silent() === 1;
    };
    // 'resting' while the page has the output suspended for a silence.
    window.plonkTest.audioState = function () {
      return audio ? (resting && audio.state === 'suspended' ? 'resting' : audio.state) : 'none';
    };
    // How far the sound lies behind the game's clock: the page's part (the latency it
    // schedules at) and the browser's output.
    window.plonkTest.audioLatency = function () {
      if (!audio) return null;
      const base = 1000 * (audio.baseLatency || 0), output = 1000 * (audio.outputLatency || 0);
      return { pageMs: +latencyMs.toFixed(1), baseMs: +base.toFixed(1), outputMs: +output.toFixed(1),
               totalMs: +(latencyMs + base + output).toFixed(1) };
    };
  }
})();
