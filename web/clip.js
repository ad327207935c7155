// "Save clip": the last seconds of the session (or of the recording being watched, up to the
// period shown) as a video with its sound, made after the fact from the page's own recording by
// a worker (clip_worker.js), never slowing the game, then offered as a download. F8 too.
//   plonkClip.save(seconds)   starts one (the promise gives the file's bytes and name)
'use strict';
(function () {
  const SECONDS = 30;
  const button = document.createElement('button');
  button.id = 'clip';
  button.type = 'button';
  button.title = 'Save clip: the last 30 seconds as a video (F8)';
  button.setAttribute('aria-label', 'Save clip');
  // A film frame; the text beside it says how the clip is going while one is made.
  button.innerHTML = '<svg width="16" height="16" viewBox="0 0 16 16" fill="none" ' +
    'stroke="currentColor" stroke-width="2" aria-hidden="true"><rect x="1" y="3" width="10" ' +
    'height="10"/><path d="M11 7l4-2v6l-4-2"/></svg><span class="clipState"></span>';
  const state = button.querySelector('.clipState');
  const download = document.getElementById('download');
  if (download && download.parentNode) download.parentNode.insertBefore(button, download.nextSibling);

  let worker = null;
  let busy = null;
  const workerOf = () => worker || (worker = new Worker('clip_worker.js'));
  // The state in words, beside the icon and for a screen reader; '' when idle.
  const label = (text) => {
    state.textContent = text ? ` ${text}` : '';
    button.setAttribute('aria-label', text || 'Save clip');
  };

  // Whether this browser can make one at all: the button says so when it cannot.
  if (typeof VideoEncoder === 'undefined' || typeof Worker === 'undefined') {
    button.disabled = true;
    button.title = 'No clips: this browser cannot encode video';
    label('No clips in this browser');
  } else {
    const probe = workerOf();
    probe.addEventListener('message', function formats(event) {
      if (event.data.type !== 'formats') return;
      probe.removeEventListener('message', formats);
      if (!event.data.container) {
        button.disabled = true;
        button.title = 'No clips: this browser cannot encode video';
    label('No clips in this browser');
      }
    });
    probe.postMessage({ type: 'formats' });
  }

  function stamp() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
           `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }

  function offer(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: name.endsWith('.mp4') ? 'video/mp4' : 'video/webm' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // The recording to make the clip of: the session's so far, or the one being watched up to
  // the period shown (its events after that left out, a stop there).
  function clipText() {
    const watched = window.plonkWatch && plonkWatch.watchedText();
    const view = window.plonkWatch && plonkWatch.view();
    if (!watched || !view || !view.watching) return plonkPage.recording();
    const shown = Math.floor(view.period);
    const lines = watched.split('\n');
    lines.pop();  // what follows the last newline: nothing, or a line cut short
    const kept = lines.filter((line) => {
      const event = /^\s*(\d+)\s/.exec(line);
      return !event || Number(event[1]) <= shown;
    });
    kept.push(`${shown} stop`, '');
    return new TextEncoder().encode(kept.join('\n'));
  }

  function save(seconds = SECONDS) {
    if (busy) return busy;
    if (!window.plonkPage || !plonkPage.ready || button.disabled) return Promise.resolve(null);
    const text = clipText();
    const name = `plonk-${stamp()}`;
    label('Saving clip ...');
    const clipWorker = workerOf();
    busy = new Promise((resolve) => {
      clipWorker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'progress') {
          label(`Saving clip ${Math.round(message.done * 100)}%`);
          return;
        }
        busy = null;
        if (message.type === 'done') {
          const file = `${name}.${message.container}`;
          label('');
          button.title = `Saved ${file}. Save clip: the last 30 seconds as a video (F8)`;
          offer(message.bytes, file);
          resolve({ bytes: message.bytes, name: file, text, from: message.from, last: message.last });
        } else {
          label(`Clip failed: ${message.message}`);
          setTimeout(() => { if (!busy) label(''); }, 8000);
          resolve({ error: message.message });
        }
      };
    });
    clipWorker.postMessage({ type: 'render', text, seconds });
    return busy;
  }

  button.addEventListener('click', () => save());
  // F8 wherever the focus is; the game never sees it.
  window.addEventListener('keydown', (event) => {
    if (event.key !== 'F8' || event.repeat) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    save();
  }, true);

  window.plonkClip = { save };
})();
