// Touch (and the mouse): the picture's left and right thirds are held arrows, repeating like a
// keyboard's, its middle is Space; the buttons below it are the game's other keys. The Alt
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
  window.addEventListener('touchstart', useTouch, { passive: true });
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) useTouch();

  // (A pointer already gone cannot be captured; that is no failure.)
  function capture(element, id) {
    try {
      element.setPointerCapture(id);
    } catch (e) { /* gone */ }
  }

  const repeatDelay = 500, repeatEvery = 1000 / 30;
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
      const repeat = () => { page.press(code, key); held.timer = setTimeout(repeat, repeatEvery); };
      held.timer = setTimeout(repeat, repeatDelay);
    }
    capture(view, e.pointerId);
  });
  for (const name of ['pointerup', 'pointercancel', 'lostpointercapture'])
    view.addEventListener(name, (e) => { if (held && held.id === e.pointerId) release(); });
  for (const button of document.querySelectorAll('#touch button[data-code]')) {
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      page.press(button.dataset.code, button.dataset.key);
    });
  }

  // The Alt keypad.
  for (const digit of ['7', '8', '9', '4', '5', '6', '1', '2', '3', '0']) {
    const b = document.createElement('button');
    b.textContent = digit;
    b.setAttribute('aria-label', `Keypad ${digit}`);
    if (digit === '0') b.className = 'zero';
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (!alt.down) return;
      alt.typed = true;
      page.press('Numpad' + digit, digit, 1);
    });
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
  }
  page.on('away', () => { alt.latched = false; altUp(); });
  page.on('ended', () => { alt.latched = false; altUp(); });
})();
