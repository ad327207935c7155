// The page's settings: the volume, the game's keys, the pause while away and saving power,
// in a small panel behind a button, kept in the browser (localStorage) with a "Reset" to the
// defaults. Loaded before page.js, which asks plonkSettings for the sound's gain, a key's
// binding and whether to pause while away (picture.js, whether to show fewer pictures). The game only ever gets its own keys, so a recording is the same whatever
// the bindings.
'use strict';

(function () {
  const storageKey = 'plonk.settings';
  // The game's keys, each with its default keys (KeyboardEvent.code) and what the game is given.
  const gameKeys = [
    { name: 'Left', label: 'Left', codes: ['ArrowLeft'], code: 'ArrowLeft', key: 'ArrowLeft' },
    { name: 'Right', label: 'Right', codes: ['ArrowRight'], code: 'ArrowRight', key: 'ArrowRight' },
    { name: 'Up', label: 'Laser', codes: ['ArrowUp'], code: 'ArrowUp', key: 'ArrowUp' },
    { name: 'Enter', label: 'Missile', codes: ['Enter', 'NumpadEnter'], code: 'Enter', key: 'Enter' },
    { name: 'Down', label: 'Serve', codes: ['ArrowDown'], code: 'ArrowDown', key: 'ArrowDown' },
    { name: 's', label: 'Sound', codes: ['KeyS'], code: 'KeyS', key: 's' },
    { name: 'h', label: 'Help', codes: ['KeyH'], code: 'KeyH', key: 'h' },
    { name: 'Backspace', label: 'Restart', codes: ['Backspace'], code: 'Backspace', key: 'Backspace' },
    { name: 'Escape', label: 'Leave', codes: ['Escape'], code: 'Escape', key: 'Escape' },
  ];
  const defaults = { volume: 100, pauseAway: true, savePower: false, keys: {} };

  function load() {
    let saved = {};
    try {
      saved = JSON.parse(localStorage.getItem(storageKey) || '{}') || {};
    } catch (e) {
      saved = {};  // a broken entry is the defaults, as a broken settings file is
    }
    const volume = Number.isInteger(saved.volume) && saved.volume >= 0 && saved.volume <= 100
      ? saved.volume : defaults.volume;
    const keys = {};
    const taken = new Set();
    if (saved.keys && typeof saved.keys === 'object') {
      for (const g of gameKeys) {
        const code = saved.keys[g.name];
        // The first game key to claim a key keeps it.
        if (typeof code === 'string' && code && !taken.has(code)) {
          keys[g.name] = code;
          taken.add(code);
        }
      }
    }
    return { volume: volume, pauseAway: saved.pauseAway !== false, savePower: saved.savePower === true, keys: keys };
  }
  let settings = load();
  function save() {
    try {
      localStorage.setItem(storageKey, JSON.stringify(settings));
    } catch (e) {
      // Storage refused (a private window): the settings last until the page closes.
    }
  }

  // The keys each game key is bound to now.
  function codesOf(g) { return settings.keys[g.name] ? [settings.keys[g.name]] : g.codes; }
  function boundTo(code) {
    for (const g of gameKeys) if (codesOf(g).includes(code)) return g;
    return null;
  }

  // What a key event becomes: null when the page's usual mapping holds; the game key's own
  // code and key when it is bound elsewhere; a key with no meaning when it was a game key's
  // and is no more. With Alt held every key keeps its meaning (the keypad codes, Alt+Enter).
  function mapKey(code, alt) {
    if (alt || !code) return null;
    const g = boundTo(code);
    if (g) return g.codes.includes(code) ? null : { code: g.code, key: g.key };
    for (const d of gameKeys) if (d.codes.includes(code)) return { code: 'Unidentified', key: 'Unidentified' };
    return null;
  }

  // A key as the settings name it: the letter or digit itself, else the browser's name for it
  // (ArrowLeft, Enter, Backspace).
  function keyName(code) {
    const m = /^(?:Key|Digit)(.)$/.exec(code);
    if (m) return m[1];
    const pad = /^Numpad(\d)$/.exec(code);
    return pad ? `Keypad ${pad[1]}` : code;
  }

  // The synthesiser's output level: the square of the fraction, 1 at full volume, as the
  // desktop game's.
  function gain() {
    const f = settings.volume / 100;
    return f * f;
  }

  // The panel.
  const style = document.createElement('style');
  style.textContent = `
    #settings { position: fixed; right: 76px; top: 8px; color: #888; background: transparent;
                border: 1px solid #444; border-radius: 4px; padding: 4px 5px 1px; opacity: 0.6; }
    #settings:hover { opacity: 1; }
    #settings.inCorner { position: static; opacity: 1; }
    #settingsPanel { position: fixed; right: 8px; top: 40px; z-index: 10; background: #111;
                     color: #ccc; border: 1px solid #555; border-radius: 6px; padding: 12px;
                     font: 14px/1.4 sans-serif; min-width: 250px; box-sizing: border-box;
                     max-width: calc(100vw - 16px); max-height: calc(100% - 48px); overflow-y: auto;
                     overscroll-behavior: contain; }
    body.touch #settingsPanel { top: 8px; max-height: calc(100% - 16px); }
    #settingsPanel[hidden] { display: none; }
    #settingsPanel table { border-collapse: collapse; margin: 6px 0; width: 100%; }
    #settingsPanel td { padding: 2px 4px; }
    #settingsPanel button { font: inherit; color: #ddd; background: #222; border: 1px solid #555;
                            border-radius: 4px; padding: 2px 8px; }
    #settingsPanel button.waiting { border-color: #fc6; color: #fc6; }
    #settingsPanel .row { display: flex; gap: 8px; align-items: center; margin: 4px 0; }
    #settingsPanel label.row { cursor: pointer; }
    /* A finger's size on touch screens: every control at least 44 px. */
    body.touch #settingsPanel button { min-height: 44px; min-width: 44px; }
    body.touch #settingsPanel label.row { min-height: 44px; }
    body.touch #settingsPanel input[type=checkbox] { width: 24px; height: 24px; }
    body.touch #settingsPanel input[type=range] { height: 44px; flex: 1; }
    #settingsNote { color: #fc6; min-height: 1.4em; }`;
  document.head.appendChild(style);

  const button = document.createElement('button');
  button.id = 'settings';
  button.title = 'Settings';
  button.setAttribute('aria-label', 'Settings');
  button.innerHTML = '<svg width="16" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" ' +
    'stroke-width="2"><circle cx="8" cy="8" r="2.5"/><path d="M8 1v2M8 13v2M1 8h2M13 8h2M3 3l1.5 1.5M11.5 11.5L13 13M3 13l1.5-1.5M11.5 4.5L13 3"/></svg>';
  const panel = document.createElement('div');
  panel.id = 'settingsPanel';
  panel.hidden = true;
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', 'Settings');
  panel.innerHTML = `
    <div class="row"><label for="settingsVolume">Volume</label>
      <input id="settingsVolume" type="range" min="0" max="100" step="1">
      <span id="settingsVolumeText"></span></div>
    <label class="row"><input id="settingsPause" type="checkbox"> Pause when away</label>
    <label class="row"><input id="settingsSavePower" type="checkbox"> Save power (30 pictures a second)</label>
    <table id="settingsKeys"></table>
    <div id="settingsNote"></div>
    <div class="row"><button id="settingsReset">Reset</button>
      <button id="settingsClose">Close</button></div>`;
  const volume = panel.querySelector('#settingsVolume');
  const volumeText = panel.querySelector('#settingsVolumeText');
  const pause = panel.querySelector('#settingsPause');
  const savePower = panel.querySelector('#settingsSavePower');
  const table = panel.querySelector('#settingsKeys');
  const note = panel.querySelector('#settingsNote');
  let waiting = null;  // the game key whose new key the next key press gives

  function show() {
    volume.value = settings.volume;
    volumeText.textContent = String(settings.volume);
    pause.checked = settings.pauseAway;
    savePower.checked = settings.savePower;
    // (The key buttons are made afresh: the one that had the focus gets it back.)
    const active = document.activeElement;
    const focusedKey = active && table.contains(active) ? active.dataset.key : null;
    table.textContent = '';
    for (const g of gameKeys) {
      const row = table.insertRow();
      row.insertCell().textContent = g.label;
      const b = document.createElement('button');
      b.dataset.key = g.name;
      // Named by the game's words: "Left: ArrowLeft".
      b.textContent = `${g.name}: ${waiting === g ? 'press a key' : codesOf(g).map(keyName).join(', ')}`;
      if (waiting === g) b.className = 'waiting';
      b.addEventListener('click', () => {
        waiting = waiting === g ? null : g;
        note.textContent = waiting ? `Press the new key for ${g.name} (Escape: keep it)` : '';
        show();
      });
      row.insertCell().appendChild(b);
      if (g.name === focusedKey) b.focus({ preventScroll: true });
    }
  }
  volume.addEventListener('input', () => {
    settings.volume = Number(volume.value);
    volumeText.textContent = volume.value;
    save();
  });
  pause.addEventListener('change', () => {
    settings.pauseAway = pause.checked;
    save();
  });
  savePower.addEventListener('change', () => {
    settings.savePower = savePower.checked;
    save();
  });
  panel.querySelector('#settingsReset').addEventListener('click', () => {
    settings = { volume: defaults.volume, pauseAway: defaults.pauseAway, savePower: defaults.savePower, keys: {} };
    try { localStorage.removeItem(storageKey); } catch (e) { /* as in save */ }
    waiting = null;
    note.textContent = '';
    show();
  });
  // While the panel is open the game stands still, as while the player is away, and goes on
  // when it closes. From the keyboard the focus goes into the panel and back to its button; a
  // click gives the keys back to the game.
  const page = () => window.plonkPage;
  function open() {
    panel.hidden = false;
    show();
    if (page()) page().hold('settings', true);
    volume.focus({ preventScroll: true });
  }
  function close(byKeyboard) {
    panel.hidden = true;
    waiting = null;
    note.textContent = '';
    if (page()) page().hold('settings', false);
    if (byKeyboard) button.focus({ preventScroll: true });
    else if (page()) page().focusPicture();
  }
  panel.querySelector('#settingsClose').addEventListener('click', (e) => close(e.detail === 0));
  button.addEventListener('click', (e) => {
    if (panel.hidden) open();
    else close(e.detail === 0);
  });

  // While the panel is open the keys are the panel's: none reaches the game.
  function onKey(e) {
    if (panel.hidden) return;
    e.stopImmediatePropagation();
    if (e.type === 'keydown' && e.code === 'Escape' && !waiting) {
      e.preventDefault();
      close(true);
      return;
    }
    if (e.type !== 'keydown' || !waiting) return;
    e.preventDefault();
    if (e.code === 'Escape' || !e.code) {
      waiting = null;
      note.textContent = '';
    } else {
      const other = boundTo(e.code);
      if (other && other !== waiting) {
        note.textContent = `${keyName(e.code)} is ${other.name}'s already`;
        return;
      }
      if (waiting.codes.length === 1 && waiting.codes[0] === e.code) delete settings.keys[waiting.name];
      else settings.keys[waiting.name] = e.code;
      save();
      waiting = null;
      note.textContent = '';
    }
    show();
  }
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);

  function attach() {
    // Among the page's corner buttons where it has a row of them, else at the top right.
    const corner = document.getElementById('corner');
    if (corner) {
      button.classList.add('inCorner');
      corner.insertBefore(button, corner.firstChild);
    } else {
      (document.getElementById('stage') || document.body).appendChild(button);
    }
    document.body.appendChild(panel);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', attach);
  else attach();

  window.plonkSettings = {
    gain: gain,
    volume: () => settings.volume,
    pauseAway: () => settings.pauseAway,
    savePower: () => settings.savePower,
    mapKey: mapKey,
    open: () => !panel.hidden,
  };
})();
