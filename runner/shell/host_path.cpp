#include "runner/shell/host_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals part without regard to case, or part itself.
std::string matchInFolder(const std::string& folder, const std::string& part) {
    std::string candidate = folder.empty() ? part : (folder == "/" ? "/" + part : folder + "/" + part);
    if (exists(candidate)) return candidate;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return candidate;
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    if (found.empty()) return candidate;
    return folder.empty() ? found : (folder == "/" ? "/" + found : folder + "/" + found);
}

}  // namespace

std::string hostPath(const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.size() >= 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".dll") == 0)
        path.replace(path.size() - 4, 4, ".so");
    if (path.empty() || exists(path)) return path;

    std::vector<std::string> parts;
    std::string folder = path[0] == '/' ? "/" : "";
    size_t start = path[0] == '/' ? 1 : 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    for (const std::string& part : parts) folder = matchInFolder(folder, part);
    return folder;
}
