/* A crash inside a library that no handler of the program sees. Loaded into the program
   (LD_PRELOAD), it stands for read(): when standard input brings the byte 0x07 (a key the quiz
   ignores) it blocks every signal and writes through a null pointer, so the kernel ends the
   process by SIGSEGV at once, without running a handler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

ssize_t read(int fd, void* buffer, size_t size) {
  static ssize_t (*next)(int, void*, size_t);
  if (!next) next = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  const ssize_t got = next(fd, buffer, size);
  if (fd == 0 && got > 0 && memchr(buffer, 0x07, (size_t)got)) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, NULL);
    *(volatile int*)NULL = 0;
  }
  return got;
}
