// SPDX-License-Identifier: MIT
// The game's files as the operating system's files in one folder.
//
// An update holds the file itself with an exclusive flock() for the whole
// of its read, its write and its replacing. The lock is on the file, not on
// a lock file beside it, so that it works in a folder the player may not
// write. Because a replacing rename puts a new file under the name, a lock
// taken on the file that was there before counts only if the name still
// leads to it once the lock is held; if not, the update starts again on
// the new file. A read takes a shared lock, which keeps it from an update
// that writes in place.
#include "platform/files_posix.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"

ssize_t (*posix_write)(int fd, const void* buf, size_t n) = ::write;

// A file-size limit (ulimit -f) would end the program with SIGXFSZ at the
// write that crosses it, without a word. Ignored from the program's start,
// that write fails with EFBIG instead, and the save says it failed.
static struct IgnoreFileSizeSignal {
  IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }
} ignore_file_size_signal;

static void random_suffix(char suffix[7]) {
  static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[6];
  // getentropy rather than getrandom: the web page's C library has only
  // the former (from the browser's crypto).
  if (getentropy(r, sizeof r) != 0) {
    // Without the kernel's random numbers, the time and the process are
    // enough: the new file is created exclusively, and a name in use only
    // means another try.
    // 64 bits wide wherever a long is narrower (the web page's is 32).
    static uint64_t counter = 0;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    uint64_t x = (uint64_t)ts.tv_nsec ^ ((uint64_t)ts.tv_sec << 20) ^
                 ((uint64_t)getpid() << 8) ^ (++counter * 2654435761u);
    for (unsigned char& c : r) {
      x = x * 6364136223846793005u + 1442695040888963407u;
      c = (unsigned char)(x >> 56);
    }
  }
  for (int k = 0; k < 6; k++) suffix[k] = chars[r[k] % 62];
  suffix[6] = 0;
}

void (*posix_temp_suffix)(char suffix[7]) = random_suffix;

static std::string folder;

void files_folder(const char* dir) { folder = dir ? dir : ""; }

static std::string in_folder(const char* name) {
  if (folder.empty()) return name;
  return folder + "/" + name;
}

// ---- the pieces ----

// The file a path leads to, every link followed, as an absolute path.
static bool resolve(const std::string& path, std::string* real) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (r == nullptr) return false;
  *real = r;
  std::free(r);
  return true;
}

static void split(const std::string& path, std::string* dir, std::string* base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

static std::string temp_prefix(const std::string& base) { return "." + base + ".tmp-"; }

enum Lock { LOCKED, NO_LOCKS, NOT_LOCKED };

// Waits for the lock. A file system that keeps no locks (EINVAL, ENOLCK,
// EOPNOTSUPP) leaves the file as unguarded as it was before there were
// locks, and the update goes on; only a lock that cannot be had fails it.
static Lock lock(int fd, int how) {
  for (;;) {
    if (::flock(fd, how) == 0) return LOCKED;
    if (errno == EINTR) continue;
    return errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP ? NO_LOCKS : NOT_LOCKED;
  }
}

// Whether the path still leads to the open file fd.
static bool leads_to(const std::string& path, const std::string& real, int fd) {
  std::string now;
  struct stat a, b;
  return resolve(path, &now) && now == real && ::stat(real.c_str(), &a) == 0 &&
         ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes what killed saves left beside base in dir: plain files named
// ".BASE.tmp-" and six letters or digits. Called only with base locked:
// every update makes its file while it holds the lock and renames it away
// before letting go, so a file of that name found then belongs to no save
// that is still running.
static void remove_leftovers(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = temp_prefix(base);
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool ours = true;
    for (size_t k = prefix.size(); k < name.size(); k++) {
      char c = name[k];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) ours = false;
    }
    struct stat st;
    if (ours && ::fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
      ::unlinkat(dirfd(d), name.c_str(), 0);
  }
  ::closedir(d);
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

static bool read_all(int fd, unsigned char* buf, size_t cap, size_t* got) {
  *got = 0;
  while (*got < cap) {
    ssize_t r = ::read(fd, buf + *got, cap - *got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    *got += (size_t)r;
  }
  return true;
}

enum { NO_ROOM = -2 };

// A new file for the new contents, in dir, under a name nothing has: opened
// with O_EXCL, which follows no link and takes nothing that is there
// already. NO_ROOM when the folder takes no new file, -1 for any other
// failure.
static int make_temp(const std::string& dir, const std::string& base, mode_t mode,
                     std::string* temp, int access = O_WRONLY) {
  for (int attempt = 0; attempt < 100; attempt++) {
    char suffix[7];
    posix_temp_suffix(suffix);
    *temp = dir + "/" + temp_prefix(base) + suffix;
    int fd = ::open(temp->c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno == EEXIST || errno == EINTR) continue;
    return errno == EACCES || errno == EPERM || errno == EROFS ? NO_ROOM : -1;
  }
  return -1;
}

static void sync_folder(const std::string& dir) {
  // The rename is in place already; this only makes it last a power cut,
  // so a failure here is not a failed save.
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
}

// The old file, open for reading and writing, written over from its start.
// Each step is checked; a failure part way leaves the file part new.
static int write_in_place(int fd, const unsigned char* data, size_t n) {
  bool ok = ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, data, n) &&
            ::ftruncate(fd, (off_t)n) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok ? 0 : 1;
}

// Puts the new contents in the place of the old file `real` (open as fd,
// locked, described by st), and closes fd.
static int replace(const std::string& real, int fd, const struct stat& st,
                   const unsigned char* data, size_t n) {
  std::string dir, base, temp;
  split(real, &dir, &base);
  // A second name of the same file would keep the old contents after a
  // rename: such a file is written where it is.
  if (st.st_nlink > 1) return write_in_place(fd, data, n);
  int t = make_temp(dir, base, 0600, &temp);
  if (t == NO_ROOM) return write_in_place(fd, data, n);
  if (t < 0) {
    ::close(fd);
    return 1;
  }
  // The new file takes the old one's owner and group where it may (the
  // owner only for root), then its permissions, which a change of owner
  // could have cut. A file whose permissions cannot be copied is written in
  // place rather than made into another file.
  // A group the player is not in cannot be kept: the file then has the
  // player's own group, and stays theirs to read and write.
  bool kept = ::fchown(t, st.st_uid, st.st_gid) == 0 || ::fchown(t, (uid_t)-1, st.st_gid) == 0;
  (void)kept;
  if (::fchmod(t, st.st_mode & 07777) != 0) {
    ::close(t);
    ::unlink(temp.c_str());
    return write_in_place(fd, data, n);
  }
  bool ok = write_all(t, data, n) && ::fsync(t) == 0;
  if (::close(t) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), real.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  else sync_folder(dir);
  ::close(fd);
  return ok ? 0 : 1;
}

enum { TRY_AGAIN = -1 };

// No file of that name at all: the new one is made whole beside it and
// given the name only if nothing has taken it meanwhile. There is nothing
// to lock yet; TRY_AGAIN when another program made the file first.
static int create(const std::string& path, const unsigned char* data, size_t n) {
  std::string dir, base, temp;
  split(path, &dir, &base);
  int t = make_temp(dir, base, 0666, &temp);
  if (t < 0) return 1;
  bool ok = write_all(t, data, n) && ::fsync(t) == 0;
  if (::close(t) != 0) ok = false;
  int status = ok ? 0 : 1;
  if (ok && ::link(temp.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST || errno == ENOENT) {
      // Taken meanwhile; or our new file was taken for a killed save's by
      // a program that holds the file now there.
      status = TRY_AGAIN;
    } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
      // A file system without a second name for a file (a fresh file with
      // "too many links" is one: the web page's gives that): renamed
      // instead, with the small chance of replacing a file made meanwhile.
      if (::rename(temp.c_str(), path.c_str()) != 0) status = 1;
    } else {
      status = 1;
    }
  }
  ::unlink(temp.c_str());
  if (status == 0) sync_folder(dir);
  return status;
}

// ---- the service ----

int posix_read_file(const char* name, unsigned char* buf, size_t cap, size_t* got) {
  *got = 0;
  std::string path = in_folder(name);
  // O_NONBLOCK: a pipe of that name must not keep the program waiting.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 1;
  }
  std::string real, dir, base;
  if (lock(fd, LOCK_SH) == LOCKED && resolve(path, &real) && leads_to(path, real, fd)) {
    split(real, &dir, &base);
    remove_leftovers(dir, base);
  }
  read_all(fd, buf, cap, got);
  ::close(fd);
  return 0;
}

typedef void (*update_fn)(void* ctx, const unsigned char* current, size_t got, unsigned char* out);
static int update_path(const std::string& path, size_t n, update_fn fn, void* ctx);

int posix_update_file(const char* name, size_t n, update_fn fn, void* ctx) {
  return update_path(in_folder(name), n, fn, ctx);
}

static void copy_fn(void* ctx, const unsigned char*, size_t, unsigned char* out) {
  const std::vector<unsigned char>* data = (const std::vector<unsigned char>*)ctx;
  if (!data->empty()) std::memcpy(out, data->data(), data->size());
}

int posix_save_file(const std::string& path, const unsigned char* data, size_t n) {
  std::vector<unsigned char> bytes(data, data + n);
  return update_path(path, n, copy_fn, &bytes);
}

int posix_create_file(const std::string& path, const unsigned char* data, size_t n) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return 2;
  int r = create(path, data, n);
  return r == TRY_AGAIN ? 2 : r;
}

int posix_open_replacement(const std::string& path, std::string* temp, std::string* final_path) {
  struct stat st;
  bool replaces = false;
  if (::lstat(path.c_str(), &st) == 0) {
    // A link is followed to the file it leads to, which the rename then
    // replaces, so that the link stays; a link that leads nowhere is not
    // followed to make a file there.
    if (!resolve(path, final_path)) return -1;
    if (::stat(final_path->c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    replaces = true;
  } else if (errno == ENOENT) {
    *final_path = path;
  } else {
    return -1;
  }
  std::string dir, base;
  split(*final_path, &dir, &base);
  // Read and write: the recording copies are made from it.
  int fd = make_temp(dir, base, replaces ? 0600 : 0666, temp, O_RDWR);
  if (fd < 0) {
    if (errno == 0) errno = EACCES;
    return -1;
  }
  if (replaces) {
    // The replaced file's owner and group where they may be kept, then its
    // permissions, as a save's.
    bool kept = ::fchown(fd, st.st_uid, st.st_gid) == 0 || ::fchown(fd, (uid_t)-1, st.st_gid) == 0;
    (void)kept;
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
      int e = errno;
      ::close(fd);
      ::unlink(temp->c_str());
      errno = e;
      return -1;
    }
  }
  return fd;
}

static int update_path(const std::string& path, size_t n, update_fn fn, void* ctx) {
  std::vector<unsigned char> current(n), out(n);
  // Each pass ends in a result, unless the file was replaced or made by
  // another program while this one waited. Another copy that keeps saving
  // can win the file many times in a row, each time with a new file: that
  // is waited out as a lock is. A few passes in a row that find the same
  // file again (or none) mean something is wrong.
  dev_t last_dev = 0;
  ino_t last_ino = 0;
  for (int stuck = 0; stuck < 20; stuck++) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return 1;
      fn(ctx, nullptr, 0, out.data());
      int r = create(path, out.data(), n);
      if (r == TRY_AGAIN) continue;
      return r;
    }
    // A link that leads nowhere is not followed to make a file there.
    std::string real;
    if (!resolve(path, &real)) return 1;
    // Read and write, as the player may: a file the player may not write
    // is not replaced by one that they may.
    int fd = ::open(real.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT || errno == ELOOP) continue;   // changed meanwhile
      return 1;
    }
    Lock held = NOT_LOCKED;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (held = lock(fd, LOCK_EX)) == NOT_LOCKED) {
      ::close(fd);
      return 1;
    }
    if (!leads_to(path, real, fd)) {
      ::close(fd);
      // Another file than the last pass's: replaced by another program.
      if (st.st_dev != last_dev || st.st_ino != last_ino) stuck = -1;
      last_dev = st.st_dev;
      last_ino = st.st_ino;
      continue;
    }
    std::string dir, base;
    split(real, &dir, &base);
    if (held == LOCKED) remove_leftovers(dir, base);
    size_t got = 0;
    if (::fstat(fd, &st) != 0 || !read_all(fd, current.data(), n, &got)) {
      ::close(fd);
      return 1;
    }
    fn(ctx, current.data(), got, out.data());
    return replace(real, fd, st, out.data(), n);
  }
  return 1;
}
