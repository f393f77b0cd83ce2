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
    FS.mount(IDBFS, {}, dir);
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
