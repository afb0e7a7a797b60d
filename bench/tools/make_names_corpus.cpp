// make_names_corpus LISTING OUT N
// Recreates the folders and files of LISTING (lines "d path" or "f path", parents before
// children, as `find -printf '%y %P\n'` writes them) below OUT as empty entries, repeating the
// listing in copies c0/, c1/, ... until N entries exist. Names and depths are those of the
// machine the listing came from.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_names_corpus LISTING OUT N\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::pair<bool, std::string>> entries;  // {is folder, relative path}
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 3 || line[1] != ' ' || (line[0] != 'd' && line[0] != 'f')) continue;
    entries.emplace_back(line[0] == 'd', line.substr(2));
  }
  if (entries.empty()) {
    std::fprintf(stderr, "make_names_corpus: empty listing\n");
    return 1;
  }
  const std::string out = argv[2];
  const long target = std::atol(argv[3]);
  ::mkdir(out.c_str(), 0755);
  long made = 0;
  for (int copy = 0; made < target; ++copy) {
    const std::string base = out + "/c" + std::to_string(copy);
    if (::mkdir(base.c_str(), 0755) == 0) ++made;
    for (const auto& [folder, rel] : entries) {
      if (made >= target) break;
      const std::string path = base + "/" + rel;
      if (folder) {
        if (::mkdir(path.c_str(), 0755) == 0) ++made;
      } else {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
          ::close(fd);
          ++made;
        }
      }
    }
    if (made == 0) return 1;
  }
  std::fprintf(stderr, "make_names_corpus: %ld entries below %s\n", made, out.c_str());
  return 0;
}
