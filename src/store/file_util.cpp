#include "file_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string system_text(int err) { return std::generic_category().message(err); }

#ifdef _WIN32
using native_char = wchar_t;
int sys_open(const fs::path& p, int flags, int mode) { return ::_wopen(p.c_str(), flags | _O_BINARY, mode); }
int sys_close(int fd) { return ::_close(fd); }
long long sys_read(int fd, void* buf, size_t n) { return ::_read(fd, buf, static_cast<unsigned>(n)); }
long long sys_write(int fd, const void* buf, size_t n) { return ::_write(fd, buf, static_cast<unsigned>(n)); }
int sys_sync(int fd) { return ::_commit(fd); }
void sync_folder(const fs::path&) {}
#else
int sys_open(const fs::path& p, int flags, int mode) { return ::open(p.c_str(), flags | O_CLOEXEC, mode); }
int sys_close(int fd) { return ::close(fd); }
long long sys_read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
long long sys_write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int sys_sync(int fd) { return ::fsync(fd); }
// Makes a rename in `folder` durable. Best effort: some file systems refuse it.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

// Closes a file descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) sys_close(fd);
    }
    int release_close() {
        int rc = sys_close(fd);
        fd = -1;
        return rc;
    }
};

void write_all(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        long long n = sys_write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(errno, path);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Reads up to `n` bytes, trying again after a signal; 0 at the end of the file.
size_t read_some(int fd, char* buf, size_t n, const std::string& path) {
    for (;;) {
        const long long got = sys_read(fd, buf, n);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) throw FileError(errno, path);
    }
}

// Gives the file open at `to_fd` the permission bits of the file open at `from_fd`.
// Best effort: a file system that keeps no such bits (FAT on a memory stick) refuses the
// change, and the file then stays as private as it was created.
void copy_mode(int from_fd, int to_fd) noexcept {
#ifdef _WIN32
    (void)from_fd, (void)to_fd;
#else
    struct stat st {};
    if (::fstat(from_fd, &st) == 0) (void)::fchmod(to_fd, st.st_mode & 07777);
#endif
}

// Whether the file at `p` is one of `kept` (same device and inode; errors read as no).
bool is_kept(const fs::path& p, const KeptFiles& kept) {
    for (const std::string& k : kept) {
        std::error_code ec;
        if (!k.empty() && fs::equivalent(p, path_from_utf8(k), ec) && !ec) return true;
    }
    return false;
}

// Whether the entry at `p` is a regular file (not a link) that belongs to the user.
bool is_own_regular_file(const fs::path& p) {
#ifdef _WIN32
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec));
#else
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
#endif
}

// Removes the temporary files of `target` that a process killed while writing it left
// behind (".<name>.<8 hex digits>.tmp"): partial copies that may hold secrets and that
// nothing else would ever remove. Only the user's own regular files are such copies:
// another user's file of that name (in a shared folder anybody may make one) or a link
// is left alone. A file in `kept` is never removed, whatever its name. Best effort.
void remove_stale_temps(const fs::path& target, const KeptFiles& kept) {
    const std::string prefix = "." + path_to_utf8(target.filename()) + ".";
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = path_to_utf8(it->path().filename());
        if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string hex = name.substr(prefix.size(), 8);
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        std::error_code ignored;
        if (is_own_regular_file(it->path()) && !is_kept(it->path(), kept))
            fs::remove(it->path(), ignored);
    }
}

// Creates a new, empty file next to `target` under an unused name; returns its path.
fs::path make_temp_beside(const fs::path& target, Fd& out, int mode, const KeptFiles& kept) {
    remove_stale_temps(target, kept);
    std::random_device rd;
    const fs::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
        const fs::path tmp = folder / path_from_utf8("." + path_to_utf8(target.filename()) + suffix);
        int fd = sys_open(tmp, O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            out.fd = fd;
            return tmp;
        }
        if (errno != EEXIST) throw FileError(errno, path_to_utf8(target));
    }
    throw FileError(EEXIST, path_to_utf8(target));
}

}  // namespace

FileError::FileError(int err, const std::string& path)
    : FileError(err, path, system_text(err) + ": '" + path + "'") {}

FileError::FileError(int err, const std::string& /*path*/, const std::string& text)
    : std::runtime_error(text), code_(err, std::generic_category()) {}

namespace {
int errno_value(const std::error_code& ec) {
    const std::error_condition c = ec.default_error_condition();
    return c.category() == std::generic_category() ? c.value() : ec.value();
}
}  // namespace

FileError::FileError(const std::error_code& ec, const std::string& path) : FileError(errno_value(ec), path) {}

bool FileError::is_permission_error() const noexcept {
    return code_ == std::errc::permission_denied || code_ == std::errc::operation_not_permitted;
}

fs::path path_from_utf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const fs::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::string join_path(const std::string& folder, const std::string& name) {
    return path_to_utf8(path_from_utf8(folder) / path_from_utf8(name));
}

void create_private_folder(const fs::path& folder) {
    if (fs::exists(folder)) return;  // an existing file or folder is used as it is
#ifdef _WIN32
    fs::create_directories(folder);
#else
    const fs::path f = folder.has_filename() ? folder : folder.parent_path();
    if (f.has_parent_path() && f.parent_path() != f) fs::create_directories(f.parent_path());
    if (::mkdir(f.c_str(), 0700) != 0 && errno != EEXIST)
        throw fs::filesystem_error("cannot create directory", f, std::error_code(errno, std::generic_category()));
#endif
}

void create_private_file(const std::string& path) noexcept {
#ifndef _WIN32
    const int fd = sys_open(path_from_utf8(path), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) sys_close(fd);
#else
    (void)path;
#endif
}

bool path_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path_from_utf8(path), ec);
}

bool same_file_or_place(const std::string& a, const std::string& b) {
    const fs::path pa = path_from_utf8(a), pb = path_from_utf8(b);
    std::error_code ec;
    const bool a_exists = fs::exists(pa, ec);
    const bool b_exists = fs::exists(pb, ec);
    if (a_exists && b_exists) return fs::equivalent(pa, pb, ec) && !ec;
    if (a_exists || b_exists) return false;
    // Neither file exists (a dangling link counts as its own name here): the same name
    // in the same folder.
    const fs::path fa = pa.parent_path().empty() ? fs::path(".") : pa.parent_path();
    const fs::path fb = pb.parent_path().empty() ? fs::path(".") : pb.parent_path();
    return pa.filename() == pb.filename() && fs::equivalent(fa, fb, ec) && !ec;
}

namespace {
// Whether a new file made beside the entry `beside` (see may_be_same_entry) does not show
// up in the folder `other`.
bool proved_other_folder(const std::string& beside, const std::string& other, const KeptFiles& kept) {
    const fs::path entry = path_from_utf8(beside);
    Fd f;
    fs::path probe;
    try {
        probe = make_temp_beside(entry, f, 0600, kept);
    } catch (const FileError&) {
        return false;  // no file can be made there: no proof
    }
    f.release_close();
    std::error_code ec;
    const bool shown = fs::symlink_status(path_from_utf8(other) / probe.filename(), ec).type() != fs::file_type::not_found;
    const bool removed = fs::remove(probe, ec) && !ec;
    return !shown && removed;
}
}  // namespace

bool may_be_same_entry(const std::string& a, const std::string& b, const KeptFiles& kept) {
    const fs::path pa = path_from_utf8(a), pb = path_from_utf8(b);
    const std::string na = path_to_utf8(pa.filename()), nb = path_to_utf8(pb.filename());
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (!std::equal(na.begin(), na.end(), nb.begin(), nb.end(),
                    [&fold](char x, char y) { return fold(x) == fold(y); }))
        return false;  // two names in one folder are two entries
    const auto folder = [](const fs::path& p) { return p.parent_path().empty() ? fs::path(".") : p.parent_path(); };
    std::error_code ec;
    if (fs::equivalent(folder(pa), folder(pb), ec) || ec) return true;
    return !proved_other_folder(b, path_to_utf8(folder(pa)), kept);
}

namespace {
// Reads the whole file into one buffer sized from the file's length, so that it does
// not grow (and leave copies behind) unless the file grows while it is read.
template <class String>
String read_whole_file(const std::string& path) {
    const fs::path p = path_from_utf8(path);
    Fd f;
    f.fd = sys_open(p, O_RDONLY, 0);
    if (f.fd < 0) throw FileError(errno, path);
    std::error_code ec;
    const std::uintmax_t length = fs::is_regular_file(p, ec) ? fs::file_size(p, ec) : 0;
    String out;
    out.resize((ec ? 0 : static_cast<std::size_t>(length)) + 1);  // the spare byte meets the end
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        const std::size_t n = read_some(f.fd, out.data() + used, out.size() - used, path);
        if (n == 0) break;
        used += n;
    }
    out.resize(used);
    return out;
}
}  // namespace

std::string read_file_bytes(const std::string& path) { return read_whole_file<std::string>(path); }

SecretString read_secret_file(const std::string& path) { return read_whole_file<SecretString>(path); }

void write_file_atomically(const std::string& path, std::string_view bytes, int new_file_mode,
                           const KeptFiles& kept) {
    const fs::path target = path_from_utf8(path);
    Fd f;
    const fs::path tmp = make_temp_beside(target, f, new_file_mode, kept);
    std::error_code ignored;
    try {
#ifndef _WIN32
        // A replaced file of the user's own keeps its permission bits; another user's
        // file passes on nothing, and the new file stays as private as it was created.
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::fchmod(f.fd, st.st_mode & 0777);
#endif
        write_all(f.fd, bytes, path);
        if (sys_sync(f.fd) != 0) throw FileError(errno, path);
        if (f.release_close() != 0) throw FileError(errno, path);
        std::error_code ec;
        fs::rename(tmp, target, ec);
        if (ec) throw FileError(ec, path);
    } catch (...) {
        if (f.fd >= 0) f.release_close();
        fs::remove(tmp, ignored);
        throw;
    }
    sync_folder(target.parent_path());
}

void write_file_in_place(const std::string& path, std::string_view bytes) {
    Fd f;
#ifdef _WIN32
    f.fd = sys_open(path_from_utf8(path), O_WRONLY | O_TRUNC, 0);
    if (f.fd < 0) throw FileError(errno, path);
#else
    // Opened without truncating, so that nothing is lost before the file is known to be
    // a regular file that may be written here.
    const fs::path p = path_from_utf8(path);
    f.fd = sys_open(p, O_WRONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (f.fd < 0) throw FileError(errno == ELOOP ? EACCES : errno, path);
    struct stat st {}, dir {};
    if (::fstat(f.fd, &st) != 0) throw FileError(errno, path);
    if (!S_ISREG(st.st_mode)) throw FileError(EACCES, path);
    // In a world-writable sticky folder (like /tmp) anybody may plant a file under the
    // name: there only the user's own file is written, as the system there lets only
    // the owner replace a file.
    if (::stat(p.has_parent_path() ? p.parent_path().c_str() : ".", &dir) != 0) throw FileError(errno, path);
    const bool shared_sticky = (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (shared_sticky && st.st_uid != ::geteuid()) throw FileError(EACCES, path);
    if (::ftruncate(f.fd, 0) != 0) throw FileError(errno, path);
#endif
    write_all(f.fd, bytes, path);
    if (sys_sync(f.fd) != 0) throw FileError(errno, path);
    if (f.release_close() != 0) throw FileError(errno, path);
}

// ---- moving the database file without a moment of loss ------------------------------

namespace {

// Gives the finished file `tmp` the name `dst`, never replacing a file there.
void name_without_replacing(const fs::path& tmp, const fs::path& dst, const std::string& to) {
    std::error_code ec;
    fs::create_hard_link(tmp, dst, ec);
    if (!ec) {
        fs::remove(tmp, ec);
        return;
    }
    if (ec == std::errc::file_exists) throw FileError(EEXIST, to);
    // A file system without hard links: a rename, once the name is known to be free.
    if (fs::exists(fs::symlink_status(dst, ec))) throw FileError(EEXIST, to);
    fs::rename(tmp, dst, ec);
    if (ec) throw FileError(ec, to);
}

// Copies `src` into a temporary file beside `dst` (private from its creation, then with
// the source's mode), flushes it, and only then names it `dst`.
void copy_then_name(const fs::path& src, const fs::path& dst, const std::string& from, const std::string& to,
                    const KeptFiles& kept) {
    Fd in;
    in.fd = sys_open(src, O_RDONLY, 0);
    if (in.fd < 0) throw FileError(errno, from);
    Fd out;
    const fs::path tmp = make_temp_beside(dst, out, 0600, kept);
    std::error_code ignored;
    try {
        copy_mode(in.fd, out.fd);
        char buf[65536];
        while (const size_t n = read_some(in.fd, buf, sizeof buf, from))
            write_all(out.fd, std::string_view(buf, n), to);
        if (sys_sync(out.fd) != 0) throw FileError(errno, to);
        if (out.release_close() != 0) throw FileError(errno, to);
        name_without_replacing(tmp, dst, to);
    } catch (...) {
        if (out.fd >= 0) out.release_close();
        fs::remove(tmp, ignored);
        throw;
    }
}

}  // namespace

void place_durable_copy(const std::string& from, const std::string& to, const KeptFiles& kept) {
    const fs::path src = path_from_utf8(from);
    const fs::path dst = path_from_utf8(to);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dst, ec))) throw FileError(EEXIST, to);
    if (!fs::exists(fs::symlink_status(src, ec))) throw FileError(ENOENT, from);
    // Within one file system a second name for the same, already durable file.
    fs::create_hard_link(src, dst, ec);
    if (ec == std::errc::file_exists) throw FileError(EEXIST, to);
    if (ec == std::errc::permission_denied || ec == std::errc::no_such_file_or_directory ||
        ec == std::errc::not_a_directory || ec == std::errc::read_only_file_system)
        throw FileError(ec, to);
    if (ec) copy_then_name(src, dst, from, to, kept);  // another file system, or one without hard links
    sync_folder(dst.parent_path());
}

void remove_file_durably(const std::string& path) {
    const fs::path p = path_from_utf8(path);
    std::error_code ec;
    if (!fs::remove(p, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    if (ec) throw FileError(ec, path);
    sync_folder(p.parent_path());
}
