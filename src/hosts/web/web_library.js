// The page's side of the web host's waits: Asyncify suspends the game at a wait and a timer (or
// a key-down, for a wait that ends on one) resumes it.
mergeInto(LibraryManager.library, {
  $plonkTimers: {
    channel: null,
    pending: [],
    inTimer: false,  // the game runs inside a timer's callback
    deadline: 0,     // when the sleep in progress ends, on performance.now()
    chained: 0,      // timers set in a row from timers' callbacks
  },
  plonk_sleep_until__deps: ['$callUserCallback', '$plonkTimers'],
  plonk_sleep_until: function (deadlineMs, byKey) {
    // A delayed task of the browser's scheduler where there is one: unlike a timer it is not
    // held to 4 ms when set from another's callback.
    var tasks = typeof scheduler !== 'undefined' && scheduler.postTask ? scheduler : null;
    return Asyncify.handleSleep(function (wakeUp) {
      var done = false;
      var timer = 0;
      function wake(fromTimer) {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (Module.plonkKeyWake === wake) Module.plonkKeyWake = null;
        if (plonkTimers.wake === wake) plonkTimers.wake = null;
        plonkTimers.inTimer = fromTimer === true;
        Module.plonkRunning = true;
        try {
          callUserCallback(wakeUp);
        } finally {
          plonkTimers.inTimer = false;
          Module.plonkRunning = false;
        }
        // The game ran on to its next wait: the page takes up what it drew, queued or cut, and
        // hears when the game wakes next.
        if (Module.plonkAfterRun) Module.plonkAfterRun(plonkTimers.deadline);
      }
      function arm() {
        if (done) return;
        // Delays are whole milliseconds: round up, so a wait never ends before its instant.
        var delay = Math.max(0, Math.ceil(deadlineMs - performance.now()));
        // (A task left over from a wait a key ended finds it done. An error in the game would
        // only reject the task's promise: it is thrown again from a timer, where the page's
        // error handler sees it, as it sees one from a timer's wait.)
        if (tasks) {
          tasks.postTask(function () { wake(true); }, { delay: delay }).catch(function (e) {
            setTimeout(function () { throw e; });
          });
        } else {
          timer = setTimeout(wake, delay, true);
        }
      }
      // Browsers hold a timer set from the fifth timer's callback in a row to at least 4 ms:
      // without the scheduler's tasks every fourth is set from a message instead, which is no
      // timer. (One task a wait, not two, for the rest.)
      if (tasks || !plonkTimers.inTimer || plonkTimers.chained < 3) {
        plonkTimers.chained = plonkTimers.inTimer ? plonkTimers.chained + 1 : 0;
        arm();
      } else {
        plonkTimers.chained = 0;
        if (!plonkTimers.channel) {
          plonkTimers.channel = new MessageChannel();
          plonkTimers.channel.port1.onmessage = function () { plonkTimers.pending.shift()(); };
        }
        plonkTimers.pending.push(arm);
        plonkTimers.channel.port2.postMessage(0);
      }
      if (byKey) Module.plonkKeyWake = wake;
      plonkTimers.wake = wake;
      plonkTimers.deadline = deadlineMs;
    });
  },
  // Ends the sleep in progress now (the clock moved under it); the game then looks again.
  plonk_wake_now__deps: ['$plonkTimers'],
  plonk_wake_now: function () {
    var wake = plonkTimers.wake;
    plonkTimers.wake = null;
    // Not from inside the call that asked: the game is running, not asleep, until it returns.
    if (wake) setTimeout(wake, 0, true);
  },
  // The picture changed: the page puts it up as the game goes to sleep, one a refresh.
  plonk_page_picture: function () {
    if (Module.plonkPicture) Module.plonkPicture();
  },
  plonk_page_ended: function () {
    if (Module.plonkEnded) Module.plonkEnded();
  },
});
