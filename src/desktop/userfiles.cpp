// SPDX-License-Identifier: MIT
#include "desktop/userfiles.h"

#include "platform/files_posix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Works out where the player's data and config belong, puts a first score table in place, and
// reads and saves small text files. The path functions answer with an empty string when no place
// is known. table_candidates lists the tables that seed_data_folder then tries in order.
// save_text_file makes the folder through make_folder first, while seed_data_folder does not call
// it. Failures that need explaining come back as a message in *error.
const char score_file_name[] = "score.dat";

namespace {

// A relative path counts as not set, just like a null pointer, so getenv's result can be passed
// straight in.
bool absolute(const char* p) { return p != nullptr && p[0] == '/'; }

std::string joined(const std::string& dir, const std::string& name) {
  // Avoids a doubled slash: "/" and "mibo" give "/mibo".
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // A bare file name lies in the current folder, and "/mibo" lies in "/", which cutting at the
  // slash would turn into an empty string.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string why(const std::string& what, int err) { return what + ": " + std::strerror(err); }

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
  // The password entry is the fallback when HOME is unset or relative. It lives in storage the
  // library owns, so the folder is copied out at once.
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw != nullptr && absolute(pw->pw_dir)) return pw->pw_dir;
  return "";
}

std::string program_file(void) {
  char buf[PATH_MAX];
  // readlink puts no zero byte at the end, so the string is built from the length it returns.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, (size_t)n);
}

std::string real_path(const std::string& path) {
  // Given no buffer, realpath allocates the result, which has to be freed after the copy.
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
  // The source table comes second, and only for a program run from its build folder. The folders
  // are compared as text, so both must be spelled alike.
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
    // "/a/b" gives "/a" and then "/a/b"; the search starts at 1 to pass the root's slash. A part
    // ending in a slash, from "//" or a trailing one, is skipped because its folder has had its
    // turn.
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
  // mkdir's EEXIST does not tell a folder from a file, so the result is looked at here. stat
  // follows links: a link to a folder will do.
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
  // Only a name that is surely missing lets the copying go on; after any other error a score file
  // might be there unseen.
  if (errno != ENOENT) {
    *error = why("cannot look at " + target, errno);
    return Seed::failed;
  }

  int from = -1;
  std::string tried;
  for (const std::string& c : candidates) {
    from = ::open(c.c_str(), O_RDONLY);
    // A folder can be opened for reading too, so only a regular file ends the search; anything
    // else is closed and listed as tried.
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

  // The table is small: a file far larger is no table to start with.
  std::vector<unsigned char> table;
  unsigned char buf[8192];
  int fault = 0;
  for (;;) {
    ssize_t r = ::read(from, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fault = errno;
    if (r <= 0) break;
    table.insert(table.end(), buf, buf + r);
    // Checked after every block, so a huge file is given up at most one buffer past the limit.
    if (table.size() > SEED_MAX) {
      fault = EFBIG;
      break;
    }
  }
  ::close(from);
  if (fault != 0) {
    *error = why("cannot copy " + *used + " to " + dir, fault);
    return Seed::failed;
  }
  // Made only where there is still no score file: one that another start
  // put there in the meantime stays as it is.
  errno = 0;
  // errno was cleared before the call, so a failure that sets none is reported as EIO and not with
  // an older reason.
  switch (posix_create_file(target, table.data(), table.size())) {
    case 0: return Seed::copied;
    case 2: return Seed::present;
    default:
      *error = why("cannot put " + target + " in place", errno ? errno : EIO);
      return Seed::failed;
  }
}

bool read_text_file(const std::string& path, std::string* text, bool* missing, std::string* error) {
  *missing = false;
  text->clear();
  // O_NONBLOCK: a pipe of that name must not keep the program waiting.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    *error = why("cannot read " + path, errno);
    return false;
  }
  struct stat st;
  // The open descriptor is examined, not the path, so the file checked is the very one that is
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = "cannot read " + path + ": not a regular file";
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
    // A file of exactly TEXT_FILE_MAX bytes still passes; a larger one is refused whole, with
    // *text emptied.
    if (text->size() > TEXT_FILE_MAX) {
      ::close(fd);
      text->clear();
      *error = "cannot read " + path + ": larger than " + std::to_string(TEXT_FILE_MAX / 1024) + " KiB";
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool save_text_file(const std::string& path, const std::string& text, std::string* error) {
  std::string dir = folder_of(path);
  // The folder comes first, since on a first start the config's folder may not exist yet.
  if (!make_folder(dir, error)) return false;
  errno = 0;
  if (posix_save_file(path, (const unsigned char*)text.data(), text.size()) != 0) {
    *error = why("cannot write " + path, errno ? errno : EIO);
    return false;
  }
  return true;
}
