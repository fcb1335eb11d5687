// The I/O floors the benchmark holds VEXO's runs against: the same reads
// and writes a run makes, with no work between them.
//
//   io_floor copy BYTES FILE...        read every FILE, write BYTES bytes to
//                                      standard output (a run's report or
//                                      document)
//   io_floor tree new|over LIST DIR FILE...
//                                      read every FILE, then write the files
//                                      LIST names ("SIZE PATH" lines) under
//                                      DIR: "new" into DIR made for the run,
//                                      "over" over the files there, each by
//                                      a temporary name renamed over it
//   io_floor replace FILE...           what a reformat does to each FILE
//                                      with no formatting: read it, write
//                                      its bytes to a new file, made
//                                      durable with 63 others by one
//                                      flush of the file system, link the
//                                      old one as NAME.BAK, rename the new
//                                      one over it
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 16;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "io_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string ReadWhole(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  std::string bytes;
  char buf[kBlock];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) Fail(path);
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

size_t ReadAll(int argc, char** argv, int first) {
  size_t total = 0;
  char buf[kBlock];
  for (int i = first; i < argc; ++i) {
    int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // a directory or a dangling name the glob gave
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) total += static_cast<size_t>(n);
    ::close(fd);
  }
  return total;
}

void WriteAll(int fd, size_t bytes, const std::string& what) {
  static const std::string block(kBlock, 'x');
  while (bytes > 0) {
    size_t n = bytes < block.size() ? bytes : block.size();
    ssize_t w = ::write(fd, block.data(), n);
    if (w <= 0) Fail(what);
    bytes -= static_cast<size_t>(w);
  }
}

void MakeParents(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string dir = path.substr(0, at);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) Fail(dir);
  }
}

int Tree(int argc, char** argv) {
  bool over = std::strcmp(argv[2], "over") == 0;
  std::ifstream list(argv[3]);
  std::string dir = argv[4];
  ReadAll(argc, argv, 5);
  if (!over && ::mkdir(dir.c_str(), 0755) != 0) Fail(dir);
  size_t size = 0;
  std::string name;
  while (list >> size && std::getline(list >> std::ws, name)) {
    std::string path = dir + "/" + name;
    std::string target = over ? path + ".tmp" : path;
    if (!over) MakeParents(path);
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Fail(target);
    WriteAll(fd, size, target);
    if (::close(fd) != 0) Fail(target);
    if (over && ::rename(target.c_str(), path.c_str()) != 0) Fail(path);
  }
  return 0;
}

/// The new files of programs [first, last) written, made durable by one
/// flush of the file system, then the backups linked and the new files
/// renamed over the old.
void ReplaceBatch(char** argv, int first, int last) {
  int anyFd = -1;
  for (int i = first; i < last; ++i) {
    std::string path = argv[i];
    std::string bytes = ReadWhole(path.c_str());
    std::string fresh = path + ".new";
    int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Fail(fresh);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail(fresh);
    if (anyFd < 0) {
      anyFd = fd;
    } else if (::close(fd) != 0) {
      Fail(fresh);
    }
  }
  if (anyFd >= 0 && (::syncfs(anyFd) != 0 || ::close(anyFd) != 0)) Fail("syncfs");
  for (int i = first; i < last; ++i) {
    std::string path = argv[i];
    std::string backup = path.substr(0, path.rfind('.')) + ".BAK";
    if (::link(path.c_str(), backup.c_str()) != 0) Fail(backup);
    if (::rename((path + ".new").c_str(), path.c_str()) != 0) Fail(path);
  }
}

int Replace(int argc, char** argv) {
  // As many at a time as the reformat run takes: a flush per file costs
  // far more than one per batch.
  constexpr int kBatch = 64;
  for (int first = 2; first < argc; first += kBatch) ReplaceBatch(argv, first, std::min(argc, first + kBatch));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "copy" && argc >= 3) {
    size_t bytes = std::strtoull(argv[2], nullptr, 10);
    ReadAll(argc, argv, 3);
    WriteAll(STDOUT_FILENO, bytes, "standard output");
    return 0;
  }
  if (mode == "tree" && argc >= 5 && (std::strcmp(argv[2], "new") == 0 || std::strcmp(argv[2], "over") == 0)) {
    return Tree(argc, argv);
  }
  if (mode == "replace") return Replace(argc, argv);
  std::fprintf(stderr,
               "usage: io_floor copy BYTES FILE... | tree new|over LIST DIR FILE... | replace FILE...\n");
  return 2;
}
