// The page around the game: arguments from the address, saved files in IndexedDB, the back
// navigation and the downloads (SDL itself resumes the sound on the first gesture). The game calls in through Module.tavimo.
'use strict';
(function () {
  const query = new URLSearchParams(window.location.search);
  const args = [];
  const scenario = query.get('scenario');
  // A scenario plays on simulated time from the page's packed files; only plain names reach it.
  if (scenario !== null) {
    if (/^[A-Za-z0-9_.\/-]+$/.test(scenario) && !scenario.split('/').includes('..')) {
      args.push('--scenario', '/scenarios/' + scenario, '--out', '/out');
    } else {
      console.warn('tavimo: ignored the scenario name ' + JSON.stringify(scenario));
    }
  }
  for (const kv of query.getAll('setting')) args.push('--setting', kv);
  if (query.get('server')) args.push('--server', query.get('server'));

  const tavimo = {
    // ?frames=N: the game stops stepping after frame N, so a test can look at a still picture.
    holdAfterFrames: Math.max(0, parseInt(query.get('frames') || '0', 10) || 0),
    storageReady: false,
    flushes: 0,           // finished copies into IndexedDB, for tests
    firstFrameAt: null,   // performance.now() at the first presented frame
    offered: [],          // names of the files offered as downloads
    result: null,         // a scenario's {rc, files: {name: base64}}
    backPresses: 0,
    storageDir: null,
    syncing: false,
    syncAgain: false,

    // From the host, with the runtime's file system and its IndexedDB back end.
    openStorage(dir, FS, IDBFS) {
      FS.mkdirTree(dir);
      FS.mount(IDBFS, {}, dir);
      tavimo.storageDir = dir;
      FS.syncfs(true, (err) => {
        if (err) console.warn('tavimo: the saved files could not be read back: ' + err);
        tavimo.storageReady = true;
      });
    },
    // After each save: one copy at a time, and one more when saves came in during it.
    flushStorage() {
      if (!tavimo.storageDir) return;
      if (tavimo.syncing) { tavimo.syncAgain = true; return; }
      tavimo.syncing = true;
      Module.FS.syncfs(false, (err) => {
        tavimo.syncing = false;
        if (err) console.warn('tavimo: the saved files could not be stored: ' + err);
        tavimo.flushes++;
        if (tavimo.syncAgain) { tavimo.syncAgain = false; tavimo.flushStorage(); }
      });
    },
    // The running game as a scenario dump shows it, or null before it starts.
    state() {
      return JSON.parse(Module.UTF8ToString(Module._tavimo_page_state()));
    },
    // The canvas's size in CSS pixels, as the page lays it out (the whole page).
    canvasSize() {
      const box = document.getElementById('canvas').getBoundingClientRect();
      return { width: Math.max(1, Math.round(box.width)), height: Math.max(1, Math.round(box.height)) };
    },
    takeBackPresses() {
      const n = tavimo.backPresses;
      tavimo.backPresses = 0;
      return n;
    },
    firstFrame() {
      tavimo.firstFrameAt = performance.now();
      window.dispatchEvent(new Event('tavimo-first-frame'));
    },
    offerFile(path, name) {
      const data = Module.FS.readFile(path);
      const url = URL.createObjectURL(new Blob([data], { type: name.endsWith('.png') ? 'image/png' : 'application/octet-stream' }));
      const a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      tavimo.offered.push(name);
    },
    scenarioDone(rc, out) {
      const FS = Module.FS;
      const files = {};
      const walk = (dir, prefix) => {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const path = dir + '/' + name;
          if (FS.isDir(FS.stat(path).mode)) {
            walk(path, prefix + name + '/');
          } else if (name.endsWith('.png') || name.endsWith('.json')) {
            const bytes = FS.readFile(path);
            let text = '';
            for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            files[prefix + name] = btoa(text);
          }
        }
      };
      try { walk(out, ''); } catch (e) { console.warn('tavimo: cannot read the scenario output: ' + e); }
      tavimo.result = { rc, files };
      window.dispatchEvent(new Event('tavimo-scenario-done'));
    },
  };

  // The browser's back navigation is the platform's back key: the page keeps one entry of its
  // own in the history and puts it back each time it is used.
  if (scenario === null) {
    history.pushState({ tavimo: true }, '');
    window.addEventListener('popstate', () => {
      tavimo.backPresses++;
      history.pushState({ tavimo: true }, '');
    });
  }

  // Keys go to the canvas (the browser keeps its own shortcuts elsewhere): it takes the focus
  // at once and back at every touch or click.
  const canvas = document.getElementById('canvas');
  canvas.focus();
  for (const type of ['pointerdown', 'touchstart']) window.addEventListener(type, () => canvas.focus(), true);

  window.Module = {
    arguments: args,
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    tavimo,
  };
})();
