// The page around the game: arguments from the address, saved files in IndexedDB, the back
// navigation and the downloads (SDL itself resumes the sound on the first gesture), the loading
// screen's progress (the wasm and the data packages before the first frame), leaving the page,
// a hidden page, and the offline copy (sw.js). The game calls in through Module.tavimo, which
// the engine knows as Module.page.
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

  const progress = window.tavimoProgress || { add() {} };  // (a page without the loading screen)
  const nameOf = (url) => String(url).split(/[?#]/)[0].split('/').pop();
  let wasmUrl = null;
  let trapped = false;  // the page keeps an entry of its own in the history
  let leaving = false;

  const show = (id) => {
    const el = document.getElementById(id);
    if (el) el.hidden = false;
  };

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

    // From the host, with the runtime's file system and its IndexedDB back end. Without one (some
    // private modes), or when the saved files cannot be read back, the game plays with its saves
    // in memory: nothing is written over what IndexedDB may still hold.
    openStorage(dir, FS, IDBFS) {
      FS.mkdirTree(dir);
      const inMemory = (why) => {
        console.warn('tavimo: ' + why + '; the saves last only until the page closes');
        tavimo.storageDir = null;
        tavimo.storageReady = true;
      };
      let db = null;
      try { db = window.indexedDB; } catch (e) { /* a browser may refuse even the look */ }
      if (!db) { inMemory('no IndexedDB in this browser'); return; }
      FS.mount(IDBFS, {}, dir);
      FS.syncfs(true, (err) => {
        if (err) { inMemory('the saved files could not be read back (' + err + ')'); return; }
        tavimo.storageDir = dir;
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
      return JSON.parse(Module.UTF8ToString(Module._host_page_state()));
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
    // The first frame is on the canvas: the loading screen fades off it (no black between them).
    firstFrame() {
      tavimo.firstFrameAt = performance.now();
      const loading = document.getElementById('loading');
      if (loading) {
        loading.classList.add('gone');
        setTimeout(() => { loading.hidden = true; }, 300);
      }
      window.dispatchEvent(new Event('tavimo-first-frame'));
      if (typeof Module._host_page_state === 'function') keepForOffline();
    },
    // The run has ended: once the saved files are stored, back to where the person came from,
    // or, with nothing before the game in this tab's history, a page that says so.
    leave() {
      if (tavimo.syncing || tavimo.syncAgain) { setTimeout(tavimo.leave, 50); return; }
      tavimo.ended = true;
      if (trapped && history.length > 2) {
        leaving = true;
        history.go(-2);
        setTimeout(() => show('ended'), 1500);  // still here: the way back led nowhere
      } else {
        show('ended');
      }
    },
    ended: false,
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
    trapped = true;
    window.addEventListener('popstate', () => {
      if (leaving) return;
      tavimo.backPresses++;
      history.pushState({ tavimo: true }, '');
    });
  }

  // A hidden page stops the game's clock and its sounds at once; shown, it goes on.
  document.addEventListener('visibilitychange', () => {
    if (typeof Module._host_page_visible === 'function') Module._host_page_visible(document.hidden ? 0 : 1);
  });

  // The offline copy, once the game shows (its downloads do not compete with the start), and a
  // request to keep the saves (a refusal changes nothing). A version installed during an earlier
  // visit takes over at this start, before the game runs: one version's files, never two.
  function keepForOffline() {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    if (scenario !== null || !('serviceWorker' in navigator)) return;
    // The copy holds this device's density of pictures only (sw.js), the one the page fetched.
    const density = tavimo.packages && tavimo.packages.density;
    navigator.serviceWorker.register('sw.js' + (density ? '?density=' + density : ''))
      .catch((e) => console.warn('tavimo: no offline copy: ' + e));
  }
  if (scenario === null && 'serviceWorker' in navigator && navigator.serviceWorker.controller) {
    navigator.serviceWorker.getRegistration().then((reg) => {
      if (!reg || !reg.waiting) return;
      navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
      reg.waiting.postMessage('take-over');
    }).catch(() => {});
  }

  // Keys go to the canvas (the browser keeps its own shortcuts elsewhere): it takes the focus
  // at once and back at every touch or click.
  const canvas = document.getElementById('canvas');
  canvas.focus();
  for (const type of ['pointerdown', 'touchstart']) window.addEventListener(type, () => canvas.focus(), true);

  // The data packages fetched before the first frame (web/packages.js) count beside the wasm,
  // under their file names; those fetched after it are not the loading screen's.
  window.addEventListener('tavimo-package-progress', (event) => {
    const packages = tavimo.packages;
    const p = packages && packages.first.find((q) => q.name === event.detail);
    if (p) progress.add(p.file, packages.progress[p.name].loaded, p.size);
  });

  const failed = (why) => {
    console.warn('tavimo: the game could not be loaded: ' + why);
    show('loading-failed');
  };

  window.Module = {
    arguments: args,
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    tavimo,
    page: tavimo,  // the name the engine's browser host calls in through
    // Every file the runtime fetches is named here first: the loading screen counts it from 0.
    locateFile(path, prefix) {
      const url = prefix + path;
      if (path.endsWith('.wasm')) wasmUrl = url;
      progress.add(nameOf(path), 0, 0);
      return url;
    },
    // The wasm, compiled while it streams in, through a counter of the bytes received. A
    // compressed response's length is not the decoded size: the build's size counts instead.
    instantiateWasm(imports, receive) {
      const url = wasmUrl || 'index.wasm';
      const name = nameOf(url);
      fetch(url, { credentials: 'same-origin' }).then((response) => {
        if (!response.ok) throw new Error(response.status + ' for ' + name);
        const length = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
        const reader = response.body.getReader();
        let got = 0;
        const counted = new ReadableStream({
          async pull(controller) {
            const { done, value } = await reader.read();
            if (done) {
              progress.add(name, got, got);
              controller.close();
              return;
            }
            got += value.byteLength;
            progress.add(name, got, length);
            controller.enqueue(value);
          },
          cancel(reason) { return reader.cancel(reason); },
        });
        return WebAssembly.instantiateStreaming(new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }), imports);
      }).then((result) => receive(result.instance, result.module), (e) => failed(String(e)));
      return {};
    },
    onAbort: (what) => failed(String(what)),
  };
})();
