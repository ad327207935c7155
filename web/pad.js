// Gamepads through the Gamepad API, mapped as the desktop maps its pads (the browser's
// "standard" layout names the same buttons): A and d-pad up the laser (Up), B the missile
// (Enter), X and d-pad down serve (Down), Y is s, Back Escape, Start h, any other button Space.
// The d-pad's left and right and the left stick are the held arrows, repeating as a keyboard
// does: after 500 ms, then every 90 ms. The pads are read every 16 ms while one is connected.
//
// Looking for pads costs: while the page listens for gamepadconnected (or once it has called
// getGamepads(), until it stops listening) the browser polls its devices, some 2% of a core for
// as long as the page is open. So the page listens all the time only until the player first
// uses the keyboard; from then on, with no pad connected, it listens for 250 ms in every 2 s
// (a pad whose buttons are pressed is seen within about two seconds), and at each such window's
// start looks once for a pad the browser already shows. Away, it does not look at all.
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

  const windowOn = 250, windowEvery = 2000;
  let timer = 0;        // the next reading of the pads, while one is connected
  let connected = false;  // a pad is connected: it is read every 16 ms
  let keyboard = false;   // the player has used the keyboard here
  let listening = false;
  let windowTimer = 0;    // the next window's start or end, while listening in windows

  function listen(on) {
    if (on === listening) return;
    listening = on;
    // (The last listener gone, the browser stops polling, even after a getGamepads().)
    if (on) window.addEventListener('gamepadconnected', onConnected);
    else window.removeEventListener('gamepadconnected', onConnected);
  }
  function poll() {
    listen(true);
    const now = performance.now();
    const seen = new Set();
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      seen.add(pad.index);
      look(pad, now);
    }
    for (const index of [...pads.keys()]) if (!seen.has(index)) pads.delete(index);  // gone: nothing held
    clearTimeout(timer);
    connected = seen.size > 0;
    timer = connected ? setTimeout(poll, 16) : 0;
    if (!connected) arrange();
  }
  // How the page looks for pads now: reading one, listening all the time, in windows, or not
  // at all (away).
  function arrange() {
    clearTimeout(windowTimer);
    windowTimer = 0;
    if (page.away) return listen(false);
    // (Reading a pad, the listener stays: taking it away once the pad is gone stops the
    // polling that getGamepads() started.)
    if (connected || !keyboard) return listen(true);
    listen(false);
    windowTimer = setTimeout(openWindow, windowEvery - windowOn);
  }
  function openWindow() {
    listen(true);
    const shown = [...navigator.getGamepads()].some((pad) => pad && pad.connected);
    if (shown) return onConnected();
    windowTimer = setTimeout(() => {
      listen(false);
      windowTimer = setTimeout(openWindow, windowEvery - windowOn);
    }, windowOn);
  }
  function onConnected() {
    connected = true;
    clearTimeout(windowTimer);
    windowTimer = 0;
    if (page.ready && !page.away) poll();
  }
  listen(true);
  // The first key-down that reaches the game (seen before page.js sees it: a key that only
  // brings the game back is none).
  window.addEventListener('keydown', (e) => {
    if (keyboard || !e.isTrusted || !page.ready || page.away) return;
    keyboard = true;
    if (!connected) arrange();
  }, true);
  page.on('ready', () => { if (connected) poll(); });
  // Away, the pads are let be (the browser stops polling them); back, they are read again.
  page.on('away', () => {
    clearTimeout(timer);
    timer = 0;
    pads.clear();
    arrange();
  });
  page.on('back', () => {
    if (connected) poll();
    else arrange();
  });
})();
