#include "common/plugin_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavu {

namespace {

const char hexDigits[] = "0123456789ABCDEF";

// Decodes one UTF-8 sequence at s[i]; malformed bytes come back as themselves (Latin-1).
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0xF8 || (c >= 0x80 && c < 0xC0)) extra = 0;
    if (extra && i + extra < s.size()) {
        uint32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        if (ok) {
            i += extra + 1;
            return cp;
        }
    }
    ++i;
    return c;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        cp = cp > 0x10FFFF ? 0xFFFD : cp;
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string pluginSettingsPath() {
    const char* env = std::getenv("TAVU_PLUGIN_SETTINGS");
    if (env && *env) return env;
    return "TavuPSX-plugins.ini";
}

std::string iniEscapeKey(const std::string& key) {
    std::string out;
    size_t i = 0;
    while (i < key.size()) {
        uint32_t ch = nextCodePoint(key, i);
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                   ch == '_' || ch == '-' || ch == '.') {
            out += static_cast<char>(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hexDigits[ch >> 4];
            out += hexDigits[ch & 15];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) out += hexDigits[(ch >> shift) & 15];
        }
    }
    return out;
}

std::string iniUnescapeKey(const std::string& key) {
    std::string out;
    for (size_t i = 0; i < key.size();) {
        char c = key[i];
        if (c == '\\') {
            out += '/';
            ++i;
        } else if (c == '%' && i + 2 < key.size() && hexValue(key[i + 1]) >= 0 && hexValue(key[i + 2]) >= 0) {
            appendUtf8(out, static_cast<uint32_t>(hexValue(key[i + 1]) * 16 + hexValue(key[i + 2])));
            i += 3;
        } else if (c == '%' && i + 5 < key.size() && key[i + 1] == 'U' && hexValue(key[i + 2]) >= 0 &&
                   hexValue(key[i + 3]) >= 0 && hexValue(key[i + 4]) >= 0 && hexValue(key[i + 5]) >= 0) {
            uint32_t cp = 0;
            for (int k = 2; k <= 5; ++k) cp = cp * 16 + static_cast<uint32_t>(hexValue(key[i + k]));
            appendUtf8(out, cp);
            i += 6;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string iniEscapeValue(const std::string& valueIn) {
    // A text starting with '@' would read back as a typed value: QSettings doubles it.
    std::string value = !valueIn.empty() && valueIn[0] == '@' ? "@" + valueIn : valueIn;
    std::string out;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    for (size_t i = 0; i < value.size();) {
        size_t start = i;
        uint32_t ch = nextCodePoint(value, i);
        if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
        if (escapeNextIfHex && ch < 0x80 && hexValue(static_cast<char>(ch)) >= 0) {
            out += "\\x";
            out += hexDigits[(ch >> 4) & 15];
            out += hexDigits[ch & 15];
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case '\0': out += "\\0"; escapeNextIfHex = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(ch);
            break;
        default:
            if (ch <= 0x1F) {
                out += "\\x";
                out += hexDigits[(ch >> 4) & 15];
                out += hexDigits[ch & 15];
                escapeNextIfHex = true;
            } else {
                out.append(value, start, i - start);
            }
        }
    }
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
    return out;
}

std::string iniUnescapeValue(const std::string& rawIn) {
    std::string raw = trim(rawIn);
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < raw.size();) {
        char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            ++i;
        } else if (c == ';' && !quoted) {
            break;  // the rest of the line is a comment
        } else if (c == '\\' && i + 1 < raw.size()) {
            char e = raw[i + 1];
            i += 2;
            switch (e) {
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case 'x': {
                uint32_t cp = 0;
                int digits = 0;
                while (i < raw.size() && hexValue(raw[i]) >= 0 && digits < 8) {
                    cp = cp * 16 + static_cast<uint32_t>(hexValue(raw[i++]));
                    ++digits;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    uint32_t cp = static_cast<uint32_t>(e - '0');
                    for (int digits = 1; digits < 3 && i < raw.size() && raw[i] >= '0' && raw[i] <= '7'; ++digits)
                        cp = cp * 8 + static_cast<uint32_t>(raw[i++] - '0');
                    appendUtf8(out, cp);
                } else {
                    out += e;  // \" \\ \' \? and anything unknown stand for themselves
                }
            }
        } else {
            out += c;
            ++i;
        }
    }
    if (out.size() >= 2 && out[0] == '@' && out[1] == '@') out.erase(0, 1);
    return out;
}

void IniSettings::parse(const std::string& text) {
    entries_.clear();
    std::string section;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            std::string name = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            section = name == "General" ? std::string() : name == "%General" ? name.substr(1) : iniUnescapeKey(name);
            while (!section.empty() && section.back() == '/') section.pop_back();
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string key = iniUnescapeKey(trim(t.substr(0, eq)));
        if (key.empty()) continue;
        std::string full = section.empty() ? key : section + "/" + key;
        std::string raw = trim(t.substr(eq + 1));
        setValue(full, iniUnescapeValue(raw));
        if (raw.size() >= 2 && raw[0] == '@' && raw[1] != '@') entries_[static_cast<size_t>(find(full))].verbatim = raw;
    }
}

std::string IniSettings::serialize() const {
    // Group by first path element, sections in order of first appearance, root keys first.
    std::vector<std::string> sections;
    auto firstElement = [](const std::string& key) {
        size_t slash = key.find('/');
        return slash == std::string::npos ? std::string() : key.substr(0, slash);
    };
    for (const auto& entry : entries_) {
        std::string s = firstElement(entry.key);
        bool known = false;
        for (const auto& k : sections) known = known || k == s;
        if (!known) {
            if (s.empty()) sections.insert(sections.begin(), s);
            else sections.push_back(s);
        }
    }
    std::string out;
    for (const auto& s : sections) {
        if (!out.empty()) out += '\n';
        out += '[';
        out += s.empty() ? "General" : (s == "General" ? "%General" : iniEscapeKey(s));
        out += "]\n";
        for (const auto& entry : entries_) {
            if (firstElement(entry.key) != s) continue;
            std::string rest = s.empty() ? entry.key : entry.key.substr(s.size() + 1);
            out += iniEscapeKey(rest) + "=" + (entry.verbatim.empty() ? iniEscapeValue(entry.value) : entry.verbatim) + "\n";
        }
    }
    return out;
}

bool IniSettings::load(const std::string& path) {
    path_ = path;
    entries_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        struct stat st {};
        return stat(path.c_str(), &st) != 0 && errno == ENOENT;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    parse(text.str());
    return true;
}

bool IniSettings::save(const std::string& pathIn) const {
    std::string path = pathIn.empty() ? path_ : pathIn;
    if (path.empty()) return false;
    std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << serialize();
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

int IniSettings::find(const std::string& key) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (equalNoCase(entries_[i].key, key)) return static_cast<int>(i);
    return -1;
}

bool IniSettings::contains(const std::string& key) const { return find(key) >= 0; }

bool IniSettings::containsGroup(const std::string& group) const {
    std::string prefix = group + "/";
    for (const auto& entry : entries_)
        if (entry.key.size() > prefix.size() && equalNoCase(entry.key.substr(0, prefix.size()), prefix))
            return true;
    return false;
}

std::string IniSettings::value(const std::string& key, const std::string& fallback) const {
    int i = find(key);
    return i < 0 ? fallback : entries_[static_cast<size_t>(i)].value;
}

long IniSettings::intValue(const std::string& key, long fallback) const {
    int i = find(key);
    if (i < 0) return fallback;
    std::string text = trim(entries_[static_cast<size_t>(i)].value);
    if (text.empty()) return fallback;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, hex ? 16 : 10);
    if (errno || !end || *end) return fallback;
    return v;
}

void IniSettings::setValue(const std::string& key, const std::string& value) {
    int i = find(key);
    if (i >= 0) entries_[static_cast<size_t>(i)] = Entry{entries_[static_cast<size_t>(i)].key, value, std::string()};
    else entries_.push_back(Entry{key, value, std::string()});
}

void IniSettings::setInt(const std::string& key, long value) { setValue(key, std::to_string(value)); }

void IniSettings::remove(const std::string& key) {
    int i = find(key);
    if (i >= 0) entries_.erase(entries_.begin() + i);
}

}  // namespace tavu
