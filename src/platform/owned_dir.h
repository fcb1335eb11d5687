// A directory of files the program writes and owns: a manifest in it names
// every file an earlier run wrote, so that a later run replaces and removes
// only those, and stops before writing anything when a name it would write
// belongs to someone else.  Each file is written under a temporary name and
// renamed into place; nothing is ever written through a link found in the
// directory.  A run holds the directory locked from Open to its end, so two
// runs never write into one directory at once.
//
// A run leaves the directory as it found it until the first file whose bytes
// change: then the manifest is written first, naming the earlier files and
// this run's, and marked unfinished; a file whose bytes are the same as
// those in place is not written at all.  Finish removes what the run no
// longer writes and writes the manifest without the mark.
//
// "STEM@N.EXT" (N a number) is a part of the file "STEM.EXT": it belongs to
// whoever owns the file, whether or not the manifest names it, so that a
// run may add parts as it goes.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vexo {

class OwnedDirectory {
 public:
  /// The manifest's name in the directory.
  static constexpr const char* kManifest = "vexo-manifest.txt";
  /// What Open says when another run holds the directory.
  static constexpr const char* kInUse = "in use by another run";

  OwnedDirectory() = default;
  OwnedDirectory(const OwnedDirectory&) = delete;
  OwnedDirectory& operator=(const OwnedDirectory&) = delete;

  /// Opens `path`, creating it (and its missing parents) when it does not
  /// exist, and locks it for the run.  False with `why` set when it cannot
  /// (kInUse when another run holds it).
  bool Open(const std::string& path, std::string& why);

  /// Whether the earlier run stopped before it finished (its manifest is
  /// still marked unfinished).
  bool EarlierUnfinished() const { return earlierUnfinished_; }

  /// The names of `names` that exist in the directory but are no files of
  /// its manifest (the run must not touch them); empty when the run may go
  /// on.  A name of the manifest that is now a directory is refused too, and
  /// so is a part of one of `names` that is no file of the manifest.
  std::vector<std::string> Foreign(const std::vector<std::string>& names) const;

  /// Records that the files `names` (and parts of them) are about to be
  /// written.  The manifest names them and the earlier ones before the first
  /// file changes, so that a run ended half-way leaves no file that the next
  /// run would take for someone else's.
  bool Begin(const std::vector<std::string>& names, std::string& why);

  /// Names the file readers start from (a site's front page): it is removed
  /// when the run first changes a file, and the run writes it last, so that
  /// a directory a run left half-way has none.
  void SetFrontPage(const std::string& name) { front_ = name; }

  /// The manifest's first line, a comment saying what wrote the directory
  /// (by default the site's).
  void SetHeading(const std::string& heading) {
    heading_ = heading.empty() || heading[0] != '#' ? "# " + heading : heading;
  }

  /// One file being written, its bytes handed over piece by piece.  Only a
  /// bounded piece is held: while the bytes agree with the file in place
  /// they are compared and dropped; once they differ, what agreed is copied
  /// from the file in place and the rest written after it.  Dropped before
  /// Close, it leaves the file in place as it was.
  class File {
   public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Add(std::string_view bytes, std::string& why);
    /// Puts the file in place (nothing is written when its bytes are those
    /// of the file already there).
    bool Close(std::string& why);

   private:
    friend class OwnedDirectory;
    bool Flush(bool last, std::string& why);
    bool Diverge(std::string& why);
    bool WriteOut(std::string_view bytes, std::string& why);
    void Abandon();
    /// Opens the regular file in place under `name_` to compare against.
    void OpenInPlace(int directory);
    OwnedDirectory* dir_ = nullptr;
    std::string name_, temporary_;
    UniqueFd old_, out_;
    uint64_t oldSize_ = 0;
    uint64_t agreed_ = 0;  // the bytes handed over that agree with the file in place and are not held
    bool same_ = false;    // everything handed over so far agrees with the file in place
    std::string held_;
  };

  /// Starts writing the file `name` into `file`.
  bool Create(const std::string& name, File& file, std::string& why);

  /// Writes one file whole.
  bool Write(const std::string& name, std::string_view bytes, std::string& why);

  /// Removes the files of the earlier manifest (and their parts) the run
  /// did not write, and writes the manifest of this run's files.  The files
  /// are not flushed to the disk one by one: each appears whole under its
  /// name or not at all, and a run ended half-way leaves a manifest that
  /// names them.
  bool Finish(std::string& why);

  /// Whether the run has written or removed anything yet.
  bool Changed() const { return changed_; }

  /// A plain name for a file of the directory: no '/', not "." or "..", not
  /// empty, at most 255 bytes, no NUL or line end.
  static bool PlainName(std::string_view name);

  /// "STEM@N.EXT" for part `part` of "STEM.EXT" (EXT from the last '.';
  /// the name itself for part 1).
  static std::string PartName(std::string_view name, uint32_t part);
  /// "STEM.EXT" when `name` is a part "STEM@N.EXT" (N from 2, no leading
  /// zero), else "".
  static std::string WholeOfPart(std::string_view name);

 private:
  /// Called before the first byte of the run changes the directory.
  bool BeforeChange(const std::string& changing, std::string& why);
  /// Writes the manifest naming `names` (marked unfinished with the count of
  /// files done when `unfinished`).
  bool WriteManifest(const std::set<std::string>& names, bool unfinished, std::string& why);
  bool Owned(const std::string& name) const;
  /// Counts a file put in place, and writes the progress now and then.
  void Done();

  std::string path_;
  UniqueFd dir_;
  std::set<std::string> earlier_;  // the manifest's names when the run began, and their parts found
  std::set<std::string> present_;  // the names in the directory when the run began
  std::set<std::string> subdirectories_;
  std::set<std::string> names_;  // this run's
  std::string front_;
  std::string heading_ = "# Files written by vexo --html; a later run replaces and removes only these.";
  bool earlierUnfinished_ = false;
  bool changed_ = false;
  size_t done_ = 0;             // the files of this run put in place so far
  size_t lastProgress_ = 0;     // `done_` when the manifest was last written
  bool sinceProgress_ = false;  // a file changed since then
};

/// The files an OwnedDirectory's manifest names in a directory (their parts
/// and the manifest with them): what a run that reads the directory leaves
/// out, being VEXO's own output.
class OwnedFiles {
 public:
  /// `dir` is "" or ends with '/'.
  explicit OwnedFiles(const std::string& dir);
  /// Whether the directory holds a manifest.
  bool Any() const { return any_; }
  bool Holds(std::string_view name) const;

 private:
  bool any_ = false;
  std::set<std::string, std::less<>> names_;
};

}  // namespace vexo
