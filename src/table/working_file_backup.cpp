/*
 * Builds backup slot paths beside a working file and copies the file into the next slot of its
 * ring, deleting the slot after it. Every filesystem call passes an error_code, so failures are
 * ignored rather than thrown.
 */
#include "table/working_file_backup.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folder that holds the Backup folder, and the file's name.
struct FolderAndName {
    fs::path folder;
    std::string name;
};

FolderAndName splitPath(const std::string& path) {
    std::error_code error;
    const std::size_t slash = path.rfind('/');
    // The folder keeps its trailing slash and counts only when it exists as a directory.
    if (slash != std::string::npos) {
        const fs::path folder = path.substr(0, slash + 1);
        if (fs::is_directory(folder, error))
            return {folder, path.substr(slash + 1)};
    }
    return {fs::current_path(error), path};
}

fs::path slotPath(const FolderAndName& where, int slot) {
    return where.folder / "Backup" / (where.name + "." + std::to_string(slot) + ".bak");
}

} // namespace

std::string backupSlotPath(const std::string& path, int slot) {
    return slotPath(splitPath(path), slot).string();
}

void makeBackup(const std::string& path, int count) {
    std::error_code error;
    if (count < 1 || !fs::exists(path, error))
        return;
    const FolderAndName where = splitPath(path);
    fs::create_directories(where.folder / "Backup", error);

    int slot = -1;
    for (int n = 0; n < count; ++n) {
        if (!fs::exists(slotPath(where, n), error)) {
            slot = n;
            break;
        }
    }
    int next;
    if (slot >= 0) {
        next = (slot + 1) % count;
    } else {
        slot = 1 % count;
        next = 2 % count;
    }
    // With count 1, next equals slot, so nothing is removed and the copy below overwrites slot 0.
    if (next != slot)
        fs::remove(slotPath(where, next), error);
    fs::copy_file(path, slotPath(where, slot), fs::copy_options::overwrite_existing, error);
}
