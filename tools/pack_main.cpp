// zarnip_pack: packs data/ into the executable's trailer, attaches it, and unpacks it again.
#include <cstdio>
#include <cstring>
#include <string>

#include "packer_commands.h"
#include "tsv_file.h"

namespace {

// Prints how the tool is called.
int usage() {
  std::fputs(
      "usage: zarnip_pack pack <data dir> <trailer file>\n"
      "       zarnip_pack attach <program> <trailer file> <output>\n"
      "       zarnip_pack unpack <executable or trailer file> <out dir>\n",
      stderr);
  return 2;
}

}  // namespace

// A command must match both its name and its exact argument count. A known command with an
// argument missing or to spare falls through to usage and exit status 2, while a fault during the
// work gives 1.
int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  try {
    if (cmd == "pack" && argc == 4) {
      for (const std::string& note : pack::pack_command(argv[2], argv[3]))
        std::fprintf(stderr, "note: %s\n", pack::shown(note).c_str());
      return 0;
    }
    if (cmd == "attach" && argc == 5) {
      pack::attach_command(argv[2], argv[3], argv[4]);
      return 0;
    }
    if (cmd == "unpack" && argc == 4) {
      pack::unpack_command(argv[2], argv[3]);
      return 0;
    }
  } catch (const pack::DataError& e) {
    // DataError is itself a std::exception, so its handler has to come first. Its text went
    // through shown when it was built and is printed as it stands.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarnip_pack: %s\n", pack::shown(e.what()).c_str());
    return 1;
  }
  return usage();
}
