// File helpers of the store: UTF-8 path text, whole-file reads, atomic replacement
// and moving a file without replacing another.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "secret.h"

// A failed file operation. what() is "<system message>: '<path>'", e.g.
// "No such file or directory: '/home/a/.data/Lockfolio.conf'"; code() is the errno value
// in the generic category, so callers can tell e.g. EACCES / EPERM apart.
class FileError : public std::runtime_error {
public:
    FileError(int err, const std::string& path);
    FileError(int err, const std::string& path, const std::string& text);
    // From a std::filesystem failure: its code is taken by the errno value it stands for,
    // whatever its category (on Windows the library reports the system's own codes).
    FileError(const std::error_code& ec, const std::string& path);
    std::error_code code() const noexcept { return code_; }
    bool is_permission_error() const noexcept;

private:
    std::error_code code_;
};

// UTF-8 path text <-> std::filesystem::path (native encoding on every platform).
std::filesystem::path path_from_utf8(const std::string& text);
std::string path_to_utf8(const std::filesystem::path& path);

// Joins a folder's path text and a file name by the platform's path rules.
std::string join_path(const std::string& folder, const std::string& name);

// Creates the data folder when nothing exists at `folder`: missing parent folders as
// usual, the folder itself private to the user (0700 on POSIX systems). A file or folder
// already there, or one that appears meanwhile, is left as it is. Throws
// std::filesystem::filesystem_error.
void create_private_folder(const std::filesystem::path& folder);

// Creates an empty file private to the user (0600 on POSIX systems) when nothing is at
// `path`; anything already there is left as it is. Best effort: errors are left to
// whoever opens the file next.
void create_private_file(const std::string& path) noexcept;

// True when a file or folder exists at the path (errors read as false).
bool path_exists(const std::string& path);

// True when the two paths name the same file by identity (device and inode, links
// followed), or, where neither exists, the same name in the same folder. Different
// spellings of one path (".", "..", links) compare equal. Errors read as false.
bool same_file_or_place(const std::string& a, const std::string& b);

// Files that the cleanup of leftover temporary files must never remove, whatever their
// names: the caller's own files (an open database, its journal, its configuration),
// compared by file identity.
using KeptFiles = std::vector<std::string>;

// Whether `a` and `b` may name one directory entry, however they are spelled or
// reached: the same name, where names that differ only in letter case count as one (as
// on a folder that ignores case), in folders that are one by identity (a bind mount, a
// link to the folder, "..") or that are not proved to be two. A folder reached a second
// way (a FUSE mirror, an overlay, a network share of a local folder) can report another
// device number than the folder itself, so identity alone proves nothing. The proof: a
// new, empty file made beside `b` does not show up in a's folder. That probe file is
// made as a temporary file of `b` would be (a fresh name, created exclusively, never
// replacing anything; leftover temporary files of `b` except `kept` are cleared first,
// so that a probe left by a killed process goes with the next one) and is removed again
// at once. Without the proof (no file can be made beside `b`, it shows up, anything
// fails) the answer is "may be", as for any error.
bool may_be_same_entry(const std::string& a, const std::string& b, const KeptFiles& kept);

// The whole file's bytes. Throws FileError.
std::string read_file_bytes(const std::string& path);
// The same for a file of clear text: every buffer the bytes were in is wiped when it is
// given back.
SecretString read_secret_file(const std::string& path);

// Replaces (or creates) the file at `path` with `bytes` so that a reader sees either the
// old or the new content, never a torn one: the bytes go to a new temporary file in the
// same folder, are flushed to disk, and the temporary file is renamed over `path`.
// On failure the temporary file is removed and `path` is left as it was. The temporary
// file, and so a new file, gets `new_file_mode` less the umask; a replaced file that
// belongs to the user keeps its permission bits (never more), one of another user's
// does not pass them on. Leftover temporary files of `path` (the user's own regular
// files of that name pattern) are removed first, except those in `kept`. Throws FileError.
void write_file_atomically(const std::string& path, std::string_view bytes, int new_file_mode = 0666,
                           const KeptFiles& kept = {});

// Writes `bytes` over the existing file at `path` in place (truncating it first), for
// a folder that takes no temporary file. Only a regular file that the user may write is
// written (a link at `path` is not followed), and in a world-writable sticky folder
// (like /tmp) only one that belongs to the user; anything else is refused with EACCES
// before it is touched. A failure part-way leaves what was written. Throws FileError.
void write_file_in_place(const std::string& path, std::string_view bytes);

// The two steps of moving a file so that a crash at any moment leaves the file whole
// under at least one of its names, and never a partial file under `to`:
//
// place_durable_copy gives the file `from` a second, complete and durable name `to`,
// which must not exist (FileError with EEXIST otherwise); `from` is left as it is.
// Within one file system `to` becomes a hard link to the same file; elsewhere the bytes
// are copied into a temporary file beside `to` (private from its creation, then given
// the mode of `from`), flushed, and only then named `to`. On failure nothing is left
// at `to`. The cleanup of leftover temporary files beside `to` spares `kept`.
// Throws FileError.
void place_durable_copy(const std::string& from, const std::string& to, const KeptFiles& kept = {});

// Removes the file at `path` and makes the removal durable. Throws FileError.
void remove_file_durably(const std::string& path);
