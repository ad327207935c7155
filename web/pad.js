// Gamepads through the Gamepad API, mapped as the desktop maps its pads (the browser's
// "standard" layout names the same buttons): A and d-pad up the laser (Up), B the missile
// (Enter), X and d-pad down serve (Down), Y is s, Back Escape, Start h, any other button Space.
// The d-pad's left and right and the left stick are the held arrows, repeating as a keyboard
// does: after 500 ms, then every 90 ms. The pads are read every 16 ms while one is connected,
// and not at all before the browser says one is (reading them makes the browser poll its
// devices, which costs while nobody plays with a pad).
'use strict';

(function () {
  const page = window.plonkPage;
  if (!navigator.getGamepads) return;
  const repeatDelay = 500, repeatInterval = 90;
  // How far the stick leans before it counts as held, and back before it is let go.
  const stickOn = 16000 / 32767, stickOff = 12000 / 32767;
  const dpadLeft = 14, dpadRight = 15;
  const keys = {
    0: ['ArrowUp', 'ArrowUp'], 12: ['ArrowUp', 'ArrowUp'],       // A, d-pad up
    1: ['Enter', 'Enter'],                                        // B
    2: ['ArrowDown', 'ArrowDown'], 13: ['ArrowDown', 'ArrowDown'],  // X, d-pad down
    3: ['KeyS', 's'],                                             // Y
    8: ['Escape', 'Escape'],                                      // Back
    9: ['KeyH', 'h'],                                             // Start
  };
  const space = ['Space', ' '];
  const arrow = (direction) => direction < 0 ? ['ArrowLeft', 'ArrowLeft'] : ['ArrowRight', 'ArrowRight'];

  // Per pad (by index): the buttons down at the last look, the stick's state, and the held
  // direction with its next repeat.
  const pads = new Map();
  function stateOf(index) {
    if (!pads.has(index)) pads.set(index, { buttons: [], stick: 0, held: 0, nextRepeat: 0 });
    return pads.get(index);
  }
  function press([code, key]) { page.press(code, key); }

  function look(pad, now) {
    const s = stateOf(pad.index);
    const down = pad.buttons.map((b) => (typeof b === 'object' ? b.pressed : b > 0.5));
    down.forEach((isDown, i) => {
      if (isDown && !s.buttons[i] && i !== dpadLeft && i !== dpadRight) press(keys[i] || space);
    });
    s.buttons = down;
    const x = pad.axes.length ? pad.axes[0] : 0;
    // Two thresholds, so that a stick resting near one does not chatter.
    if (s.stick === 0) {
      if (x <= -stickOn) s.stick = -1;
      if (x >= stickOn) s.stick = 1;
    } else if (x * s.stick < stickOff) {
      s.stick = x <= -stickOn ? -1 : x >= stickOn ? 1 : 0;
    }
    // The d-pad wins over the stick.
    const left = !!down[dpadLeft], right = !!down[dpadRight];
    const direction = left !== right ? (left ? -1 : 1) : s.stick;
    if (direction !== s.held) {
      s.held = direction;
      if (direction !== 0) {
        press(arrow(direction));
        s.nextRepeat = now + repeatDelay;
      }
    } else if (direction !== 0 && now >= s.nextRepeat) {
      // One press per look at most: a late look does not burst out the repeats it missed.
      press(arrow(direction));
      s.nextRepeat += repeatInterval;
      if (s.nextRepeat <= now) s.nextRepeat = now + repeatInterval;
    }
  }

  let timer = 0;
  function poll() {
    const now = performance.now();
    let any = false;
    const seen = new Set();
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      any = true;
      seen.add(pad.index);
      look(pad, now);
    }
    for (const index of [...pads.keys()]) if (!seen.has(index)) pads.delete(index);  // gone: nothing held
    clearTimeout(timer);
    timer = any ? setTimeout(poll, 16) : 0;
  }
  let connected = false;
  function onConnected() {
    connected = true;
    if (page.ready && !page.away) poll();
  }
  window.addEventListener('gamepadconnected', onConnected);
  page.on('ready', () => { if (connected) poll(); });
  // Away, the pads are let be (the browser stops polling them); back, they are read again.
  page.on('away', () => {
    window.removeEventListener('gamepadconnected', onConnected);
    clearTimeout(timer);
    timer = 0;
    pads.clear();
  });
  page.on('back', () => {
    window.addEventListener('gamepadconnected', onConnected);
    if (connected) poll();
  });
})();
