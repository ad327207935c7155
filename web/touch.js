// Touch (and the mouse): the picture's left and right thirds are held arrows, repeating from
// the start at the game's pace, its middle is Space; the buttons below it are the game's other keys. The Alt
// buttons (top right, and in the touch row) show a keypad for Alt codes while held: Alt stays
// down until they are let go, and the digits tapped meanwhile are the keypad's. A mouse cannot
// hold one button and click another, so a click that typed nothing leaves Alt held until the
// next click on it.
'use strict';

(function () {
  const page = window.plonkPage;
  const view = document.getElementById('view');
  const keypad = document.getElementById('keypad');
  const altButtons = [document.getElementById('alt'), document.getElementById('altTouch')];

  function useTouch() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    if (page.layout) page.layout();
  }

  // Where the picture goes (picture.js asks): under the bar and above the buttons, or, on a
  // touch screen held sideways, between the bar and the buttons in columns beside it when that
  // leaves it larger. On a touch screen it takes the largest size that fits, at a fractional
  // scale where need be (its edge rows blended, as the desktop's are).
  const bar = document.getElementById('bar');
  const below = document.getElementById('below');
  const side = 156;  // each column's width in CSS pixels: three buttons of 44 a row
  document.body.style.setProperty('--side', side + 'px');
  page.room = function () {
    const body = document.body;
    const touch = body.classList.contains('touch');
    body.classList.remove('beside');
    const width = window.innerWidth, height = window.innerHeight;
    const top = bar.offsetHeight;
    const stacked = { left: 0, top, width, height: height - top - (below.offsetHeight || 0), largest: touch };
    // (A recording watched keeps its row of controls under the picture.)
    if (!touch || width <= height || body.classList.contains('watching')) return stacked;
    const beside = { left: side, top: 0, width: width - 2 * side, height, largest: true };
    const scale = (r) => Math.min(r.width / 320, r.height / 240);
    if (scale(beside) <= scale(stacked)) return stacked;
    body.classList.add('beside');
    return beside;
  };
  window.addEventListener('touchstart', useTouch, { passive: true });
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) useTouch();

  // (A pointer already gone cannot be captured; that is no failure.)
  function capture(element, id) {
    try {
      element.setPointerCapture(id);
    } catch (e) { /* gone */ }
  }

  // A held side repeats from the start (a tap shorter than the first repeat moves once), every
  // 33 ms as a held key does after its delay, and never ahead of the game: while the game has
  // not taken the last press, none is added, so the paddle stops when the finger does. While a
  // recording is watched the sides are seeks, which keep a key's delay.
  const repeatDelay = 100, watchDelay = 500, repeatEvery = 1000 / 30;
  let held = null;
  function release() {
    if (held) { clearTimeout(held.timer); held = null; }
  }
  view.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (e.pointerType === 'touch') useTouch();
    release();
    const box = view.getBoundingClientRect();
    const third = Math.floor(3 * (e.clientX - box.left) / box.width);
    const code = third <= 0 ? 'ArrowLeft' : third >= 2 ? 'ArrowRight' : 'Space';
    const key = code === 'Space' ? ' ' : code;
    page.press(code, key);
    if (code !== 'Space') {
      held = { id: e.pointerId, timer: 0 };
      const repeat = () => {
        if (!Module._plonk_web_keys_waiting()) page.press(code, key);
        held.timer = setTimeout(repeat, repeatEvery);
      };
      held.timer = setTimeout(repeat, document.body.classList.contains('watching') ? watchDelay : repeatDelay);
    }
    capture(view, e.pointerId);
  });
  for (const name of ['pointerup', 'pointercancel', 'lostpointercapture'])
    view.addEventListener(name, (e) => { if (held && held.id === e.pointerId) release(); });
  // (A finger presses at pointer-down; from the keyboard a button is pressed by its click,
  // whose detail is 0. Each button here works both ways.)
  const fromKeyboard = (element, action) => element.addEventListener('click', (e) => {
    if (e.detail === 0) action();
  });
  for (const button of document.querySelectorAll('#touch button[data-code]')) {
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      page.press(button.dataset.code, button.dataset.key);
    });
    fromKeyboard(button, () => page.press(button.dataset.code, button.dataset.key));
  }

  // The Alt keypad.
  for (const digit of ['7', '8', '9', '4', '5', '6', '1', '2', '3', '0']) {
    const b = document.createElement('button');
    b.textContent = digit;
    b.setAttribute('aria-label', `Keypad ${digit}`);
    if (digit === '0') b.className = 'zero';
    const type = () => {
      if (!alt.down) return;
      alt.typed = true;
      page.press('Numpad' + digit, digit, 1);
    };
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      type();
    });
    fromKeyboard(b, type);
    keypad.appendChild(b);
  }
  const alt = { down: false, typed: false, pointer: null };
  function altDown() {
    if (alt.down || !page.ready || page.ended) return;
    const wasAway = page.away;
    page.press('AltLeft', 'Alt', 1);
    if (wasAway) return;  // that press only brought the game back
    alt.down = true;
    alt.typed = false;
    keypad.hidden = false;
    for (const b of altButtons) b.setAttribute('aria-pressed', 'true');
  }
  function altUp() {
    if (!alt.down) return;
    alt.down = false;
    keypad.hidden = true;
    for (const b of altButtons) b.setAttribute('aria-pressed', 'false');
    if (page.ready) page.postKey(0, 'AltLeft', 'Alt', 0);
  }
  for (const b of altButtons) {
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (alt.down && alt.latched) {
        alt.latched = false;
        altUp();
        return;
      }
      alt.pointer = e.pointerId;
      alt.latched = false;
      altDown();
      capture(b, e.pointerId);
    });
    b.addEventListener('pointerup', (e) => {
      if (e.pointerId !== alt.pointer) return;
      alt.pointer = null;
      if (e.pointerType === 'mouse' && !alt.typed) {
        alt.latched = true;
      } else {
        altUp();
      }
    });
    b.addEventListener('pointercancel', () => { alt.pointer = null; altUp(); });
    // From the keyboard Alt works as a mouse's click does: held until pressed again.
    fromKeyboard(b, () => {
      if (alt.down) {
        alt.latched = false;
        altUp();
      } else {
        altDown();
        alt.latched = alt.down;
      }
    });
  }
  page.on('away', () => { alt.latched = false; altUp(); });
  page.on('ended', () => { alt.latched = false; altUp(); });
})();
