// The private settings of our plug-ins: one INI file shared with the launcher, which opens
// the same file through QSettings (IniFormat). Keys are paths such as "PAD/Xaltor/Cross";
// the first path element becomes the [section], the rest the key name with '\' between
// elements, the way QSettings lays them out. Lookups ignore case, as the settings store
// the launcher was designed around does.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavu {

// The settings file: $TAVU_PLUGIN_SETTINGS when set, otherwise "TavuPSX-plugins.ini" in the
// working directory (the runnable folder, where the runner and the launcher work).
std::string pluginSettingsPath();

class IniSettings {
public:
    // Reads the file; a missing file is an empty store. Returns false (and leaves the store
    // empty) only when the file exists but cannot be read.
    bool load(const std::string& path);
    // Writes the whole store to the file given to load() (or `path`), replacing it through a
    // temporary file so a crash never leaves half a file behind.
    bool save(const std::string& path = std::string()) const;

    bool contains(const std::string& key) const;
    // True when some key lies below this group ("PAD/Xaltor").
    bool containsGroup(const std::string& group) const;
    std::string value(const std::string& key, const std::string& fallback = std::string()) const;
    // Integer value; text that is not a whole decimal (or 0x hexadecimal) number gives fallback.
    long intValue(const std::string& key, long fallback) const;
    void setValue(const std::string& key, const std::string& value);
    void setInt(const std::string& key, long value);
    void remove(const std::string& key);

    struct Entry {
        std::string key;    // full path, '/' between elements
        std::string value;
        // File text of a typed value (QSettings' "@ByteArray(...)", "@Variant(...)"...), written
        // back unchanged so the launcher's binary values survive our rewriting of the file.
        std::string verbatim;
    };
    const std::vector<Entry>& entries() const { return entries_; }

    // Text of the file as it would be written (for tests and the configure entry points).
    std::string serialize() const;
    void parse(const std::string& text);

private:
    std::string path_;
    std::vector<Entry> entries_;  // in file order
    int find(const std::string& key) const;
};

// QSettings' spelling of one key path element, and its reading back.
std::string iniEscapeKey(const std::string& key);
std::string iniUnescapeKey(const std::string& key);
std::string iniEscapeValue(const std::string& value);
std::string iniUnescapeValue(const std::string& raw);

}  // namespace tavu
