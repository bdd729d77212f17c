// SPDX-License-Identifier: MIT
// The page's side of the web backend: the canvases, the input queue, the
// speaker, the storage. Linked into mibo.js with --js-library; the page
// (index.html) hands over its elements through Module.miboPage.
mergeInto(LibraryManager.library, {
  $MIBO__deps: ['$FS', '$IDBFS'],
  // The data folder (DATA_DIR of web_backend.cpp) is opened at once.
  $MIBO__postset: "Module['preInit'] = [].concat(Module['preInit'] || [], function() { MIBO.storageStart('/data'); });",
  $MIBO: {
    queue: [],
    wake: null,
    ctx: null,
    image: null,
    pointerCtx: null,
    arrow: null,
    shownPointer: null,
    audio: null,
    osc: null,
    gain: null,
    hz: 0,
    tones: 0,
    waits: 0,
    presents: 0,
    unlock: null,
    width: 640,
    height: 480,
    dataMount: null,
    recMount: null,
    recordingsDir: null,
    recBusy: false,
    recAgain: false,
    recPushes: 0,
    watching: false,
    watchSpeed: 1,

    // The recordings' files and folders (path: time stamp in ms) as this
    // tab last read them from the browser's storage or wrote them there.
    recKnown: null,

    // This tab's changes to the recordings into the browser's storage: the
    // files it wrote since its last write-back, and the removal of those it
    // removed. Other tabs share the storage, so what another tab saved
    // meanwhile (a Top 10 entry's recording this tab never read) stays.
    writeRecordings: function(done) {
      IDBFS.getDB(MIBO.recMount.mountpoint, function(err, db) {
        if (err) return done(err);
        IDBFS.getLocalSet(MIBO.recMount, function(err, local) {
          if (err) return done(err);
          var known = MIBO.recKnown, now = {}, put = [], gone = [];
          for (var p in local.entries) {
            now[p] = local.entries[p]['timestamp'].getTime();
            if (known[p] !== now[p]) put.push(p);
          }
          for (var q in known) if (!(q in now)) gone.push(q);
          if (!put.length && !gone.length) return done(null);
          var tx;
          try {
            tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
            var store = tx.objectStore(IDBFS.DB_STORE_NAME);
            // Folders before the files in them; files removed before their
            // folders. The contents are taken now, as the stamps were.
            put.sort().forEach(function(p) {
              IDBFS.loadLocalEntry(p, function(err, entry) {
                if (err) throw err;
                store.put(entry, p);
              });
            });
            gone.sort().reverse().forEach(function(p) { store.delete(p); });
          } catch (e) {
            try { if (tx) tx.abort(); } catch (e2) {}
            return done(e);
          }
          // Written whole or not at all: what failed is tried again next time.
          tx.oncomplete = function() {
            MIBO.recKnown = now;
            done(null);
          };
          tx.onabort = function() { done(tx.error || new Error('not written')); };
        });
      });
    },

    // This tab's changes to the recordings into the browser's storage; one
    // write at a time, and one more after it when asked meanwhile.
    pushRecordings: function() {
      if (!MIBO.recMount || !MIBO.recKnown) return;
      if (MIBO.recBusy) {
        MIBO.recAgain = true;
        return;
      }
      MIBO.recBusy = true;
      MIBO.writeRecordings(function() {
        MIBO.recBusy = false;
        MIBO.recPushes++;
        if (MIBO.recAgain) {
          MIBO.recAgain = false;
          MIBO.pushRecordings();
        }
      });
    },

    // 0 pauses a watched replay, 1, 2, 4 its speed.
    setWatchSpeed: function(v) {
      MIBO.watchSpeed = v;
      if (MIBO.wake) MIBO.wake();
    },

    // The browser's storage into the page's files, begun as mibo.js runs,
    // while the game's code still downloads and compiles; the game waits
    // for it at its first file (mibo_js_storage_open). {path, done, err,
    // then: who waits}.
    storage: null,
    storageStart: function(path) {
      if (MIBO.storage) return;
      var s = MIBO.storage = {path: path, done: false, err: 0, then: []};
      // Whether it is in, for a look from the page's console or a test.
      Module.miboStorageIn = function() { return s.done; };
      var end = function(err) {
        s.done = true;
        s.err = err ? 1 : 0;
        var then = s.then;
        s.then = [];
        then.forEach(function(f) { f(s.err); });
      };
      try {
        FS.mkdir(path);
        MIBO.dataMount = FS.mount(IDBFS, {}, path).mount;
      } catch (err) {
        end(err);
        return;
      }
      MIBO.sync(true, end);
    },

    // A sync of the page's data folder with the storage. The browser may have
    // cleared the storage while the page ran ("clear site data"), closing
    // the connection the page keeps open: a sync that fails forgets that
    // connection and tries once more on a fresh one, which finds the
    // storage as it is now, empty. Then the page's files follow the storage
    // (a pull), or fill it anew (a flush).
    sync: function(populate, done) {
      if (!MIBO.dataMount) {
        done(1);
        return;
      }
      IDBFS.syncfs(MIBO.dataMount, populate, function(err) {
        if (!err) {
          done(0);
          return;
        }
        var forgot = false;
        for (var name in IDBFS.dbs) {
          try { IDBFS.dbs[name].close(); } catch (e) {}
          delete IDBFS.dbs[name];
          forgot = true;
        }
        if (!forgot) {
          done(1);
          return;
        }
        IDBFS.syncfs(MIBO.dataMount, populate, function(again) { done(again ? 1 : 0); });
      });
    },

    push: function(ev) {
      // A game that stopped reading must not make the page hoard events.
      if (MIBO.queue.length < 4096) MIBO.queue.push(ev);
      if (MIBO.wake) MIBO.wake();
    },

    mouseKeys: false,

    // The keys web_mouse_key (backend/web/web_keys.cpp) hands to mouse keys:
    // the whole pad, Ctrl with the arrows, Ctrl+Space.
    isMouseKey: function(e) {
      if (/^Numpad[0-9]$/.test(e.code) || e.code === 'NumpadDecimal') return true;
      return e.ctrlKey && (/^Arrow(Up|Down|Left|Right)$/.test(e.code) || e.code === 'Space');
    },

    // Mouse keys on or off, passed to the game among its other events, so
    // keys typed after the switch meet it switched.
    setMouseKeys: function(on) {
      MIBO.mouseKeys = !!on;
      MIBO.push([5, MIBO.mouseKeys ? 1 : 0, 0, 0, 0]);
    },

    // The Marks switch's changes, in their place among the events.
    setMarks: function(on) {
      MIBO.push([6, on ? 1 : 0, 0, 0, 0]);
    },

    // Gamepads of the Gamepad API, looked at while one is connected: each
    // change of a button or an axis goes to the game with its time. The
    // standard mapping's buttons, by their index, as SDL numbers them
    // (a b x y back guide start leftstick rightstick leftshoulder
    // rightshoulder dpup dpdown dpleft dpright); axes 0..3 the sticks.
    padButtons: {0: 0, 1: 1, 2: 2, 3: 3, 4: 9, 5: 10, 8: 4, 9: 6, 10: 7, 11: 8, 12: 11, 13: 12,
                 14: 13, 15: 14, 16: 5},
    pads: {},        // by index: {buttons: [...], axes: [...]} as last seen
    padTimer: 0,

    padLook: 0,

    pollPads: function() {
      var list = navigator.getGamepads ? navigator.getGamepads() : [];
      MIBO.padLook = performance.now();
      var seen = {};
      for (var n = 0; n < (list ? list.length : 0); n++) {
        var g = list[n];
        if (!g || g.connected === false) continue;
        seen[g.index] = true;
        var was = MIBO.pads[g.index];
        if (!was) {
          was = MIBO.pads[g.index] = {buttons: [], axes: [], stamp: 0};
          MIBO.push([9, 1, 0, 0, 0]);
        }
        // A change's time is the pad's own (its timestamp, on the clock of
        // performance.now()), not the moment the page looked: a page kept
        // busy looks late, and a quick press it saw late and let go on
        // time would otherwise be held longer and step again. Without a
        // usable one (none, in the future, gone back), when the page looks.
        var stamp = MIBO.padLook;
        if (typeof g.timestamp === 'number' && g.timestamp > 0 && g.timestamp <= MIBO.padLook &&
            g.timestamp >= was.stamp)
          stamp = was.stamp = g.timestamp;
        var now = Math.floor(stamp);
        for (var b in MIBO.padButtons) {
          var btn = g.buttons[b];
          var down = !!(btn && (btn.pressed || btn.value > 0.5));
          if (down !== !!was.buttons[b]) {
            was.buttons[b] = down;
            MIBO.push([7, MIBO.padButtons[b], down ? 1 : 0, now, 0]);
          }
        }
        for (var a = 0; a < 4 && a < g.axes.length; a++) {
          var v = Math.max(-32768, Math.min(32767, Math.round(g.axes[a] * 32767)));
          if (v !== (was.axes[a] || 0)) {
            was.axes[a] = v;
            MIBO.push([8, a, v, now, 0]);
          }
        }
      }
      for (var i in MIBO.pads) {
        if (!seen[i]) {
          delete MIBO.pads[i];
          MIBO.push([9, 0, 0, 0, 0]);
        }
      }
      // Looked at only while there is a gamepad: an idle page stays idle.
      var any = Object.keys(MIBO.pads).length > 0;
      if (any && !MIBO.padTimer) MIBO.padTimer = setInterval(MIBO.pollPads, 16);
      if (!any && MIBO.padTimer) {
        clearInterval(MIBO.padTimer);
        MIBO.padTimer = 0;
      }
    },

    // Screen pixels of the game from a position on the page.
    toScreen: function(canvas, e) {
      var r = canvas.getBoundingClientRect();
      var x = Math.floor((e.clientX - r.left) * MIBO.width / r.width);
      var y = Math.floor((e.clientY - r.top) * MIBO.height / r.height);
      return [x, y];
    },

    // Browsers let a page make sound only after the player did something.
    startAudio: function() {
      if (MIBO.audio) {
        if (MIBO.audio.state === 'suspended') MIBO.audio.resume();
        return;
      }
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      try {
        MIBO.audio = new AC();
        MIBO.gain = MIBO.audio.createGain();
        MIBO.gain.gain.value = 0;
        MIBO.gain.connect(MIBO.audio.destination);
        MIBO.osc = MIBO.audio.createOscillator();
        MIBO.osc.type = 'square';
        MIBO.osc.connect(MIBO.gain);
        MIBO.osc.start();
        MIBO.tone(MIBO.hz);
      } catch (err) {
        MIBO.audio = null;
      }
    },

    // The speaker on the audio clock: each change is stamped with the
    // game's time (performance.now(), the clock its waits run on) and
    // scheduled at that time on the audio clock, a constant delay later,
    // so a tone lasts what the game waited. The map between the clocks is
    // set anew only while silent, when it has drifted.
    speakerDelay: 0.05,
    speakerOffset: null,
    speakerOn: false,
    // The last changes as scheduled, [game ms, audio s, hz], for a look
    // from the page's console or a test.
    scheduled: [],

    tone: function(hz, atMs) {
      if (atMs === undefined) atMs = performance.now();
      MIBO.hz = hz;
      if (hz > 0) MIBO.tones++;
      if (!MIBO.osc) return;
      var ctx = MIBO.audio;
      if (!MIBO.speakerOn) {
        var contextS = ctx.currentTime, pageMs = performance.now();
        if (ctx.getOutputTimestamp) {
          var stamp = ctx.getOutputTimestamp();
          if (stamp.performanceTime > 0) {
            contextS = stamp.contextTime;
            pageMs = stamp.performanceTime;
          }
        }
        var offset = contextS - pageMs / 1000 + MIBO.speakerDelay;
        if (MIBO.speakerOffset === null || Math.abs(offset - MIBO.speakerOffset) > 0.01) MIBO.speakerOffset = offset;
      }
      var at = atMs / 1000 + MIBO.speakerOffset;
      // Too late for its time (the clocks have drifted more than the
      // delay): at once, and the next silence sets the map anew.
      if (at < ctx.currentTime) {
        at = ctx.currentTime;
        if (!MIBO.speakerOn) MIBO.speakerOffset = at - atMs / 1000;
      }
      if (hz > 0) MIBO.osc.frequency.setValueAtTime(hz, at);
      MIBO.gain.gain.setValueAtTime(hz > 0 ? 0.06 : 0, at);
      MIBO.speakerOn = hz > 0;
      MIBO.scheduled.push([atMs, at, hz]);
      if (MIBO.scheduled.length > 64) MIBO.scheduled.shift();
    },

    listen: function(canvas) {
      canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      canvas.addEventListener('pointerdown', function(e) {
        MIBO.startAudio();
        canvas.focus();
        // A touch is the left button.
        var bit = e.pointerType === 'touch' ? 1 : e.button === 0 ? 1 : e.button === 2 ? 2 : e.button === 1 ? 4 : 0;
        if (!bit) return;
        e.preventDefault();
        try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
        var p = MIBO.toScreen(canvas, e);
        MIBO.push([2, bit, 1, p[0], p[1]]);
      });
      var up = function(e) {
        var bit = e.pointerType === 'touch' ? 1 : e.button === 0 ? 1 : e.button === 2 ? 2 : e.button === 1 ? 4 : 0;
        if (!bit) return;
        var p = MIBO.toScreen(canvas, e);
        MIBO.push([2, bit, 0, p[0], p[1]]);
      };
      canvas.addEventListener('pointerup', up);
      canvas.addEventListener('pointercancel', up);
      canvas.addEventListener('pointermove', function(e) {
        var p = MIBO.toScreen(canvas, e);
        MIBO.push([1, p[0], p[1], 0, 0]);
      });
      canvas.addEventListener('keydown', function(e) {
        // Tab and Escape take the keys out of the game, to the page.
        if ((e.code === 'Tab' || e.code === 'Escape') && !e.ctrlKey && !e.altKey && !e.metaKey) return;
        MIBO.startAudio();
        if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
          e.preventDefault();
          if (!e.repeat && Module.miboPage && Module.miboPage.toggleFullscreen) Module.miboPage.toggleFullscreen();
          return;
        }
        // Mouse keys' keys go to them and do nothing else in the page:
        // no scrolling, no browser shortcut.
        if (MIBO.mouseKeys && !e.metaKey && MIBO.isMouseKey(e)) {
          e.preventDefault();
          MIBO.push([3, e.altKey ? 1 : 0, e.shiftKey ? 1 : 0, e.ctrlKey ? 1 : 0, 0, e.code + '\t' + e.key]);
          return;
        }
        // The browser's own shortcuts stay the browser's.
        if (e.ctrlKey || e.metaKey) return;
        if (e.code !== 'F5' && e.code !== 'F11' && e.code !== 'F12') e.preventDefault();
        MIBO.push([3, e.altKey ? 1 : 0, 0, 0, 0, e.code + '\t' + e.key]);
      });
    },
  },

  mibo_js_open__deps: ['$MIBO'],
  mibo_js_open: function(width, height) {
    var page = Module.miboPage;
    MIBO.width = width;
    MIBO.height = height;
    var canvas = page.canvas;
    canvas.width = width;
    canvas.height = height;
    MIBO.ctx = canvas.getContext('2d', {alpha: false});
    MIBO.image = MIBO.ctx.createImageData(width, height);
    var over = page.pointerCanvas;
    over.width = width;
    over.height = height;
    MIBO.pointerCtx = over.getContext('2d');
    MIBO.listen(canvas);
    // What the speaker did, for a look from the page's console or a test.
    Module.miboSound = function() {
      return {state: MIBO.audio ? MIBO.audio.state : 'none', wave: MIBO.osc ? MIBO.osc.type : '',
              tones: MIBO.tones, hz: MIBO.hz, scheduled: MIBO.scheduled.slice()};
    };
    // How often the game gave the browser its turn: an idle game should
    // wake about once a second, for its clock.
    Module.miboWaits = function() { return MIBO.waits; };
    // The game's polls, those of them that slept, and its passes (a polling
    // loop reads the clock once a pass): a pass should sleep once at most.
    Module.miboPolls = function() {
      return {polls: Module._mibo_web_count(0), sleeps: Module._mibo_web_count(1),
              passes: Module._mibo_web_count(2)};
    };
    window.addEventListener('resize', function() { MIBO.push([4, 0, 0, 0, 0]); });
    // The page's Mouse keys switch: as the page stands now, then its changes.
    Module.miboMouseKeys = MIBO.setMouseKeys;
    // The recordings: their folder (none while watching one), how often
    // they were written back to the storage, a watched replay's speed.
    Module.miboRecordings = function() {
      return {dir: MIBO.watching ? null : MIBO.recordingsDir, pushes: MIBO.recPushes,
              watching: MIBO.watching, speed: MIBO.watchSpeed};
    };
    if (page.mouseKeys) MIBO.setMouseKeys(true);
    // Gamepads: one connected now, or later (browsers show them to the
    // page after a first press of a button).
    window.addEventListener('gamepadconnected', MIBO.pollPads);
    window.addEventListener('gamepaddisconnected', MIBO.pollPads);
    MIBO.pollPads();
    // The Marks switch: the game read it at start; its changes come here.
    Module.miboMarks = MIBO.setMarks;
    if (page.opened) page.opened();
  },

  mibo_js_present__deps: ['$MIBO'],
  mibo_js_present: function(rgba, x, y, w, h) {
    // The rows the rectangle crosses, then the rectangle alone into the
    // canvas.
    var row = MIBO.width * 4;
    MIBO.image.data.set(HEAPU8.subarray(rgba + y * row, rgba + (y + h) * row), y * row);
    MIBO.ctx.putImageData(MIBO.image, 0, 0, x, y, w, h);
    MIBO.presents++;
    Module.miboPresents = MIBO.presents;
    // When the first picture reached the canvas, in the page's own clock
    // (milliseconds since the page began to load), for the benchmark.
    if (MIBO.presents === 1) Module.miboFirstFrameMs = performance.now();
  },

  mibo_js_arrow__deps: ['$MIBO'],
  mibo_js_arrow: function(rgba, width, height) {
    var img = new ImageData(width, height);
    img.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    var c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    c.getContext('2d').putImageData(img, 0, 0);
    MIBO.arrow = c;
  },

  mibo_js_pointer__deps: ['$MIBO'],
  mibo_js_pointer: function(visible, x, y) {
    var ctx = MIBO.pointerCtx, a = MIBO.arrow, s = MIBO.shownPointer;
    if (!ctx || !a) return;
    if (s && visible && s[0] === x && s[1] === y) return;
    if (s) ctx.clearRect(s[0], s[1], a.width, a.height);
    MIBO.shownPointer = null;
    if (visible) {
      ctx.drawImage(a, x, y);
      MIBO.shownPointer = [x, y];
    }
    // The overlay clipped to the arrow: the browser then puts only the
    // arrow's few pixels over each new picture of the game, not a whole
    // transparent screen (which costs the idle page as much again as the
    // one small picture it draws a second).
    var W = MIBO.width, H = MIBO.height, pc = function(v, of) { return (100 * v / of) + '%'; };
    ctx.canvas.style.clipPath = visible
      ? 'inset(' + pc(Math.max(0, y), H) + ' ' + pc(Math.max(0, W - x - a.width), W) + ' ' +
        pc(Math.max(0, H - y - a.height), H) + ' ' + pc(Math.max(0, x), W) + ')'
      : 'inset(50%)';
  },

  mibo_js_speaker__deps: ['$MIBO'],
  mibo_js_speaker: function(hz, atMs) { MIBO.tone(hz, atMs); },

  mibo_js_wait__deps: ['$MIBO'],
  mibo_js_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      MIBO.waits++;
      var done = false, timer = 0;
      var finish = function() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        MIBO.wake = null;
        wakeUp();
      };
      timer = setTimeout(finish, ms);
      if (ms > 0) MIBO.wake = finish;
    });
  },

  mibo_js_event__deps: ['$MIBO'],
  mibo_js_event: function(v, text, cap) {
    // A gamepad is only ever looked at: between the timer's looks the game
    // looks too as it polls, so that a quick press is not missed while the
    // game keeps the page busy.
    if (MIBO.padTimer && performance.now() - MIBO.padLook >= 8) MIBO.pollPads();
    var ev = MIBO.queue.shift();
    if (!ev) return 0;
    for (var i = 0; i < 4; i++) HEAP32[(v >> 2) + i] = ev[i + 1];
    stringToUTF8(ev.length > 5 ? ev[5] : '', text, cap);
    return ev[0];
  },

  // Local time: the date and time the player's clock shows.
  mibo_js_wall_ms: function() {
    var d = new Date();
    return d.getTime() - d.getTimezoneOffset() * 60000;
  },

  mibo_js_storage_start__deps: ['$MIBO'],
  mibo_js_storage_start: function(dir) { MIBO.storageStart(UTF8ToString(dir)); },

  // Waits until the storage is in the page's files (at once when it is);
  // 1 when it could not be had, or was opened at another folder.
  mibo_js_storage_open__deps: ['$MIBO'],
  mibo_js_storage_open: function(dir) {
    var path = UTF8ToString(dir);
    MIBO.storageStart(path);
    var s = MIBO.storage;
    return Asyncify.handleSleep(function(wakeUp) {
      if (s.path !== path) wakeUp(1);
      else if (s.done) wakeUp(s.err);
      else s.then.push(wakeUp);
    });
  },

  // The recordings' folder, a storage of its own: the data folder's pulls
  // (what other tabs saved) never come over the recording this tab writes.
  // It is written back every second while the game records, and after
  // each save; read once, as the page starts.
  mibo_js_recordings_open__deps: ['$FS', '$IDBFS', '$MIBO'],
  mibo_js_recordings_open: function(dir) {
    var path = UTF8ToString(dir);
    return Asyncify.handleSleep(function(wakeUp) {
      MIBO.recordingsDir = path;
      try {
        FS.mkdir(path);
        MIBO.recMount = FS.mount(IDBFS, {}, path).mount;
      } catch (err) {
        MIBO.recMount = null;
        wakeUp(1);
        return;
      }
      IDBFS.syncfs(MIBO.recMount, true, function(err) {
        // What the storage gave: the write-backs send what changed since.
        IDBFS.getLocalSet(MIBO.recMount, function(e, local) {
          MIBO.recKnown = {};
          if (e) return;
          for (var p in local.entries) MIBO.recKnown[p] = local.entries[p]['timestamp'].getTime();
        });
        setInterval(MIBO.pushRecordings, 1000);
        window.addEventListener('pagehide', MIBO.pushRecordings);
        wakeUp(err ? 1 : 0);
      });
    });
  },

  mibo_js_recordings_push__deps: ['$MIBO'],
  mibo_js_recordings_push: function() { MIBO.pushRecordings(); },

  mibo_js_watch_speed__deps: ['$MIBO'],
  mibo_js_watch_speed: function() { return MIBO.watchSpeed; },

  // The recording the page was opened to watch (kept by the page's
  // Recordings panel before it reloaded), put at path; 0 when there is none.
  mibo_js_watch_file__deps: ['$FS', '$MIBO'],
  mibo_js_watch_file: function(dir, name, cap) {
    var path = UTF8ToString(dir);
    return Asyncify.handleSleep(function(wakeUp) {
      var page = Module.miboPage;
      if (!page || !page.watchBytes) {
        wakeUp(0);
        return;
      }
      page.watchBytes().then(function(file) {
        if (!file) return wakeUp(0);
        // The file's own name, as far as it is a plain one.
        var base = String(file.name || 'recording.rec').replace(/[^A-Za-z0-9._ -]/g, '_').slice(0, 200);
        if (/^\.*$/.test(base)) base = 'recording.rec';
        try { FS.mkdir(path); } catch (err) {}
        FS.writeFile(path + '/' + base, file.bytes);
        stringToUTF8(base, name, cap);
        MIBO.watching = true;
        // The speed as the page's controls stand, then their changes.
        MIBO.watchSpeed = page.watchSpeedNow ? page.watchSpeedNow() : 1;
        Module.miboWatchSpeed = MIBO.setWatchSpeed;
        wakeUp(1);
      }, function() { wakeUp(0); });
    });
  },

  mibo_js_watch_said__deps: ['$MIBO'],
  mibo_js_watch_said: function(message) {
    var text = UTF8ToString(message);
    if (Module.miboPage && Module.miboPage.watchEnded) Module.miboPage.watchEnded(text);
  },

  // Saves of the Top 10 from other tabs of the page wait for this one's
  // (and this one for theirs), as copies of the desktop game wait for a
  // lock on the file. 1 when the browser keeps no locks: the save goes on
  // unguarded.
  mibo_js_storage_lock__deps: ['$MIBO'],
  mibo_js_storage_lock: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (!(navigator.locks && navigator.locks.request)) {
        wakeUp(1);
        return;
      }
      var woken = false;
      navigator.locks.request('mibo-storage', function() {
        return new Promise(function(release) {
          MIBO.unlock = release;
          woken = true;
          wakeUp(0);
        });
      }).catch(function() {
        if (!woken) {
          woken = true;
          wakeUp(1);
        }
      });
    });
  },

  mibo_js_storage_unlock__deps: ['$MIBO'],
  mibo_js_storage_unlock: function() {
    var release = MIBO.unlock;
    MIBO.unlock = null;
    if (release) release();
  },

  // The storage as it is now into the page's files: what other tabs saved
  // since this one last looked.
  mibo_js_storage_pull__deps: ['$FS', '$IDBFS', '$MIBO'],
  mibo_js_storage_pull: function() {
    return Asyncify.handleSleep(function(wakeUp) { MIBO.sync(true, wakeUp); });
  },

  mibo_js_storage_flush__deps: ['$FS', '$IDBFS', '$MIBO'],
  mibo_js_storage_flush: function() {
    return Asyncify.handleSleep(function(wakeUp) { MIBO.sync(false, wakeUp); });
  },

  mibo_js_mtime__deps: ['$FS'],
  mibo_js_mtime: function(path) {
    try {
      return FS.stat(UTF8ToString(path)).mtime.getTime();
    } catch (err) {
      return -1;
    }
  },

  mibo_js_set_mtime__deps: ['$FS'],
  mibo_js_set_mtime: function(path, ms) {
    try { FS.utime(UTF8ToString(path), ms, ms); } catch (err) {}
  },

  mibo_js_page_marks: function() {
    return Module.miboPage && Module.miboPage.marks ? 1 : 0;
  },

  mibo_js_ended: function(status) {
    if (Module.miboPage && Module.miboPage.ended) Module.miboPage.ended(status);
  },
});
