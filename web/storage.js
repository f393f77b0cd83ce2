// The browser's storage for the program file, opened while the program is still being compiled
// (a first visit's IndexedDB takes about as long to set up as the program to load); main runs
// once both are ready. The folder is kept in IndexedDB, or, where the browser keeps nothing for
// the page (private windows, storage refused), in memory alone, where a flush (fsync) fails as on
// a disk that refuses writes. The page names the folder; the program asks for the name
// (web_storage_dir).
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
})();
