// The page's side of the web host's waits: Asyncify suspends the game at a wait and a timer (or
// a key-down, for a wait that ends on one) resumes it.
mergeInto(LibraryManager.library, {
  plonk_sleep_until__deps: ['$callUserCallback'],
  plonk_sleep_until: function (deadlineMs, byKey) {
    return Asyncify.handleSleep(function (wakeUp) {
      var done = false;
      var timer = 0;
      function wake() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (Module.plonkKeyWake === wake) Module.plonkKeyWake = null;
        callUserCallback(wakeUp);
      }
      // Timers take whole milliseconds: round up, so a wait never ends before its instant.
      timer = setTimeout(wake, Math.max(0, Math.ceil(deadlineMs - performance.now())));
      if (byKey) Module.plonkKeyWake = wake;
    });
  },
  plonk_page_ended: function () {
    if (Module.plonkEnded) Module.plonkEnded();
  },
});
