// The browser's storage for the program file: a folder of the browser's file system whose files
// and folders are kept in IndexedDB, one record each (path: {timestamp, mode, contents}). The
// store is the truth: the folder is loaded from it before the program starts and before every
// quiz, and a flush (fsync) makes the store hold the folder as it is, in one transaction, so a
// reload or another tab finds a whole file, the last one flushed. A stored record the folder
// cannot hold (a link, a device, a file without contents) is left out and goes at the next flush.
// Where the browser keeps nothing for the page (a sandboxed frame, some private windows, storage
// refused or silent) the folder lives in memory alone, a flush fails as on a disk that refuses
// writes, and the page says once that the setting cannot be kept. The page names the folder; the
// program asks for the name (web_storage_dir).
var zarnipStorageDir = Module['zarnip']['storage'];

var zarnipStorage = (function () {
  var dir = zarnipStorageDir;
  var STORE = 'FILE_DATA';  // the names earlier versions of the page stored under
  var VERSION = 21;
  // How long the store may take to open and load before the quiz starts without it, and to take
  // a flush before the flush has failed: a store that never answers must not hold up the quiz.
  var OPEN_MS = 500;
  var FLUSH_MS = 3000;
  var db = null;  // the open store; null while the page keeps nothing
  var told = false;

  // The page says it once, outside the console.
  function unkept() {
    if (told) return;
    told = true;
    var say = Module['zarnip']['unkept'];
    if (say) say();
  }

  // done(error, value), called once: with the first answer, or with an error after ms.
  function within(ms, done) {
    var settled = false;
    var timer = setTimeout(function () { finish(new Error('the storage does not answer')); }, ms);
    function finish(error, value) {
      if (settled) return false;
      settled = true;
      clearTimeout(timer);
      done(error, value);
      return true;
    }
    return finish;
  }

  function time(date) { return date instanceof Date ? date.getTime() : Number(date); }

  // What memory holds: path -> {timestamp, mode, contents (files)}; links and the like are left
  // out.
  function inMemory() {
    var entries = {};
    function walk(path) {
      FS.readdir(path).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var child = path + '/' + name;
        var node = FS.lookupPath(child, { follow: false }).node;
        var stat = FS.lstat(child);
        if (FS.isDir(stat.mode)) {
          entries[child] = { 'timestamp': stat.mtime, 'mode': stat.mode };
          walk(child);
        } else if (FS.isFile(stat.mode)) {
          entries[child] = { 'timestamp': stat.mtime, 'mode': stat.mode,
            'contents': MEMFS.getFileDataAsTypedArray(node) };
        }
      });
    }
    walk(dir);
    return entries;
  }

  // A stored record as memory can hold it, or null.
  function usable(key, value) {
    if (typeof key !== 'string' || key.indexOf(dir + '/') !== 0) return null;
    if (!value || typeof value !== 'object' || typeof value['mode'] !== 'number') return null;
    var mode = value['mode'], when = time(value['timestamp']);
    if (!isFinite(when)) when = 0;
    if (FS.isDir(mode)) return { mode: mode, time: when };
    var contents = value['contents'];
    if (!FS.isFile(mode) || !ArrayBuffer.isView(contents)) return null;
    return { mode: mode, time: when,
      contents: new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength) };
  }

  function removeTree(path) {
    var stat = FS.lstat(path);
    if (FS.isDir(stat.mode)) {
      FS.readdir(path).forEach(function (name) {
        if (name !== '.' && name !== '..') removeTree(path + '/' + name);
      });
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }

  // True when memory's entry h is the stored one s: both folders, or the same file.
  function same(s, h) {
    if (!s || !h || FS.isDir(s.mode) !== FS.isDir(h['mode'])) return false;
    return FS.isDir(s.mode) || s.time === time(h['timestamp']);
  }

  // Makes memory hold what the store holds: what it lacks goes, what differs is written anew.
  function take(stored) {
    var held = inMemory();
    Object.keys(held).sort().reverse().forEach(function (path) {
      if (same(stored[path], held[path])) return;
      try { removeTree(path); } catch (e) { /* gone with its folder */ }
    });
    Object.keys(stored).sort().forEach(function (path) {
      var s = stored[path];
      if (same(s, held[path])) return;
      try {
        if (FS.isDir(s.mode)) {
          FS.mkdirTree(path);
        } else {
          FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
          FS.writeFile(path, s.contents);
          FS.chmod(path, s.mode & 4095);
        }
        FS.utime(path, s.time, s.time);
      } catch (e) {
        // A record in the way of another (a file where a folder's entries go): left out.
      }
    });
  }

  // Reads what database holds, as memory can hold it; done(error, path -> entry).
  function read(database, done) {
    var finish = within(FLUSH_MS, done);
    try {
      var transaction = database.transaction([STORE], 'readonly');
      var store = transaction.objectStore(STORE);
      var keys = store.getAllKeys(), values = store.getAll();
      transaction.oncomplete = function () {
        var stored = {};
        keys.result.forEach(function (key, i) {
          var entry = usable(key, values.result[i]);
          if (entry) stored[key] = entry;
        });
        finish(null, stored);
      };
      transaction.onabort = function () { finish(transaction.error || new Error('not read')); };
    } catch (e) {
      finish(e);
    }
  }

  // Loads memory from the store (nothing to do where the page keeps nothing); done(error).
  function load(done) {
    if (!db) return done(null);
    read(db, function (error, stored) {
      if (!error) take(stored);
      done(error);
    });
  }

  // Makes the store hold what memory holds, in one transaction: what memory has newer is put,
  // what memory lacks goes. done(error) once the transaction is complete.
  function flush(done) {
    if (!db) return done(new Error('this page keeps no files'));
    var finish = within(FLUSH_MS, done);
    var transaction;
    try {
      var held = inMemory();
      transaction = db.transaction([STORE], 'readwrite', { 'durability': 'strict' });
      var store = transaction.objectStore(STORE);
      transaction.oncomplete = function () { finish(null); };
      transaction.onabort = function () { finish(transaction.error || new Error('not stored')); };
      var keys = store.getAllKeys();
      var stamps = {};
      var index = store.index('timestamp').openKeyCursor();
      index.onsuccess = function () {
        var cursor = index.result;
        if (cursor) {
          stamps[cursor.primaryKey] = time(cursor.key);
          cursor.continue();
          return;
        }
        Object.keys(held).forEach(function (path) {
          if (!(stamps[path] >= time(held[path]['timestamp']))) store.put(held[path], path);
        });
        keys.result.forEach(function (key) {
          if (!held.hasOwnProperty(key)) store.delete(key);
        });
      };
    } catch (e) {
      if (finish(e) && transaction) {
        try { transaction.abort(); } catch (ignored) { /* already over */ }
      }
    }
  }

  // Opens the store; done(error, database).
  function open(done) {
    var request;
    try {
      request = indexedDB.open(dir, VERSION);
    } catch (e) {
      return done(e);
    }
    request.onupgradeneeded = function () {
      var made = request.result, store;
      if (made.objectStoreNames.contains(STORE)) store = request.transaction.objectStore(STORE);
      else store = made.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) {
        store.createIndex('timestamp', 'timestamp', { unique: false });
      }
    };
    request.onsuccess = function () { done(null, request.result); };
    request.onerror = function (e) {
      e.preventDefault();
      done(request.error || new Error('not opened'));
    };
  }

  var folder = Object.assign({}, MEMFS, {
    syncfs: function (mount, populate, callback) {
      (populate ? load : flush)(callback);
    },
  });
  FS.mkdirTree(dir);
  FS.mount(folder, {}, dir);

  // The store is opened and read at once, while the program is still being compiled (a first
  // visit's IndexedDB takes about as long to set up as the program to load), but what it holds
  // goes into the folder only as the runtime starts, before main: the file system's writes look
  // at the program's memory, which does not exist before (Firefox's store answers first on a
  // reload). The quiz waits for the store, but not for long.
  var outcome = null;  // {error} or {opened, stored}
  var starting = false;
  var started = false;
  function start() {
    if (!starting || !outcome || started) return;
    started = true;
    if (outcome.error) {
      unkept();
    } else {
      db = outcome.opened;
      take(outcome.stored);
    }
    removeRunDependency('zarnip-storage');
  }
  addOnPreRun(function () {
    addRunDependency('zarnip-storage');
    starting = true;
    start();
  });
  var answer = within(OPEN_MS, function (error, result) {
    outcome = error ? { error: error } : result;
    start();
  });
  var hasStore = false;
  try {
    hasStore = typeof indexedDB !== 'undefined' && !!indexedDB;
  } catch (e) {
    // a getter that refuses
  }
  if (!hasStore) {
    answer(new Error('no storage'));
  } else {
    open(function (error, opened) {
      if (error) return answer(error);
      // Another tab's newer page, or the browser clearing the site's data: this page lets go.
      opened.onversionchange = function () { opened.close(); db = null; };
      opened.onclose = function () { db = null; };
      read(opened, function (error, stored) {
        // Too late, the quiz goes on without the store.
        if (!answer(error, { opened: opened, stored: stored }) && !error) opened.close();
      });
    });
  }

  return { 'load': load, 'flush': flush };
})();
