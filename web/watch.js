// Watching a recording in the page: "Open recording" (or a file dropped on the page) and links
// whose fragment holds one ("#r=", see share_link.js) play it with the controls of the desktop's
// --play: the keys, and buttons and a seek bar under the picture; "Share link" gives the link of
// the recording watched or of the game played. The game (web_watch.cpp) plays it; this file gives
// it the recording, passes the controls on and shows where the watch stands.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const encoder = new TextEncoder();
  const storedKey = 'plonk-open';  // a file opened, kept for the reload that plays it
  let runtime = false;
  let source = null;    // { name, bytes }: the recording to give the game as it starts
  let pending = false;  // a link's recording is being unpacked
  let watching = false;
  let live = false;     // taken over: the game is the player's
  let watchedText = null;
  let last = 0;

  // ---- The page's parts ----
  const style = document.createElement('style');
  style.textContent = `
    #watch { display: flex; flex-direction: column; align-items: stretch; gap: 6px; padding: 8px 6px 0;
             box-sizing: border-box; }
    #watch[hidden], #watch-controls[hidden] { display: none; }
    /* (The position line has its height before its text, so that the row is laid out whole.) */
    #watch-position { font: 15px/1.2 monospace; color: #ccc; white-space: pre; text-align: center;
                      min-height: 1.2em; }
    #seek { width: 100%; margin: 0; height: 28px; touch-action: none; }
    body.touch #seek { height: 44px; }
    #watch-controls { display: flex; flex-wrap: wrap; gap: 6px; justify-content: center; }
    #watch-controls button, #share-open button { font: inherit; color: #ddd; background: #222;
      border: 1px solid #555; border-radius: 6px; padding: 4px 10px; min-width: 44px;
      min-height: 44px; touch-action: manipulation; display: inline-flex; align-items: center;
      justify-content: center; }
    #watch-controls svg { width: 18px; height: 18px; }
    #share-open { position: fixed; left: 8px; top: 8px; display: flex; gap: 6px; }
    #share-open button { padding: 4px 8px; font-size: 13px; color: #888; background: transparent;
                         border-color: #444; opacity: 0.75; }
    #share-open button:hover { opacity: 1; }
    #notice { color: #f66; margin-top: 8px; max-width: 90vw; text-align: center; }
    #notice.info { color: #8c8; }
    #notice[hidden], #share-link[hidden] { display: none; }
    #share-link { width: min(90vw, 640px); margin-top: 6px; font: 12px monospace; color: #aaa;
                  background: #111; border: 1px solid #444; }
    body.dropping #screen, body.dropping #picture { outline: 3px dashed #8c8; }
    #below #watch, #below #notice { align-self: stretch; margin-left: auto; margin-right: auto; }
    body.watching #touch { display: none; }`;
  document.head.appendChild(style);

  const bar = document.createElement('div');
  bar.id = 'watch';
  bar.hidden = true;
  bar.innerHTML = `
    <div id="watch-position"></div>
    <input id="seek" type="range" min="0" max="0" step="1" value="0" aria-label="Position in the recording">
    <div id="watch-controls">
      <button data-code="Home" data-key="Home" title="Start (Home)"><svg viewBox="0 0 16 16" fill="currentColor" aria-hidden="true"><path d="M2 2h2v12H2zM14 2v12L5 8z"/></svg></button>
      <button data-code="PageUp" data-key="PageUp" title="60 s back (PageUp)">-60</button>
      <button data-code="ArrowLeft" data-key="ArrowLeft" title="5 s back (Left)">-5</button>
      <button id="watch-pause" data-code="Space" data-key=" " title="Pause and go on (Space)"><svg viewBox="0 0 16 16" fill="currentColor" aria-hidden="true"><path d="M1 2v12l7-6zM9 2h2.5v12H9zM13 2h2.5v12H13z"/></svg></button>
      <button data-code="Period" data-key="." title="One frame on, while paused (.)">+1f</button>
      <button data-code="ArrowRight" data-key="ArrowRight" title="5 s on (Right)">+5</button>
      <button data-code="PageDown" data-key="PageDown" title="60 s on (PageDown)">+60</button>
      <button data-code="End" data-key="End" title="The end (End)"><svg viewBox="0 0 16 16" fill="currentColor" aria-hidden="true"><path d="M12 2h2v12h-2zM2 2v12l9-6z"/></svg></button>
      <button data-code="Minus" data-key="-" title="Slower (-)">&#x2212;</button>
      <button data-code="Equal" data-key="+" title="Faster (+)">+</button>
      <button data-code="KeyT" data-key="t" title="Take over: play on from here (T)">Take over</button>
      <button data-code="Escape" data-key="Escape" title="Stop watching (Escape)">Stop</button>
    </div>`;
  // Under the picture, after the touch buttons (which give way while a recording plays).
  const under = document.getElementById('below');
  if (under) under.appendChild(bar); else canvas.insertAdjacentElement('afterend', bar);
  // Buttons that show a symbol are named by their titles.
  for (const button of bar.querySelectorAll('button[title]')) button.setAttribute('aria-label', button.title);
  const position = document.getElementById('watch-position');
  const seek = document.getElementById('seek');
  const controls = document.getElementById('watch-controls');

  const notice = document.createElement('div');
  notice.id = 'notice';
  notice.hidden = true;
  notice.setAttribute('role', 'status');
  const linkBox = document.createElement('input');
  linkBox.id = 'share-link';
  linkBox.readOnly = true;
  linkBox.hidden = true;
  linkBox.setAttribute('aria-label', 'Link to this game');
  bar.insertAdjacentElement('afterend', notice);
  notice.insertAdjacentElement('afterend', linkBox);

  const top = document.createElement('div');
  top.id = 'share-open';
  top.innerHTML = `<button id="open" title="Play a recording (or drop one on the page)">Open recording</button>
    <button id="share" title="Copy a link that plays this game">Share link</button>
    <input id="open-file" type="file" accept=".txt,text/plain" hidden>`;
  stage.appendChild(top);
  // The page's bar above the picture holds them where it has one.
  if (window.plonkPage) {
    for (const button of [...top.querySelectorAll('button')]) window.plonkPage.addCornerButton(button);
  }
  const fileInput = document.getElementById('open-file');

  function say(text, info = false) {
    notice.textContent = text;
    notice.className = info ? 'info' : '';
    notice.hidden = !text;
    relayout();
  }
  function relayout() { window.dispatchEvent(new Event('resize')); }
  // A "Download recording" button after the notice's text (the next notice takes it away).
  function offerDownload() {
    const button = document.createElement('button');
    button.id = 'notice-download';
    button.textContent = 'Download recording';
    button.addEventListener('click', () => window.plonkPage && plonkPage.downloadRecording());
    notice.appendChild(document.createTextNode(' '));
    notice.appendChild(button);
    relayout();
  }
  // Whatever changes the height of the parts under the picture (a line of text arriving, the
  // controls wrapping) lays the page out again, so that they are never cut off.
  if (under && window.ResizeObserver) new ResizeObserver(relayout).observe(under);

  // ---- Giving the game its recording ----
  function give() {
    if (!runtime || !source) return;
    const at = Module._plonk_web_watch_buffer(source.bytes.length);
    Module.HEAPU8.set(source.bytes, at);
    Module._plonk_web_watch_give();
    watchedText = new TextDecoder().decode(source.bytes);
    source.given = true;
  }

  function startFromAddress() {
    let opened = null;
    try {
      opened = sessionStorage.getItem(storedKey);
      sessionStorage.removeItem(storedKey);
    } catch (e) { /* no storage: nothing was kept */ }
    if (opened) {
      const { name, text } = JSON.parse(opened);
      source = { name, bytes: encoder.encode(text) };
      return;
    }
    const data = PlonkLink.dataOf(location.hash);
    if (data === null) return;
    pending = true;
    PlonkLink.decode(data).then((text) => {
      source = { name: 'the link', bytes: encoder.encode(text) };
      give();
    }, (e) => {
      say(`This link does not play: ${e.message}.`);
    }).finally(() => { pending = false; });
  }
  startFromAddress();
  // A link pasted into the address of the open page.
  window.addEventListener('hashchange', () => {
    if (PlonkLink.dataOf(location.hash) !== null) location.reload();
  });

  // ---- Opening a file ----
  function isText(bytes) {
    if (bytes.includes(0)) return false;
    try {
      new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      return true;
    } catch (e) {
      return false;
    }
  }
  // What is wrong with the file as a recording, or null when it plays.
  function problemOf(name, bytes) {
    if (bytes.length > 0 && !isText(bytes)) return `${name} is not a recording: it is not a text file.`;
    const at = Module._plonk_web_watch_buffer(bytes.length);
    Module.HEAPU8.set(bytes, at);
    const message = Module._plonk_web_watch_check();
    return message ? `${name} does not play: ${Module.UTF8ToString(message)}.` : null;
  }
  // The page starts again with the file's recording: the game in progress stands down at once.
  async function open(file) {
    if (!runtime) return say('The game is still loading: open the recording again in a moment.');
    const bytes = new Uint8Array(await file.arrayBuffer());
    const problem = problemOf(file.name, bytes);
    if (problem) return say(problem);
    const text = new TextDecoder().decode(bytes);
    const base = location.pathname + location.search;
    try {
      sessionStorage.setItem(storedKey, JSON.stringify({ name: file.name, text }));
    } catch (e) {
      // Too large to keep as it is: keep it packed, in the address.
      history.replaceState(null, '', base + '#r=' + await PlonkLink.encode(text));
      location.reload();
      return;
    }
    location.replace(base);
  }
  // (A button pressed from the keyboard keeps the focus; a click gives the keys back.)
  const release = (e) => { if (e.detail !== 0) e.currentTarget.blur(); };
  document.getElementById('open').addEventListener('click', (e) => {
    release(e);
    fileInput.click();
  });
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length) open(fileInput.files[0]);
    fileInput.value = '';
  });
  window.addEventListener('dragover', (e) => {
    if (!e.dataTransfer || ![...e.dataTransfer.types].includes('Files')) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dropping');
  });
  window.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  window.addEventListener('drop', (e) => {
    document.body.classList.remove('dropping');
    if (!e.dataTransfer || !e.dataTransfer.files.length) return;
    e.preventDefault();
    open(e.dataTransfer.files[0]);
  });

  // ---- Sharing ----
  // The recording watched, or the session's own (played, or taken over) so far.
  function recordingText() {
    if (watching && !live) return watchedText;
    const at = Module._plonk_web_recording();
    return new TextDecoder().decode(Module.HEAPU8.slice(at, at + Module._plonk_web_recording_size()));
  }
  document.getElementById('share').addEventListener('click', async (e) => {
    release(e);
    if (!runtime) return;
    const link = location.origin + location.pathname + location.search + '#r=' +
                 await PlonkLink.encode(recordingText());
    // A link longer than chat programs keep would arrive cut: the file instead.
    if (link.length > PlonkLink.maxLinkLength) {
      linkBox.hidden = true;
      say(`This game is too long for a link (${link.length} characters, more than ` +
          `${PlonkLink.maxLinkLength.toLocaleString('en')}, and chat programs cut longer ones): ` +
          'share the recording as a file instead.', true);
      offerDownload();
      return;
    }
    linkBox.value = link;
    linkBox.hidden = false;
    let copied = false;
    try {
      await navigator.clipboard.writeText(link);
      copied = true;
    } catch (err) { /* the box below holds it */ }
    say(`${copied ? 'Link copied' : 'Copy the link below'} (${link.length} characters): opening it plays this game from its start.`, true);
    linkBox.select();
  });

  // ---- The controls ----
  // A key (or a button's, a tap's) while watching; -1 when the game takes it.
  function key(kind, code, name, flags) {
    if (!runtime || !watching || live) return -1;
    if (kind === 1) toldAfter = true;
    const at = Module._plonk_web_key_text();
    Module.HEAPU8.set(encoder.encode(code.slice(0, 30) + '\0' + name.slice(0, 30) + '\0').subarray(0, 64), at);
    const result = Module._plonk_web_watch_key(kind, flags);
    if (result >= 0 && Module.plonkKeyWake) Module.plonkKeyWake();
    return result;
  }
  for (const button of controls.querySelectorAll('button')) {
    button.addEventListener('click', (e) => {
      key(1, button.dataset.code, button.dataset.key, 0);
      key(0, button.dataset.code, button.dataset.key, 0);
      toldAfter = true;
      release(e);
    });
  }
  // The seek bar: one seek per animation frame while it is dragged.
  let seekTo = null;
  let dragging = false;
  // (Dragged, it gives the keys back; moved by its arrow keys, it keeps the focus.)
  let seekByPointer = false;
  seek.addEventListener('pointerdown', () => { seekByPointer = true; });
  seek.addEventListener('input', () => { dragging = true; seekTo = Number(seek.value); });
  seek.addEventListener('change', () => {
    dragging = false;
    seekTo = Number(seek.value);
    applySeek();
    toldAfter = true;
    if (seekByPointer) seek.blur();
    seekByPointer = false;
  });
  function applySeek() {
    if (seekTo === null || !watching || live) return;
    Module._plonk_web_watch_seek(seekTo);
    seekTo = null;
    if (Module.plonkKeyWake) Module.plonkKeyWake();
  }

  // Where the watch stands, once a frame while a recording is watched (a page playing its own
  // game asks for no frames here).
  let shownLine = '';
  let frameAsked = false;
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(frame);
  }
  function frame() {
    frameAsked = false;
    if (watching && runtime) {
      applySeek();
      const at = Module._plonk_web_watch_view() >> 3;
      const v = new Float64Array(Module.HEAPU8.buffer, at * 8, 9);
      const line = Module.UTF8ToString(Module._plonk_web_watch_position());
      if (line !== shownLine) position.textContent = shownLine = line;
      if (v[2] !== last) seek.max = String(last = v[2]);
      if (!dragging && seekTo === null && !live) seek.value = String(v[1]);
      view = { watching: v[0] === 1, period: v[1], last: v[2], paused: v[3] === 1, atEnd: v[4] === 1,
               ended: v[5] === 1, seeking: v[6] === 1, speed: v[7], takenOver: v[8] === 1, line };
      if (!live) tell(view);
      askFrame();
    }
  }
  let view = null;

  // Where the watch stands, in words: the title follows it, and the live region says it when
  // the watch starts, pauses or goes on, after a control or a seek, and at the end.
  let toldAfter = false;  // a control was used: say where it left the watch
  let toldState = '';
  let titled = '';
  const clock = (period) => {
    const s = Math.floor(period * 2048 / 1193182);
    return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
  };
  function tell(v) {
    const place = `Watching ${clock(v.period)} of ${clock(v.last)}`;
    if (place !== titled && window.plonkPage) window.plonkPage.setTitle(titled = place);
    if (v.seeking) return;
    const state = `${v.paused}|${v.atEnd}`;
    if (state === toldState && !toldAfter) return;
    toldState = state;
    toldAfter = false;
    if (window.plonkPage) window.plonkPage.say(`${place}${v.atEnd ? ', at the end' : v.paused ? ', paused' : ''}`);
  }

  // ---- What the game tells ----
  const original = Module.onRuntimeInitialized;
  Object.assign(Module, {
    onRuntimeInitialized: function () {
      runtime = true;
      if (original) original();
      give();
    },
    plonkWatchPending: () => pending && !(source && source.given),
    plonkWatchFailed: (message) => {
      say(`${source ? source.name : 'The recording'} does not play: ${message}.`);
      watchedText = null;
      history.replaceState(null, '', location.pathname + location.search);
    },
    plonkWatchStarted: () => {
      watching = true;
      askFrame();
      document.body.classList.add('watching');
      bar.hidden = false;
      controls.hidden = false;
      relayout();
    },
    plonkWatchLive: () => {
      live = true;
      document.body.classList.remove('watching');
      controls.hidden = true;
      // The game is the player's now: playing again is a game of their own.
      history.replaceState(null, '', location.pathname + location.search);
      seek.disabled = true;
      say(`You took over at ${shownLine.split(' ')[1] || ''}: play on.`, true);
      if (window.plonkPage) {
        window.plonkPage.setTitle('');
        window.plonkPage.tellStage('You took over');
      }
    },
    plonkWatchOver: () => {
      watching = false;
      document.body.classList.remove('watching');
      if (view) view = { ...view, watching: false };
      bar.hidden = true;
      watchedText = null;
      history.replaceState(null, '', location.pathname + location.search);
      say('');
      if (window.plonkPage) {
        window.plonkPage.setTitle('');
        window.plonkPage.say('Stopped watching');
      }
    },
  });

  window.plonkWatch = {
    // page.js: a key event for the watch first (-1: the game's).
    postKey: key,
    // page.js: the room the watch's parts take under the picture.
    below: () => (bar.hidden ? 0 : bar.offsetHeight) + (notice.hidden ? 0 : notice.offsetHeight + 8) +
                 (linkBox.hidden ? 0 : linkBox.offsetHeight + 6),
    // page.js: the recording to download while one is watched, else null.
    watchedText: () => (watching && !live ? watchedText : null),
    // For the browser test.
    view: () => view,
  };
})();
