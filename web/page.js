// The page around the game: loading it (and saying so when that fails), the keys, pausing
// while the player is away, the recording's download and the end. The game itself (plonk.js,
// plonk.wasm) runs on this page's thread and sleeps at each of its waits; everything here runs
// while it sleeps. The picture (picture.js), the sound (sound.js), touch and the Alt keypad
// (touch.js) and gamepads (pad.js) hang on window.plonkPage, as may other modules:
//   plonkPage.addEndAction(button)     a button on the end panel, after "Download recording"
//   plonkPage.addCornerButton(button)  a button in the bar above the picture, before Fullscreen
//   plonkPage.on(name, f)              'ready', 'ended', 'away', 'back', 'layout'
//   plonkPage.hold(reason, on)         holds the game still while on (the settings panel)
//   plonkPage.say(text), setTitle(s)   the live region's words, and the title's state
//   plonkPage.focusPicture()           gives the game the keys
// (touch.js adds plonkPage.room, where the picture goes, which picture.js asks.)
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const testing = params.has('test');
  const stage = document.getElementById('stage');
  const endPanel = document.getElementById('end-panel');
  const paused = document.getElementById('paused');
  const corner = document.getElementById('corner');
  const encoder = new TextEncoder();
  const listeners = {};
  let failed = false;

  const page = window.plonkPage = {
    params: params,
    testing: testing,
    ready: false,
    ended: false,
    away: false,
    // For the browser test and the figures (only with ?test in the address).
    figures: { firstFrameMs: 0, audio: 'none', sampleRate: 0, tapped: null, frames: 0,
               pictureLagMs: 0, shownAt: [] },
    // (A module that comes after the game started hears 'ready' at once.)
    on: function (name, f) {
      (listeners[name] = listeners[name] || []).push(f);
      if (name === 'ready' && page.ready) f();
    },
    emit: function (name, value) { for (const f of listeners[name] || []) f(value); },
    addEndAction: function (button) { endPanel.querySelector('.actions').appendChild(button); },
    addCornerButton: function (button) {
      corner.insertBefore(button, document.getElementById('fullscreen'));
    },
  };

  // A failure the player can do nothing about in the game: what failed and what to try, over
  // the picture, in words, with the browser's or the game's own message behind "Details"; the
  // page stays as it is (buttons work, nothing waits on it). (An address without its slash has
  // already been told, by index.html.)
  page.fail = function (title, text, detail) {
    if (failed || window.plonkNoSlash) return;
    failed = true;
    const box = document.getElementById('failure');
    box.querySelector('h1').textContent = title;
    box.querySelector('p').textContent = text;
    const details = box.querySelector('details');
    details.querySelector('pre').textContent = detail || '';
    details.hidden = !detail;
    box.hidden = false;
    document.getElementById('loading').hidden = true;
    console.warn(`plonk: ${title} ${text} ${detail || ''}`);
  };
  // What stopped the game, in words, from the message of the wasm or the browser.
  function stopped(detail) {
    const said = String(detail);
    if (/bad_alloc|out of memory|OOM|Cannot enlarge memory|Out of memory/i.test(said)) {
      page.fail('The game ran out of memory.',
                'Close some other tabs or programs and reload the page to play again.', said);
    } else {
      page.fail('The game stopped.', 'Something went wrong inside the game. Reload the page to play again.',
                said);
    }
  }
  // Something the game goes on without (the sound, say): a line for some seconds.
  page.notice = function (text) {
    const notice = document.getElementById('page-notice');
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(page.notice.timer);
    page.notice.timer = setTimeout(() => { notice.hidden = true; }, 12000);
  };
  document.getElementById('reload').addEventListener('click', () => location.reload());

  // A button clicked with the mouse or a finger gives the keys back to the game at once (a
  // focused button would take Space and Enter); one pressed from the keyboard keeps the focus,
  // so that the player goes on from there. A click is no key for the game.
  page.focusPicture = () => stage.focus({ preventScroll: true });
  page.onButton = function (element, action) {
    element.addEventListener('click', (e) => {
      action(e);
      if (e.detail !== 0) page.focusPicture();
    });
  };

  // The same for any button of the page's or another module's (the settings panel's aside):
  // clicked, the keys go back to the game, after the button's own handlers.
  document.addEventListener('click', (e) => {
    const b = e.detail !== 0 && e.target.closest ? e.target.closest('button') : null;
    if (b && b === document.activeElement && !b.closest('[role=dialog]')) page.focusPicture();
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }
  page.onButton(document.getElementById('fullscreen'), toggleFullscreen);
  document.addEventListener('fullscreenchange', () => page.emit('layout'));

  // The session's recording so far, as a plonk-replay script named for the moment: while the
  // game runs it ends with a stop at the period the game has reached, after the end with the
  // period it ended at.
  page.recording = function () {
    // (While a recording is watched, that recording; watch.js.)
    const watched = window.plonkWatch && window.plonkWatch.watchedText();
    if (watched) return new TextEncoder().encode(watched);
    const at = Module._plonk_web_recording();
    return Module.HEAPU8.slice(at, at + Module._plonk_web_recording_size());
  };
  page.downloadRecording = function () {
    if (!page.ready) return;
    const text = page.recording();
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
  };
  page.onButton(document.getElementById('download'), page.downloadRecording);
  page.onButton(document.getElementById('downloadEnd'), page.downloadRecording);
  page.onButton(document.getElementById('again'), () => location.reload());

  // Away: the page hidden, or the window (or the frame it is embedded in) without the focus.
  // The game's clock stands still and the sound is silent until the player clicks or presses
  // a key; that click or key only brings the game back. ?nopause plays on regardless. The
  // settings panel holds the game the same way while it is open (page.hold), with no overlay:
  // page.away says the game stands still, for whichever reason.
  const pauseAway = !params.has('nopause');
  const holds = new Set();  // 'away' (the player), and what else holds the game ('settings')
  function setHeld(reason, on) {
    if (on === holds.has(reason)) return;
    if (on) holds.add(reason); else holds.delete(reason);
    const still = holds.size > 0;
    paused.hidden = !holds.has('away');
    if (still === page.away) return;
    page.away = still;
    Module._plonk_web_away(still ? 1 : 0);
    page.emit(still ? 'away' : 'back');
  }
  page.setAway = function (away) {
    // (The settings' "Pause when away" is read each time: it may change while playing.)
    const settingsPause = !window.plonkSettings || plonkSettings.pauseAway();
    if (away && (!pauseAway || !settingsPause)) return;
    if (!page.ready || page.ended) return;
    // A recording being watched is no game to pause (watch.js has its own pause).
    if (away && window.plonkWatch && window.plonkWatch.watchedText()) return;
    setHeld('away', away);
  };
  // Whether the player is away (the overlay says so), not only the game held.
  page.isAway = () => holds.has('away');
  page.hold = function (reason, on) {
    if (on && (!page.ready || page.ended || (window.plonkWatch && window.plonkWatch.watchedText()))) return;
    setHeld(reason, on);
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') page.setAway(true);
  });
  window.addEventListener('blur', () => {
    // Alt let go where the page cannot see it must not stay held.
    if (page.ready) page.postKey(2, '', '', 0);
    gameKeysDown.clear();
    page.setAway(true);
  });

  // Keys: the web host maps KeyboardEvent.code and .key as the desktop window maps its keys,
  // and says which ones the page keeps from the browser.
  page.postKey = function (kind, code, key, flags) {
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
  };
  // A key-down from a touch button, the keypad or a pad; while away it only brings the game
  // back.
  page.press = function (code, key, flags) {
    page.emit('input');
    if (!page.ready) return;
    if (page.away) {
      page.setAway(false);
      return;
    }
    page.postKey(1, code, key, flags || 0);
  };
  // The game takes the keys only while the picture (or nothing) has the focus: a focused
  // button, link, slider or field takes its own (Enter, Space, the arrows), and Escape there
  // gives the focus back to the picture. A key that went down for the game comes up for it.
  const controls = 'button, a[href], input, select, textarea, [contenteditable], [tabindex]:not(#stage):not(#view):not(#paused)';
  page.controlFocused = function () {
    const a = document.activeElement;
    return !!(a && a !== document.body && a.closest && a.closest(controls));
  };
  const gameKeysDown = new Set();
  const browserKeys = (e) => e.ctrlKey || e.metaKey || e.code === 'F5' || e.code === 'Tab' ||
                             (e.altKey && (e.code === 'ArrowLeft' || e.code === 'ArrowRight'));
  function onKey(e, kind) {
    if (kind === 1 ? page.controlFocused() : !gameKeysDown.has(e.code) && page.controlFocused()) {
      if (kind === 1 && e.code === 'Escape' && !e.defaultPrevented) {
        e.preventDefault();
        page.focusPicture();
      }
      return;
    }
    page.emit('input');
    if (!page.ready) return;
    if (page.away) {
      // The key that brings the game back is no key for the game; the browser's stay its own.
      if (kind === 1 && !browserKeys(e) && !/^(Alt|Shift|Control|Meta)/.test(e.code)) {
        e.preventDefault();
        page.setAway(false);
      }
      return;
    }
    const flags = (e.altKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.shiftKey ? 4 : 0) |
                  (e.getModifierState && e.getModifierState('CapsLock') ? 8 : 0) |
                  (e.repeat ? 16 : 0) | (e.metaKey ? 32 : 0);
    // A key bound elsewhere in the settings reaches the game as the game's own key (a
    // recording being watched has its own controls).
    const watching = window.plonkWatch && window.plonkWatch.watchedText() !== null;
    const bound = !watching && window.plonkSettings && plonkSettings.mapKey(e.code, e.altKey);
    if (kind === 1) gameKeysDown.add(e.code); else gameKeysDown.delete(e.code);
    const result = page.postKey(kind, bound ? bound.code : e.code || '',
                                bound ? bound.key : e.key || '', flags);
    if (result & 1) e.preventDefault();
    if (result & 2) toggleFullscreen();
  }
  window.addEventListener('keydown', (e) => onKey(e, 1));
  window.addEventListener('keyup', (e) => onKey(e, 0));
  // A pointer anywhere gives the page the keyboard (in a frame, from the page around it); on a
  // paused game it brings the game back.
  window.addEventListener('pointerdown', (e) => {
    page.emit('input');
    // (A pointer on a control or in a panel leaves the focus to the browser.)
    const onControl = e.target.closest && e.target.closest(`${controls}, [role=dialog]`);
    if (!onControl || document.activeElement === document.body || !document.activeElement) {
      page.focusPicture();
    }
    window.focus();
    if (page.isAway() && e.target.closest && !e.target.closest('#bar')) {
      // Only the game comes back: the picture's own touch handlers do not see this one.
      e.preventDefault();
      e.stopPropagation();
      page.setAway(false);
    }
  }, true);

  // What assistive technology hears (the live region, #live) and the title: the game's state as
  // the game tells it (paused, the stage in play, the end; watch.js tells the watch's place).
  const live = document.getElementById('live');
  const name = document.title;
  let stageInPlay = 0;
  let saying = 0;  // the latest words' number: words given later win over ones still waiting
  page.say = function (text) {
    const mine = ++saying;
    if (live.textContent !== text) {
      live.textContent = text;
      return;
    }
    // (The same words again are heard again only once the region has changed.)
    live.textContent = '';
    setTimeout(() => { if (mine === saying) live.textContent = text; }, 50);
  };
  page.setTitle = function (state) { document.title = state ? `${state} \u00b7 ${name}` : name; };
  const playingTitle = () => page.setTitle(stageInPlay ? `Stage ${stageInPlay}` : '');
  page.on('away', () => {
    page.say('Paused');
    page.setTitle('Paused');
  });
  page.on('back', () => {
    page.say(stageInPlay ? `Playing, stage ${stageInPlay}` : 'Playing');
    playingTitle();
  });
  function onStage(stage, before = '') {
    // (A recording watched tells its place instead; watch.js.)
    if (stage < 1 || stage > 4 || page.ended || (window.plonkWatch && window.plonkWatch.watchedText())) return;
    stageInPlay = stage;
    page.say(`${before}Stage ${stage}`);
    if (!page.away) playingTitle();
  }
  // The stage in play now, said after before (a watched game taken over; before play begins
  // only that is said).
  page.tellStage = function (before) {
    const stage = Module._plonk_web_stage();
    if (stage >= 1 && stage <= 4) onStage(stage, `${before}. `);
    else page.say(before);
  };

  // The end: the end panel over the blank picture, the touch buttons gone.
  function onEnded() {
    page.ended = true;
    paused.hidden = true;
    endPanel.hidden = false;
    document.body.classList.add('ended');
    page.say(document.getElementById('end-heading').textContent);
    page.setTitle('Game over');
    page.emit('ended');
    page.emit('layout');
    // (Only on a page that has the focus: a frame never takes it from the page around.)
    if (document.hasFocus()) document.getElementById('again').focus({ preventScroll: true });
  }

  // Loading: plonk.js, then plonk.wasm. Every way it can fail says what failed.
  function fileFailed(detail) {
    const said = String(detail);
    if (/CompileError/.test(said)) {
      page.fail('This browser cannot run the game\'s WebAssembly, or its file arrived damaged.',
                'Reload the page. If it happens again, try a current version of a common browser.', said);
    } else if (/LinkError/.test(said)) {
      page.fail('The game\'s files do not belong together.',
                'The game\'s script and its WebAssembly come from two versions. Reload the page; ' +
                'if it happens again, tell the site.', said);
    } else if (/bad_alloc|out of memory|OOM|Cannot enlarge memory/i.test(said)) {
      stopped(said);
    } else {
      page.fail('The game could not be loaded: a file of the game did not arrive whole.',
                'Check the connection and reload the page. If it happens again, the site\'s copy ' +
                'of the game may be incomplete: tell the site.', said);
    }
  }
  // An error in the game's script, or its wasm trapping, stops the game; one in the page's own
  // handlers leaves the game playing.
  window.addEventListener('error', (e) => {
    const inGame = (e.filename && /\/plonk(\.[0-9a-f]+)?\.js$/.test(e.filename)) ||
                   (window.WebAssembly && e.error instanceof WebAssembly.RuntimeError);
    if (!inGame) return;
    if (!page.ready) {
      fileFailed(`plonk.js is damaged: ${e.message || e.error}`);
    } else {
      stopped(e.message || e.error);
    }
  });
  window.addEventListener('unhandledrejection', (e) => {
    if (!page.ready) fileFailed(`plonk.wasm: ${e.reason && e.reason.stack || e.reason}`);
  });

  // The game's module (plonk.js) reads this.
  window.Module = {
    onRuntimeInitialized: function () {
      page.ready = true;
      page.emit('ready');
      // The player may have left while it loaded.
      if (document.visibilityState === 'hidden') page.setAway(true);
    },
    onAbort: function (what) {
      if (!page.ready) fileFailed(`plonk.wasm: ${what}`);
      else stopped(what);
    },
    plonkEnded: onEnded,
    plonkStage: onStage,
    plonkPicture: function () { page.emit('picture'); },
    // After each run of the game, with the instant (performance.now()) it wakes next.
    plonkAfterRun: function (nextWakeMs) { page.emit('ran', nextWakeMs); },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };

  function load() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      page.fail('This browser cannot run WebAssembly, which the game needs.',
                'Try a current version of a common browser, or switch WebAssembly back on.',
                `typeof WebAssembly: ${typeof WebAssembly}`);
      return;
    }
    const script = document.createElement('script');
    script.src = 'plonk.js';
    script.async = true;
    script.onerror = () => fileFailed('plonk.js did not arrive');
    document.body.appendChild(script);
  }
  // Once every script of the page has run (the files themselves are preloaded).
  document.addEventListener('DOMContentLoaded', load);
  // Reload offline: the service worker keeps the page's files. It takes them from the browser's
  // cache, so it starts once the page and its workers (the clips' loads its program as the page
  // opens) have had their files: 3 s after the page is loaded and the game started. (A file still
  // on its way then would be asked for twice.)
  let loaded = false, started = false;
  function keepOffline() {
    if (!loaded || !started) return;
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol) && !params.has('nosw')) {
      setTimeout(() => navigator.serviceWorker.register('sw.js')
        .catch((e) => console.warn(`plonk: offline copy: ${e}`)), 3000);
    }
  }
  window.addEventListener('load', () => { loaded = true; keepOffline(); });
  page.on('ready', () => { started = true; keepOffline(); });
  // The top page has the keys from the start; in a frame the page waits for a pointer-down or a
  // key inside it, so that what a visitor types into the host page stays there.
  let top = true;
  try {
    top = window.top === window.self;
  } catch (e) {
    top = false;
  }
  if (top) page.focusPicture();

  if (testing) {
    window.plonkTest = {
      figures: page.figures,
      // The waits' lateness so far (see plonk_web_wait_figures).
      waits: function () {
        const at = Module._plonk_web_wait_figures() >> 3;
        const f = Array.from(new Float64Array(Module.HEAPU8.buffer, at * 8, 9));
        return { count: f[0], p50: f[1], p90: f[2], p99: f[3], p999: f[4], max: f[5],
                 lastPeriod: f[6], lastLateMs: f[7], periodNow: f[8] };
      },
      ended: function () { return page.ended; },
      away: function () { return page.away; },
      failed: function () { return failed; },
    };
  }
})();
