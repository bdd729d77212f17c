#include "desktop/userfiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

const char score_file_name[] = "score.dat";

namespace {

bool absolute(const char* p) { return p != nullptr && p[0] == '/'; }

std::string joined(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string why(const std::string& what, int err) { return what + ": " + std::strerror(err); }

bool write_all(int fd, const char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;
    if (w <= 0) return false;
    buf += w;
    n -= (size_t)w;
  }
  return true;
}

// Once a file has been renamed or linked into place, the folder's own
// record of it is made durable too. Failing that is no failure of the
// file itself.
void sync_folder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A name beside path that no other start of the program uses at the same
// time, for the file's new contents until they are whole.
std::string temp_beside(const std::string& path) {
  return joined(folder_of(path), "." + path.substr(path.find_last_of('/') + 1) + ".new." +
                                     std::to_string((long)::getpid()));
}

}  // namespace

std::string data_folder_path(const char* xdg_data_home, const char* home) {
  if (absolute(xdg_data_home)) return joined(xdg_data_home, "mibo");
  if (absolute(home)) return joined(home, ".local/share/mibo");
  return "";
}

std::string config_file_path(const char* xdg_config_home, const char* home) {
  if (absolute(xdg_config_home)) return joined(xdg_config_home, "mibo/mibo.conf");
  if (absolute(home)) return joined(home, ".config/mibo/mibo.conf");
  return "";
}

std::string home_folder(void) {
  const char* home = std::getenv("HOME");
  if (absolute(home)) return home;
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw != nullptr && absolute(pw->pw_dir)) return pw->pw_dir;
  return "";
}

std::string program_file(void) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, (size_t)n);
}

std::string real_path(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (r == nullptr) return "";
  std::string s = r;
  std::free(r);
  return s;
}

std::vector<std::string> table_candidates(const std::string& exe, const std::string& exe_to_data,
                                          const std::string& build_dir,
                                          const std::string& source_table) {
  std::vector<std::string> c;
  if (exe.empty()) return c;
  std::string dir = folder_of(exe);
  c.push_back(joined(joined(dir, exe_to_data), score_file_name));
  if (!build_dir.empty() && dir == build_dir && !source_table.empty()) c.push_back(source_table);
  return c;
}

bool make_folder(const std::string& dir, std::string* error) {
  if (dir.empty()) {
    *error = "no folder named";
    return false;
  }
  // Each folder on the way, from the top: those there already are kept as
  // they are.
  for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
    std::string part = at == std::string::npos ? dir : dir.substr(0, at);
    if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      // A folder above that cannot be made may still be there, unreadable
      // to us; the folder itself decides.
      if (at == std::string::npos) {
        *error = why("cannot make " + dir, errno);
        return false;
      }
    }
    if (at == std::string::npos) break;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    *error = why("cannot make " + dir, errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = dir + " is not a folder";
    return false;
  }
  return true;
}

Seed seed_data_folder(const std::string& dir, const std::vector<std::string>& candidates,
                      std::string* used, std::string* error) {
  std::string target = joined(dir, score_file_name);
  struct stat st;
  // Anything of that name is the player's: even a broken one is theirs to
  // mend, and the game will say what it finds.
  if (::lstat(target.c_str(), &st) == 0) return Seed::present;
  if (errno != ENOENT) {
    *error = why("cannot look at " + target, errno);
    return Seed::failed;
  }

  int from = -1;
  std::string tried;
  for (const std::string& c : candidates) {
    from = ::open(c.c_str(), O_RDONLY);
    if (from >= 0 && ::fstat(from, &st) == 0 && S_ISREG(st.st_mode)) {
      *used = c;
      break;
    }
    if (from >= 0) ::close(from);
    from = -1;
    tried += (tried.empty() ? "" : ", ") + c;
  }
  if (from < 0) {
    *error = tried.empty() ? "the program's own place is unknown" : "none of " + tried;
    return Seed::no_table;
  }

  std::string temp = temp_beside(target);
  int to = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (to < 0) {
    *error = why("cannot write in " + dir, errno);
    ::close(from);
    return Seed::failed;
  }
  bool ok = true;
  int fault = 0;
  char buf[8192];
  for (;;) {
    ssize_t r = ::read(from, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ok = false;
      fault = errno;
      break;
    }
    if (r == 0) break;
    if (!write_all(to, buf, (size_t)r)) {
      ok = false;
      fault = errno;
      break;
    }
  }
  ::close(from);
  if (ok && ::fsync(to) != 0) {
    ok = false;
    fault = errno;
  }
  if (::close(to) != 0 && ok) {
    ok = false;
    fault = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    *error = why("cannot copy " + *used + " to " + dir, fault);
    return Seed::failed;
  }

  // A link, unlike a rename, leaves a score file that another start put
  // there in the meantime as it is.
  Seed result = Seed::copied;
  if (::link(temp.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) {
      result = Seed::present;
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
      // A file system without hard links gets the rename instead.
      *error = why("cannot put " + target + " in place", errno);
      result = Seed::failed;
    }
  }
  ::unlink(temp.c_str());
  if (result == Seed::copied) sync_folder(dir);
  return result;
}

bool read_text_file(const std::string& path, std::string* text, bool* missing, std::string* error) {
  *missing = false;
  text->clear();
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *missing = errno == ENOENT;
    *error = why("cannot read " + path, errno);
    return false;
  }
  char buf[4096];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *error = why("cannot read " + path, errno);
      ::close(fd);
      return false;
    }
    if (r == 0) break;
    text->append(buf, (size_t)r);
  }
  ::close(fd);
  return true;
}

bool save_text_file(const std::string& path, const std::string& text, std::string* error) {
  std::string dir = folder_of(path);
  if (!make_folder(dir, error)) return false;
  std::string temp = temp_beside(path);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    *error = why("cannot write in " + dir, errno);
    return false;
  }
  bool ok = write_all(fd, text.data(), text.size());
  int fault = ok ? 0 : errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    fault = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    fault = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    fault = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    *error = why("cannot write " + path, fault);
    return false;
  }
  sync_folder(dir);
  return true;
}
