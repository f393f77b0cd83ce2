// The browser's storage for the program file. The folder is kept in IndexedDB, or, where the
// browser keeps nothing for the page (private windows, storage refused), in memory alone, where
// a flush (fsync) fails as on a disk that refuses writes. The page names the folder; the program
// asks for the name (web_storage_dir). The database is opened at once, while the program is
// still being compiled (a first visit's IndexedDB takes about as long to set up as the program
// to load), but the stored files are read into the folder only once the program's memory
// exists, as the runtime starts: the file system's writes look at that memory, and a browser
// whose storage answers before its compiler (Firefox, on a reload) would otherwise fail the
// load and start without the stored setting. main runs once they are read.
var zarnipStorageDir = Module['zarnip']['storage'];

// The folder's load and flush (syncfs), each in one IndexedDB transaction: the load reads every
// stored file in one snapshot, so a page never takes in half of another tab's write, and the
// flush compares and writes in one, asked to be on disk (strict durability) before it completes;
// the flush of a write counts as done, and the program goes on, only then. (The file system's
// own takes two transactions for each, and reports neither a full quota nor an abort.)
function syncInOneTransaction(mount, populate, callback) {
  var store = IDBFS.DB_STORE_NAME;
  var answered = false;
  function done(err) {
    if (answered) return;
    answered = true;
    callback(err || null);
  }
  function failed(tx) {
    return function (e) {
      if (e && e.preventDefault) e.preventDefault();
      done(tx.error || new Error('the storage refused the transaction'));
    };
  }
  function must(err) {
    if (err) throw err;
  }
  var isTime = function (t) { return t instanceof Date && !isNaN(t.getTime()); };

  function load(db, local) {
    var tx = db.transaction([store], 'readonly');
    var stored = {};
    tx.onerror = tx.onabort = failed(tx);
    tx.objectStore(store).openCursor().onsuccess = function (e) {
      var cursor = e.target.result;
      if (!cursor) return;
      // As the file system has it: an entry without a time is none of its own.
      if (cursor.value && isTime(cursor.value['timestamp'])) stored[cursor.key] = cursor.value;
      cursor.continue();
    };
    tx.oncomplete = function () {
      try {
        Object.keys(stored).sort().forEach(function (path) {
          var here = local[path];
          if (!here || here['timestamp'].getTime() != stored[path]['timestamp'].getTime())
            IDBFS.storeLocalEntry(path, stored[path], must);
        });
        Object.keys(local).sort().reverse().forEach(function (path) {
          if (!stored[path]) IDBFS.removeLocalEntry(path, must);
        });
        done(null);
      } catch (e) {
        done(e);
      }
    };
  }

  function flush(db, local) {
    var tx = db.transaction([store], 'readwrite', { durability: 'strict' });
    var files = tx.objectStore(store);
    tx.onerror = tx.onabort = failed(tx);
    tx.oncomplete = function () { done(null); };
    var stored = {};
    files.index('timestamp').openKeyCursor().onsuccess = function (e) {
      var cursor = e.target.result;
      if (cursor) {
        stored[cursor.primaryKey] = cursor.key;
        cursor.continue();
        return;
      }
      try {
        Object.keys(local).sort().forEach(function (path) {
          var at = stored[path];
          if (at && at.getTime() == local[path]['timestamp'].getTime()) return;
          IDBFS.loadLocalEntry(path, function (err, entry) {
            must(err);
            files.put(entry, path);
          });
        });
        Object.keys(stored).sort().reverse().forEach(function (path) {
          if (!local[path]) files.delete(path);
        });
      } catch (err) {
        done(err);
        tx.abort();
      }
    };
  }

  try {
    IDBFS.getLocalSet(mount, function (err, local) {
      if (err) return done(err);
      IDBFS.getDB(mount.mountpoint, function (err, db) {
        if (err || !db) return done(err || new Error('no storage'));
        try {
          (populate ? load : flush)(db, local.entries);
        } catch (e) {
          done(e);
        }
      });
    });
  } catch (e) {
    done(e);
  }
}

(function () {
  var dir = zarnipStorageDir;
  FS.mkdirTree(dir);
  function inMemory() {
    var unflushable = Object.assign({}, MEMFS, {
      syncfs: function (mount, populate, callback) {
        callback(new Error('this browser keeps no files'));
      },
    });
    FS.mount(unflushable, {}, dir);
  }
  if (typeof indexedDB == 'undefined' || !indexedDB) {
    inMemory();
    return;
  }
  try {
    FS.mount(Object.assign({}, IDBFS, { syncfs: syncInOneTransaction }), {}, dir);
  } catch (e) {
    inMemory();
    return;
  }
  // The connection, kept by the file system for every flush after.
  try {
    IDBFS.getDB(dir, function () {});
  } catch (e) {
    // The load below finds out for itself.
  }
  addOnPreRun(function () {
    addRunDependency('zarnip-storage');
    var settled = false;
    function loaded(ok) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (!ok) {
        FS.unmount(dir);
        inMemory();
      }
      removeRunDependency('zarnip-storage');
    }
    // A browser that refuses storage may never answer: give up after a while.
    var timer = setTimeout(function () { loaded(false); }, 5000);
    try {
      FS.syncfs(true, function (err) { loaded(!err); });
    } catch (e) {
      loaded(false);
    }
  });
})();
