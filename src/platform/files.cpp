// The file service: the game's calls go to the running backend, which by
// default keeps the files as the operating system's files in one folder.
#include "platform/files.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/files_posix.h"
#include "platform/recording.h"

ssize_t (*posix_write)(int fd, const void* buf, size_t n) = ::write;

static std::string folder;

void files_folder(const char* dir) { folder = dir ? dir : ""; }

static std::string in_folder(const char* name) {
  if (folder.empty()) return name;
  return folder + "/" + name;
}

int file_read(const char* name, unsigned char* buf, size_t cap, size_t* got) {
  if (replay_active()) return replay_take_read(name, buf, cap, got);
  Backend* b = platform_backend();
  int r = b ? b->read_file(name, buf, cap, got) : posix_read_file(name, buf, cap, got);
  recording_note_read(name, r, buf, *got);
  return r;
}

int file_save(const char* name, const unsigned char* data, size_t n) {
  // A replayed game never writes the player's files.
  if (replay_active()) return replay_save(name, data, n);
  Backend* b = platform_backend();
  int r = b ? b->save_file(name, data, n) : posix_save_file(name, data, n);
  recording_saved(name, data, n, r);
  return r;
}

int Backend::read_file(const char* name, unsigned char* buf, size_t cap, size_t* got) {
  return posix_read_file(name, buf, cap, got);
}

int Backend::save_file(const char* name, const unsigned char* data, size_t n) {
  return posix_save_file(name, data, n);
}

int posix_read_file(const char* name, unsigned char* buf, size_t cap, size_t* got) {
  *got = 0;
  int fd = ::open(in_folder(name).c_str(), O_RDONLY);
  if (fd < 0) return 1;
  while (*got < cap) {
    ssize_t r = ::read(fd, buf + *got, cap - *got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    *got += (size_t)r;
  }
  ::close(fd);
  return 0;
}

static bool write_all(int fd, const unsigned char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = posix_write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    buf += w;
    n -= (size_t)w;
  }
  return true;
}

// The new contents go to a file of their own first and replace the old one
// by a rename only once they are whole on disk: a save that dies or runs
// out of space half way leaves the old file as it was. Every write, the
// flush and the close are checked.
int posix_save_file(const char* name, const unsigned char* data, size_t n) {
  std::string path = in_folder(name);
  std::string temp = path + ".tmp";

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  bool ok = write_all(fd, data, n);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return 2;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // The file cannot be replaced (a folder of that name, say): as when it
    // cannot be opened for writing.
    ::unlink(temp.c_str());
    return 1;
  }
  // Make the rename itself durable; the new file is in place already, so a
  // failure here is not a failed save.
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}
