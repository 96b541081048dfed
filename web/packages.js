// The game page's data (a --pre-js of the game only: runs at the top of index.js, before the
// runtime). packages.json, written by the build with the packages, lists them: those of the part
// "menu" are in the files before the game's main runs, the rest are fetched right after the
// first frame, each of this device's density only, picked as the engine picks its "-hd"
// pictures (device pixels per point of the 320 x 480 screen, from 1.75 up). A page that plays a
// scenario takes them all before it starts. A failed or cut-short fetch is tried again, later
// and later. The engine asks Module.tavimo.packageReady(part). Each report of bytes is an event
// tavimo-package-progress with the package's name (the loading screen counts those in `first`),
// and each package in the files an event tavimo-package-ready.
(function () {
  const tavimo = Module.tavimo;
  const playsScenario = new URLSearchParams(window.location.search).get('scenario') !== null;

  async function retrying(what, attempt) {
    for (let delay = 1000; ; delay = Math.min(delay * 2, 30000)) {
      try {
        return await attempt();
      } catch (e) {
        console.warn('tavimo: ' + what + ' did not arrive (' + e.message + '); trying again in ' + delay / 1000 + ' s');
        await new Promise((ok) => setTimeout(ok, delay));
      }
    }
  }

  const packages = {
    density: null,
    wanted: [],          // the entries of packages.json this page fetches
    first: [],           // those of them fetched before the first frame
    ready: new Set(),    // names of those written into the file system
    progress: {},        // name -> {loaded, total} bytes, for a progress display
    later: [],

    pick(list) {
      const ratio = window.devicePixelRatio || 1;
      const scale = Math.min(window.innerWidth * ratio / 320, window.innerHeight * ratio / 480);
      packages.density = Math.round(scale * 1e10) / 1e10 >= 1.75 ? 'hd' : '1x';
      packages.wanted = list.packages.filter((p) => playsScenario ||
        (p.part !== 'scenarios' && (p.density === null || p.density === packages.density)));
      for (const p of packages.wanted) packages.progress[p.name] = { loaded: 0, total: p.size };
      packages.later = packages.wanted.filter((p) => !playsScenario && p.part !== 'menu');
      packages.first = packages.wanted.filter((p) => playsScenario || p.part === 'menu');
      // Their sizes count on the loading screen before their first bytes do.
      for (const p of packages.first) packages.reported(p);
      return packages.first;
    },
    reported(p) {
      window.dispatchEvent(new CustomEvent('tavimo-package-progress', { detail: p.name }));
    },
    fetchOne(p) {
      return retrying(p.file, async () => {
        packages.progress[p.name].loaded = 0;
        packages.reported(p);
        const response = await fetch(p.file);
        if (!response.ok) throw new Error('status ' + response.status);
        const reader = response.body.getReader();
        const bytes = new Uint8Array(p.size);
        let at = 0;
        for (;;) {
          const chunk = await reader.read();
          if (chunk.done) break;
          if (at + chunk.value.length > p.size) throw new Error('longer than ' + p.size + ' bytes');
          bytes.set(chunk.value, at);
          at += chunk.value.length;
          packages.progress[p.name].loaded = at;
          packages.reported(p);
        }
        if (at !== p.size) throw new Error(at + ' of ' + p.size + ' bytes');
        return bytes;
      });
    },
    write(p, bytes) {
      // (No destructuring in these loops: this emscripten's JS optimizer mangles it.)
      for (const file of p.files) {
        const path = file[0];
        FS.mkdirTree(path.slice(0, path.lastIndexOf('/')) || '/');
        FS.writeFile(path, bytes.subarray(file[1], file[2]));
      }
      packages.ready.add(p.name);
      window.dispatchEvent(new CustomEvent('tavimo-package-ready', { detail: p.name }));
    },
  };

  // Fetched at once, beside the wasm.
  const first = retrying('packages.json', async () => {
    const response = await fetch('packages.json');
    if (!response.ok) throw new Error('status ' + response.status);
    return response.json();
  }).then((list) => Promise.all(packages.pick(list).map((p) => packages.fetchOne(p).then((bytes) => [p, bytes]))));

  // The game's main waits for the menu's packages; the rest comes after the first frame, so it
  // does not hold that up.
  Module.preRun = [].concat(Module.preRun || [], () => {
    addRunDependency('tavimo-packages');
    first.then((arrived) => {
      for (const one of arrived) packages.write(one[0], one[1]);
      removeRunDependency('tavimo-packages');
    });
  });
  window.addEventListener('tavimo-first-frame', () => {
    for (const p of packages.later) packages.fetchOne(p).then((bytes) => packages.write(p, bytes));
    packages.later = [];
  }, { once: true });

  tavimo.packages = packages;
  // Whether every package of a part ("menu", "game") this page fetches is in its files.
  tavimo.packageReady = (part) => packages.wanted.every((p) => p.part !== part || packages.ready.has(p.name));
})();
