// The picture: canvas#screen holds the game's own 320x200 pixels; canvas#view shows them at
// 4:3 in device pixels, scaled in wasm by the desktop's scaler (each game pixel flat, only the
// rows and columns that straddle an edge blended), so every game row and column is the same
// size to within one device pixel at any size and device pixel ratio. Only the rectangles that
// changed are put on either canvas, and only after the game drew.
'use strict';

(function () {
  const page = window.plonkPage;
  const screen = document.getElementById('screen');
  const view = document.getElementById('view');
  const picture = document.getElementById('picture');
  const bar = document.getElementById('bar');
  const below = document.getElementById('below');
  const screenContext = screen.getContext('2d');
  // Desynchronized: the shown picture goes to the display on its own, without a commit of the
  // page's layers at each frame (about a tenth less CPU for the whole browser).
  const viewContext = view.getContext('2d', { alpha: false, desynchronized: true });
  let screenImage = null, viewImage = null;  // views of the wasm memory, remade when it grows
  let pending = false;
  let lastDrawn = -Infinity;  // when the latest picture went up
  let firstFrameAt = 0;

  // As large as the page allows below the bar at 4:3, in a whole multiple of 320x240 device
  // pixels when that is nearly as large (no edge then needs blending), placed on whole device
  // pixels so that the compositor copies it rather than resampling it.
  // The room for it is between the bar and what lies under it, or what touch.js gives
  // (page.room: beside the buttons on a phone held sideways, and always the largest size there).
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = page.room ? page.room() : { left: 0, top: bar.offsetHeight, width: window.innerWidth,
      height: window.innerHeight - bar.offsetHeight - (below.offsetHeight || 0), largest: false };
    const width = Math.max(1, room.width), height = Math.max(1, room.height), top = room.top;
    const fit = Math.min(width * ratio / 320, height * ratio / 240);
    const whole = !room.largest && Math.floor(fit) >= 1 && Math.floor(fit) >= 0.8 * fit;
    const scale = whole ? Math.floor(fit) : fit;
    const w = Math.max(1, Math.floor(320 * scale)), h = Math.max(1, Math.floor(240 * scale));
    const left = (Math.round(room.left * ratio) + Math.round((width * ratio - w) / 2)) / ratio;
    const y = (Math.round(top * ratio) + Math.round((height * ratio - h) / 2)) / ratio;
    picture.style.left = left + 'px';
    picture.style.top = y + 'px';
    picture.style.width = w / ratio + 'px';
    picture.style.height = h / ratio + 'px';
    below.style.top = (y + h / ratio) + 'px';
    if (view.width !== w || view.height !== h) {
      view.width = w;
      view.height = h;
      viewImage = null;
      if (page.ready) {
        Module._plonk_web_view(w, h);
        ask();
      }
    }
  }
  page.layout = layout;
  page.on('layout', layout);
  window.addEventListener('resize', layout);
  // A change of device pixel ratio (a zoom, another screen) is no resize.
  (function watchRatio() {
    if (!window.matchMedia) return;
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const changed = () => { layout(); watchRatio(); };
    if (query.addEventListener) query.addEventListener('change', changed, { once: true });
  })();
  layout();

  function images() {
    const heap = Module.HEAPU8.buffer;
    if (!screenImage || screenImage.data.buffer !== heap) {
      screenImage = new ImageData(new Uint8ClampedArray(heap, Module._plonk_web_game_pixels(),
                                                        320 * 200 * 4), 320, 200);
      viewImage = null;
    }
    if (!viewImage || viewImage.data.buffer !== heap) {
      viewImage = new ImageData(new Uint8ClampedArray(heap, Module._plonk_web_shown_pixels(),
                                                      view.width * view.height * 4),
                                view.width, view.height);
    }
  }

  // The game's latest picture onto both canvases, where it changed.
  function draw() {
    pending = false;
    if (!page.ready || page.ended) return;
    // (A recording being watched has its own picture; watch.js.)
    const count = (Module._plonk_web_watch_frame || Module._plonk_web_frame)();
    if (count === 0) return;
    images();
    const areas = new Int32Array(Module.HEAPU8.buffer, Module._plonk_web_areas(), 8 * count);
    for (let i = 0; i < count; ++i) {
      const a = areas.subarray(8 * i, 8 * i + 8);
      screenContext.putImageData(screenImage, 0, 0, a[0], a[1], a[2] - a[0], a[3] - a[1]);
      viewContext.putImageData(viewImage, 0, 0, a[4], a[5], a[6] - a[4], a[7] - a[5]);
    }
    const figures = page.figures;
    const now = performance.now();
    lastDrawn = now;
    if (firstFrameAt === 0) {
      figures.firstFrameMs = firstFrameAt = now;
      document.getElementById('loading').hidden = true;
    }
    figures.pictureLagMs += now - Module._plonk_web_changed_ms();
    ++figures.frames;
    // (The instants of the latest pictures shown, for the tests.)
    if (page.testing) {
      figures.shownAt.push(now);
      if (figures.shownAt.length > 4000) figures.shownAt.splice(0, 2000);
    }
  }
  // The game drew: its picture goes on the canvases in time for the display's next refresh, so
  // that motion is paced to the display as on the desktop: about 60 a second on a 60 Hz display,
  // one a refresh, the first the game draws in it (the game draws 80-100 a second in play, so
  // the others are overtaken before the display could show them). The shown canvas,
  // desynchronized, goes to the display at its next refresh on its own, so the picture is put
  // on it in the game's own task, as the game goes to sleep: a task of its own for each picture
  // (an animation frame, a worker's message) costs the browser more than the picture does.
  // A picture drawn while one already went up in this refresh waits for the game's next run in
  // the next one, unless the game sleeps past that: then it goes up at once. "Save power" in the
  // settings shows about 30 a second instead (below).
  const savePower = () => window.plonkSettings && plonkSettings.savePower && plonkSettings.savePower();
  const savePowerMs = 29;  // (every third of the game's pictures in play, 30.6 ms apart)
  // The display's refreshes: their period and the instant of one, learned from a few of the
  // page's own animation frames every 2 s while pictures come (so that a still or paused page
  // asks for none).
  const refresh = { period: 1000 / 60, at: 0, learning: false, learnedAt: -Infinity };
  function learnRefresh() {
    refresh.learning = true;
    const times = [];
    const frame = (t) => {
      times.push(t);
      if (times.length < 6) {
        requestAnimationFrame(frame);
        return;
      }
      // (The median gap: a refresh the browser missed makes one gap twice as long. On the same
      // display, the whole refreshes since the last instant learned give the period exactly,
      // so that the refreshes counted from it do not drift.)
      const gaps = times.slice(1).map((x, i) => x - times[i]).sort((a, b) => a - b);
      const gap = gaps[gaps.length >> 1];
      if (gap >= 2 && gap <= 50) {
        const count = Math.round((t - refresh.at) / gap);
        const since = count > 0 ? (t - refresh.at) / count : 0;
        refresh.period = refresh.at > 0 && Math.abs(since - gap) < 0.02 * gap ? since : gap;
      }
      refresh.at = t;
      refresh.learning = false;
      refresh.learnedAt = performance.now();
    };
    requestAnimationFrame(frame);
  }
  const refreshOf = (t) => Math.floor((t - refresh.at) / refresh.period);
  page.on('ran', (nextWakeMs) => {
    if (!pending) return;
    const now = performance.now();
    if (savePower()) {
      // At most one in savePowerMs, unless the game wakes only later still. In play the game
      // draws one every 10-12 ms, so every third goes up, evenly.
      if (now - lastDrawn >= savePowerMs || nextWakeMs - lastDrawn > 1.5 * savePowerMs) draw();
      return;
    }
    if (!refresh.learning && now - refresh.learnedAt > 2000) learnRefresh();
    const k = refreshOf(now);
    if (refreshOf(lastDrawn) !== k || !(nextWakeMs < refresh.at + (k + 2) * refresh.period)) draw();
  });
  // (Not drawn by the game: a new size, the first picture, a recording moved while paused.)
  function ask() {
    pending = true;
    if (!Module.plonkRunning) queueMicrotask(() => { if (pending) draw(); });
  }
  page.drawNow = draw;
  // Puts the game's latest picture on the canvases now, not at the next refresh; and the
  // refreshes as the page has learned them.
  if (window.plonkTest) {
    window.plonkTest.draw = draw;
    window.plonkTest.refresh = () => ({ period: refresh.period, at: refresh.at });
  }
  page.on('picture', ask);
  page.on('ready', () => {
    Module._plonk_web_view(view.width, view.height);
    ask();
  });
  // The shown picture's pixels, top row first (for the tests).
  if (window.plonkTest) {
    window.plonkTest.viewPixels = () => viewContext.getImageData(0, 0, view.width, view.height).data;
    // The game pixels whose middle, in the shown picture, is not that pixel's colour.
    window.plonkTest.viewMismatches = () => {
      const vd = window.plonkTest.viewPixels();
      const sd = screenContext.getImageData(0, 0, 320, 200).data;
      let wrong = 0;
      for (let y = 0; y < 200; ++y) {
        for (let x = 0; x < 320; ++x) {
          const vx = Math.floor((x + 0.5) * view.width / 320), vy = Math.floor((y + 0.5) * view.height / 200);
          const a = 4 * (vy * view.width + vx), b = 4 * (y * 320 + x);
          if (vd[a] !== sd[b] || vd[a + 1] !== sd[b + 1] || vd[a + 2] !== sd[b + 2]) ++wrong;
        }
      }
      return wrong;
    };
  }

  // After the end: the picture blank under the end panel.
  page.on('ended', () => {
    for (const [canvas, context] of [[screen, screenContext], [view, viewContext]]) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
  });
})();
