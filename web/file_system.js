// What the toolchain's C library gets wrong or lacks for the browser's file system, which the
// colour write (src/config/config_writer.cpp) leans on as it does on Linux.
mergeInto(LibraryManager.library, {
  // Flushing a file (fsync) saves it to the browser's storage. The toolchain's own version
  // reports a failed save as success (it hands the error back as a function, which reads as 0),
  // so a setting that could not be stored would look stored: this one gives EIO when the
  // storage refuses, as a disk that fails a write.
  fd_sync__deps: ['$SYSCALLS', '$Asyncify'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) return wakeUp(0);  // nothing lies beyond memory
      // A storage that is full or refused may answer with an error, throw, or never answer:
      // each is a failed save, and the program goes on (a wait without end would freeze it).
      var answered = false;
      var answer = function(errno) {
        if (answered) return;
        answered = true;
        clearTimeout(timer);
        wakeUp(errno);
      };
      var timer = setTimeout(function() { answer({{{ cDefine('EIO') }}}); }, 10000);
      try {
        mount.type.syncfs(mount, false, function(err) {
          answer(err ? {{{ cDefine('EIO') }}} : 0);
        });
      } catch (e) {
        answer({{{ cDefine('EIO') }}});
      }
    });
  },

  // The browser's file system has no extended attributes: each call says so (ENOTSUP), as
  // Linux does on a file system without them.
  flistxattr__deps: ['$setErrNo'],
  flistxattr: function(fd, list, size) {
    setErrNo({{{ cDefine('ENOTSUP') }}});
    return -1;
  },
  fgetxattr__deps: ['$setErrNo'],
  fgetxattr: function(fd, name, value, size) {
    setErrNo({{{ cDefine('ENOTSUP') }}});
    return -1;
  },
  fsetxattr__deps: ['$setErrNo'],
  fsetxattr: function(fd, name, value, size, flags) {
    setErrNo({{{ cDefine('ENOTSUP') }}});
    return -1;
  },
  fremovexattr__deps: ['$setErrNo'],
  fremovexattr: function(fd, name) {
    setErrNo({{{ cDefine('ENOTSUP') }}});
    return -1;
  },
});
