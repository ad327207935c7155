// The sound's last step: plays the blocks the game's synthesiser renders (on the page's
// thread, in wasm), keeping a few blocks in hand and asking for the next one as it plays.
'use strict';

class PlonkOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.block = o.block;
    this.keep = o.keep;
    this.ring = new Float32Array(16384);
    this.read = 0;
    this.level = 0;
    this.asked = 0;
    this.underruns = 0;
    this.quanta = 0;
    // A test-only tap: a copy of what was played, from when it was asked for.
    this.tap = null;
    this.tapAt = 0;
    this.port.onmessage = (e) => {
      const d = e.data;
      if (d.samples) {
        this.push(d.samples);
        this.asked = Math.max(0, this.asked - d.samples.length);
      } else if (d.tap) {
        this.tap = new Float32Array(d.tap);
        this.tapAt = 0;
      }
    };
    this.ask();
  }

  push(samples) {
    const size = this.ring.length;
    let write = (this.read + this.level) % size;
    for (let i = 0; i < samples.length && this.level < size; ++i) {
      this.ring[write] = samples[i];
      write = (write + 1) % size;
      ++this.level;
    }
  }

  // Asks for blocks while it holds less than keep frames; each request says how many frames
  // will play before the block (at most keep) and the audio clock's frame when it was asked.
  ask() {
    while (this.level + this.asked < this.keep) {
      this.port.postMessage({ need: this.block, held: this.level + this.asked, frame: currentFrame });
      this.asked += this.block;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const size = this.ring.length;
    const n = Math.min(out.length, this.level);
    for (let i = 0; i < n; ++i) {
      out[i] = this.ring[this.read];
      this.read = (this.read + 1) % size;
    }
    this.level -= n;
    if (n < out.length) {
      out.fill(0, n);
      ++this.underruns;
    }
    if (this.tap) {
      const m = Math.min(out.length, this.tap.length - this.tapAt);
      this.tap.set(out.subarray(0, m), this.tapAt);
      this.tapAt += m;
      if (this.tapAt === this.tap.length) {
        this.port.postMessage({ tapped: this.tap }, [this.tap.buffer]);
        this.tap = null;
      }
    }
    // The ring's level now and then, for the figures.
    if (++this.quanta % 375 === 0)
      this.port.postMessage({ level: this.level, underruns: this.underruns });
    this.ask();
    return true;
  }
}

registerProcessor('plonk-output', PlonkOutput);
