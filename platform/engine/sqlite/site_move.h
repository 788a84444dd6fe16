#pragma once
#include <string>
#include <vector>

// A site's data files replaced together, and the way back from a
// replacement that was cut off (the moving tool writes them; every program
// that opens a data file undoes a cut-off one first).
//
// The new files are made complete under temporary names (NAME.moving) while
// the old site stays in use. Then a marker, DESKMOVE.RUN, is written into
// the folder (locked by the mover while it lives), each old file is linked
// to NAME.before-move and each new file renamed over NAME; removing the
// marker is the moment the new site takes over, and the backups go after
// it. A marker that is there and not locked is a move that was cut off
// before that moment: undoing it puts every backup back and removes every
// file the move added, so the folder holds the old site whole.
//
// Stations announce themselves by a shared lock (flock) on the folder of
// each data file they have open. The mover tries it exclusively, without
// waiting, before it makes anything and again before it puts the new files
// in place, and refuses the folder (or gives the move up, removing what it
// made) when a station holds it; it keeps it until the new site is in
// place, so no station starts on a half-placed site (a station opening
// meanwhile waits for it, up to the wait limit).
namespace dw::engine::sqlite {

inline constexpr const char* kMoveMarker = "DESKMOVE.RUN";
inline constexpr const char* kMovingSuffix = ".moving";
inline constexpr const char* kBackupSuffix = ".before-move";

// One data file of a move: its name in the folder and whether an old file
// was there (it is put back) or not (the new one is removed).
struct MovedFile {
  std::string name;
  bool replaced = false;
};

// The marker's text for these files, and the files read back from it
// (false: not a marker this program wrote).
std::string markerText(const std::vector<MovedFile>& files);
bool parseMarker(const std::string& text, std::vector<MovedFile>& files);

// Undoes a move into `directory` that was cut off, if there is one. 0 when
// there is none (or it is undone now); 32 when a move is under way and did
// not end within the wait limit; otherwise the error code, set.
int undoInterruptedMove(const std::string& directory);

// The folder of a data file's path.
std::string folderOf(const std::string& path);

// fsync of a folder, so that renames and removals in it last.
void syncFolder(const std::string& directory);

}  // namespace dw::engine::sqlite
