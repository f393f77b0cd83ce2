// Interim packer: a trailer of the right size with the configuration defaults.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "transit/trailer_layout.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "pack") == 0) {
    std::vector<char> t(trailer::trailer_size, 0);
    t[0] = 1; t[1] = 1; t[2] = 1;
    std::ofstream(argv[3], std::ios::binary).write(t.data(), static_cast<std::streamsize>(t.size()));
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "attach") == 0) {
    std::ifstream a(argv[2], std::ios::binary), b(argv[3], std::ios::binary);
    std::string tmp = std::string(argv[4]) + ".tmp";
    std::ofstream o(tmp, std::ios::binary);
    o << a.rdbuf() << b.rdbuf();
    o.close();
    chmod(tmp.c_str(), 0755);
    return std::rename(tmp.c_str(), argv[4]) == 0 ? 0 : 1;
  }
  return 2;
}
