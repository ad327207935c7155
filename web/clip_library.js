// The clip program's one wait (web/clip_program.cpp): each frame goes to the worker's encoder,
// and the game goes on once the encoder has room for more, so few frames are held at a time.
mergeInto(LibraryManager.library, {
  plonk_clip_frame: function (k, pixels) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.plonkClipFrame(k, pixels).then(function () { wakeUp(); });
    });
  },
});
